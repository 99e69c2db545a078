#!/usr/bin/env bash
# Starts the real program on the test display: its main window must appear
# with the right title and size and draw its tab bar; Ctrl+Shift+N opens a
# second window, which closes when asked while the first keeps drawing; and
# the program must end cleanly when asked to quit.
set -euo pipefail
source "$(dirname "$0")/window.sh"
program=$1
send_close=$2
if [ -z "${DISPLAY:-}" ]; then echo "no X display: skipped"; exit 77; fi

# Without a display: a clear message and a failure status.
status=0
message=$(DISPLAY= WAYLAND_DISPLAY= "$program" 2>&1 >/dev/null) || status=$?
[ "$status" -eq 1 ] || { echo "without a display the program ended with status $status"; exit 1; }
grep -q "no display" <<< "$message" || { echo "without a display it said: $message"; exit 1; }

config=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$config"' EXIT
SKELVANE_CONFIG_DIR=$config "$program" &
pid=$!

window=$(main_window "$pid") || { echo "the main window did not appear"; exit 1; }

geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "1200x760" ] || { echo "unexpected window size $geometry"; exit 1; }

sleep 1
kill -0 "$pid" || { echo "the program ended by itself"; exit 1; }

# The tab bar across the top is darker than the panel beneath it, once the
# first frame is drawn.
wait_for darker_over_lighter 1100 40 1190 750 || { echo "no tab bar: bar '$bar', panel '$panel'"; exit 1; }

# A second window, opened from the keyboard and closed as a window manager
# would close it.
# The visible window of the program titled exactly $1 (xdotool's own name
# search also matches other windows of the program).
titled() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$pid" --name 'Skelvane' 2>/dev/null); do
    [ "$(xdotool getwindowname "$id")" = "$1" ] && { echo "$id"; return 0; }
  done
  return 1
}
# A loaded display can drop a key press: the keys are sent again every 5 s
# while no second window shows (a slow one may then be followed by a third).
second=
for i in $(seq 0 299); do
  if [ $((i % 50)) -eq 0 ]; then
    xdotool windowfocus --sync "$window"
    xdotool key --clearmodifiers ctrl+shift+n
  fi
  second=$(titled "Skelvane 2" || true)
  [ -n "$second" ] && break
  sleep 0.1
done
[ -n "$second" ] || { echo "Ctrl+Shift+N opened no second window"; exit 1; }
"$send_close" "$second"
second_gone() { ! titled "Skelvane 2" > /dev/null; }
wait_for second_gone || { echo "the second window stayed open"; exit 1; }
kill -0 "$pid" || { echo "closing the second window ended the program"; exit 1; }
# The first window still draws: grown, it fills the new area with its tab
# bar and panel (only a new frame paints there).
xdotool windowsize --sync "$window" 1400 860
wait_for darker_over_lighter 1350 40 1390 850 || { echo "the first window stopped drawing: bar '$bar', panel '$panel'"; exit 1; }

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { echo "the program ended with status $status"; exit 1; }
echo "main window $window shown at $geometry (tab bar $bar over panel $panel) and closed cleanly"

#!/usr/bin/env bash
# The real program on the test display connects to a private OpenSSH server
# from its saved host's card and shows the remote shell in its terminal: a
# command typed into the window paints a red band across the terminal's
# first row, seen on a screenshot.
set -euo pipefail
source "$(dirname "$0")/window.sh"
source "$(dirname "$0")/test_server.sh"
program=$1

start_test_server

HOME=$work/home SKELVANE_CONFIG_DIR=$work/config LANG=en_US.UTF-8 "$program" &
pid=$!
window=$(main_window "$pid") || { echo "the main window did not appear"; exit 1; }
sleep 1

# The theme's red: far more red than green or blue.
red() { local r g b; read -r r g b <<< "$1"; [ "$r" -gt 150 ] && [ "$r" -gt $((g + 80)) ] && [ "$r" -gt $((b + 60)) ]; }

# "▶ Connect" on the only card of the home screen.
xdotool mousemove --window "$window" 88 306 click 1
wait_for_login || exit 1
# The session bar's status dot turns green once the tab has applied the
# connection (and the terminal has the keyboard).
wait_connected_tab 262 70 || exit 1

xdotool windowfocus --sync "$window"
band=
# Typed again when a loaded display dropped keys.
for _ in 1 2 3; do
  xdotool type --delay 10 "clear; printf '\\033[41m%100s\\033[0m' ''"
  xdotool key Return
  for _ in $(seq 50); do
    band=$(pixel 300 113)
    red "$band" && break 2
    sleep 0.1
  done
done
red "$band" || { echo "no red band in the terminal: pixel $band"; exit 1; }

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || { echo "the program ended with status $status"; exit 1; }
echo "a connected terminal painted the red band (pixel $band) and the program closed cleanly"

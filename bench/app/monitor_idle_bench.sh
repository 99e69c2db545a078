#!/usr/bin/env bash
# The real program's CPU while its monitor view shows a connected server and
# nothing else happens: a private OpenSSH server, the saved host's card
# connected, the monitor opened from the command palette, then the
# program's own CPU time (user + system, all threads) over the given
# seconds, as a percentage of one core. The samples keep arriving (every
# 2 s); between them nothing on screen moves but the values easing toward
# new figures.
#
#   monitor_idle_bench.sh <program> [seconds]   (needs DISPLAY and root for sshd)
set -euo pipefail
here=$(dirname "$0")/../../tests/program
program=$1
seconds=${2:-60}
source "$here/window.sh"
source "$here/connected_session.sh"

start_server
start_program en_US.UTF-8
connect_first_card
xdotool key --clearmodifiers ctrl+shift+k
sleep 0.5
xdotool type --delay 20 "Monitor"
sleep 0.5
xdotool key Return
# The first samples and the view's fade-in.
sleep 6

ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
[ -n "${SHOT:-}" ] && import -window "$window" "$SHOT"
before=$(ticks)
sleep "$seconds"
after=$(ticks)
kill -0 "$pid" || { echo "the program ended during the measurement"; exit 1; }
awk -v used=$((after - before)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "monitor view shown, idle between samples: %.1f %% of a core over %d s\n", 100 * used / hz / s, s }'

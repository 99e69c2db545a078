#!/usr/bin/env bash
# The real program on the test display connects to a private OpenSSH server
# from its saved host's card and shows the remote shell in its terminal: a
# command typed into the window paints a red band across the terminal's
# first row, seen on a screenshot.
set -euo pipefail
here=$(dirname "$0")
program=$1
source "$here/window.sh"
source "$here/connected_session.sh"

start_server
start_program en_US.UTF-8
connect_first_card

# The theme's red: far more red than green or blue.
red() { local r g b; read -r r g b <<< "$1"; [ "$r" -gt 150 ] && [ "$r" -gt $((g + 80)) ] && [ "$r" -gt $((b + 60)) ]; }
band=
# Typed again when a loaded display dropped keys.
for _ in 1 2 3; do
  type_line "clear; printf '\\033[41m%100s\\033[0m' ''"
  for _ in $(seq 50); do
    band=$(pixel 300 113)
    red "$band" && break 2
    sleep 0.1
  done
done
red "$band" || { echo "no red band in the terminal: pixel $band"; exit 1; }

stop_program
echo "a connected terminal painted the red band (pixel $band) and the program closed cleanly"

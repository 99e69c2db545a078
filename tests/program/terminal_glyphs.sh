#!/usr/bin/env bash
# The real program's terminal draws every script a server prints, whatever
# the interface language: Latin, Cyrillic, Greek, CJK, Hangul, kana, colour
# emoji, italic and box drawing whose lines join across cells, in the English
# and in the Russian interface. Each cell of the sample is compared, on a
# screenshot, with the cell of a character no font has.
set -euo pipefail
here=$(dirname "$0")
program=$1
source "$here/window.sh"
source "$here/connected_session.sh"

start_server
python3 "$here/terminal_cells.py" write "$work/sample"
chmod 644 "$work/sample"

for locale in en_US.UTF-8 ru_RU.UTF-8; do
  start_program "$locale"
  connect_first_card
  result=3
  # Typed again when a loaded display dropped keys.
  for _ in 1 2 3; do
    type_line "clear; cat $work/sample"
    for _ in $(seq 50); do
      import -window "$window" -depth 8 "$work/shot.ppm"
      result=0
      report=$(python3 "$here/terminal_cells.py" check "$work/shot.ppm") || result=$?
      [ "$result" -ne 3 ] && break 2
      sleep 0.1
    done
  done
  if [ "$result" -ne 0 ]; then
    echo "$locale: the sample is not drawn right"
    echo "$report"
    cp "$work/shot.ppm" "/tmp/terminal_glyphs_${locale%%.*}.ppm" 2>/dev/null && echo "screenshot: /tmp/terminal_glyphs_${locale%%.*}.ppm"
    exit 1
  fi
  stop_program
done
echo "every script, emoji, italic and box drawing drawn in the English and the Russian interface"

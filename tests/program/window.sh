# Sourced by the program tests: finding the program's main window and
# reading its pixels.

# Prints the id of the visible main window of process $1 once it appears
# (at most 10 s); fails when it does not.
main_window() {
  local found=
  for _ in $(seq 100); do
    found=$(xdotool search --sync --onlyvisible --pid "$1" --name '^Skelvane$' 2>/dev/null | head -n1 || true)
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  return 1
}

# "R G B" of the pixel at x $1, y $2 of $window.
pixel() { import -window "$window" -crop "1x1+$1+$2" -depth 8 txt:- | sed -n '2s/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'; }

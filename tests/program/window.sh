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

# Runs the command "$@" every 0.1 s until it succeeds (at most 60 s): what a
# window shows is waited for, never assumed after a pause.
wait_for() {
  for _ in $(seq 600); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# "R+G+B" of a pixel value "R G B".
brightness() { local r g b; read -r r g b <<< "$1"; echo $((r + g + b)); }

# True when the pixel at ($1,$2) is darker than the one at ($3,$4), as the tab
# bar is over the panel; leaves them in $bar and $panel for a message.
darker_over_lighter() {
  bar=$(pixel "$1" "$2")
  panel=$(pixel "$3" "$4")
  [ -n "$bar" ] && [ -n "$panel" ] && [ "$(brightness "$bar")" -lt "$(brightness "$panel")" ]
}

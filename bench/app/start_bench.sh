#!/usr/bin/env bash
# Start-up of the real program on an X display: the time from launching the
# process to its first presented frame, and its memory once started with no
# session. The resident memory is given whole and without the OpenGL driver
# (Mesa's software renderer maps tens of MB of its own code under Xvfb),
# which leaves the program's own.
#
#   start_bench.sh <program> [runs]     (needs DISPLAY; xvfb-run -a ...)
set -euo pipefail
program=$1
runs=${2:-5}
if [ -z "${DISPLAY:-}" ]; then echo "no X display: skipped"; exit 77; fi

work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

# Resident kB of the mappings whose path matches the pattern (all with "").
resident_kb() {
  awk -v pattern="$2" '
    /^[0-9a-f]+-[0-9a-f]+ / { path = $6; next }
    /^Rss:/ { if (pattern == "" || path ~ pattern) sum += $2 }
    END { print sum + 0 }' "/proc/$1/smaps"
}
driver='dri|LLVM|gallium|mesa|libGL|libEGL|glapi|swrast|libdrm|libvulkan'

launch_ms=()
for run in $(seq "$runs"); do
  log="$work/log-$run"
  start=$(date +%s%N)
  SKELVANE_LOG=skelvane::ui::app=info SKELVANE_CONFIG_DIR="$work/config" "$program" 2> "$log" &
  pid=$!
  for _ in $(seq 3000); do
    grep -q "first frame presented" "$log" && break
    kill -0 "$pid" 2>/dev/null || { cat "$log"; echo "the program ended before its first frame"; exit 1; }
    sleep 0.002
  done
  grep -q "first frame presented" "$log" || { echo "no first frame within 6 s"; exit 1; }
  launch_ms+=($(( ($(date +%s%N) - start) / 1000000 )))
  if [ "$run" -eq "$runs" ]; then
    sleep 1  # settled, idle, no session
    total=$(resident_kb "$pid" "")
    gl=$(resident_kb "$pid" "$driver")
    anonymous=$(awk '/^[0-9a-f]+-[0-9a-f]+ /{ anon = ($6 == "") } /^Rss:/{ if (anon) sum += $2 } END { print sum + 0 }' "/proc/$pid/smaps")
    heap=$(resident_kb "$pid" '^\[heap\]$')
    binary=$(resident_kb "$pid" "^$(readlink -f "$program")\$")
  fi
  kill -TERM "$pid"
  wait "$pid" || true
  pid=
done

# Where the main thread's CPU goes until the first frame, from one more start
# sampled by perf every 0.25 ms of CPU: the OpenGL driver (the software
# renderer compiling its shaders with LLVM, its JIT-compiled code, drawing),
# the kernel (page faults, mappings), the dynamic loader, and ours (the
# program and the other libraries it calls).
profile=
if command -v perf > /dev/null; then
  log="$work/log-perf"
  SKELVANE_LOG=skelvane::ui::app=info SKELVANE_CONFIG_DIR="$work/config" \
    perf record -q -e task-clock -c 250000 -o "$work/perf.data" -- "$program" 2> "$log" &
  pid=$!
  for _ in $(seq 3000); do
    grep -q "first frame presented" "$log" && break
    sleep 0.002
  done
  main=$(pgrep -P "$pid" | head -n1 || true)
  [ -n "$main" ] && kill -KILL "$main"
  { wait "$pid" || true; } 2> /dev/null
  pid=
  if [ -n "$main" ] && [ -s "$work/perf.data" ]; then
    profile=$(perf script -i "$work/perf.data" -F tid,ip,dso 2> /dev/null | awk -v main="$main" -v driver="$driver" '
      $1 != main { next }
      { dso = $3; total++ }
      dso ~ /libLLVM/ { llvm++; gl++; next }
      dso ~ driver || dso ~ /unknown/ { gl++; next }
      dso ~ /kernel/ { kernel++; next }
      dso ~ /ld-linux/ { loader++; next }
      { ours++ }
      END {
        ms = 0.25
        printf "main thread CPU until the first frame %d ms: ours (program and its libraries) %d ms, OpenGL driver %d ms\n",
               total * ms, ours * ms, gl * ms
        printf "  (its LLVM shader compiles %d ms), kernel %d ms, dynamic loader %d ms (goal: ours 150 ms)",
               llvm * ms, kernel * ms, loader * ms
      }')
  fi
fi

sorted=($(printf '%s\n' "${launch_ms[@]}" | sort -n))
echo "first frame after launch: median ${sorted[$(( runs / 2 ))]} ms (runs: ${launch_ms[*]} ms; goal 300 ms)"
echo "resident memory with no session: $(( total / 1024 )) MB in all, $(( gl / 1024 )) MB of it the OpenGL driver,"
echo "  $(( (total - gl) / 1024 )) MB the program's own (goal 60 MB): the program file $(( binary / 1024 )) MB (fonts"
echo "  included), heap $(( heap / 1024 )) MB, anonymous mappings $(( anonymous / 1024 )) MB (shared with the software"
echo "  renderer's buffers), other libraries $(( (total - gl - binary - heap - anonymous) / 1024 )) MB"
[ -z "$profile" ] || echo "$profile"

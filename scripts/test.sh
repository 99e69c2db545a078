#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
#   test.sh             debug build in build/
#   test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#   test.sh --stress    debug build in build/, the suite run while every core
#                       is kept busy by stress-ng (one busy loop per core):
#                       a test must make its races impossible, not unlikely
# The fixtures start their own sshd, ssh-agent and Secret Service; the suite
# runs under a private X server so window tests have a display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

dir=build
opts=(-DCMAKE_BUILD_TYPE=Debug)
stress=
case "${1:-}" in
  --sanitize)
    dir=build-asan
    opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKELVANE_SANITIZE=ON)
    export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ;;
  --stress) stress=1 ;;
  "") ;;
  *) echo "usage: test.sh [--sanitize|--stress]" >&2; exit 2 ;;
esac
bash scripts/build.sh "$dir" "${opts[@]}"

if [ -n "$stress" ]; then
  if ! command -v stress-ng > /dev/null; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends stress-ng
  fi
  # Started after the build, so only the suite runs under the load.
  stress-ng --cpu "$(nproc)" --quiet &
  stress_pid=$!
  trap 'kill "$stress_pid" 2>/dev/null; wait "$stress_pid" 2>/dev/null || true' EXIT
fi
# Normally ctest starts no test while the load is above the core count; under
# stress the load is that high by design, so every core runs a test as well.
load=(--test-load "$(nproc)")
[ -z "$stress" ] || load=()
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  ctest --test-dir "$dir" -j "$(nproc)" "${load[@]}" --output-on-failure --timeout 120

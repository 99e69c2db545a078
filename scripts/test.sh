#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
#   test.sh             debug build in build/
#   test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
# The fixtures start their own sshd, ssh-agent and Secret Service; the suite
# runs under a private X server so window tests have a display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

dir=build
opts=(-DCMAKE_BUILD_TYPE=Debug)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKELVANE_SANITIZE=ON)
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
bash scripts/build.sh "$dir" "${opts[@]}"
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  ctest --test-dir "$dir" -j "$(nproc)" --test-load "$(nproc)" --output-on-failure --timeout 120

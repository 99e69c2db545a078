#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/ and runs one of them.
#   fuzz.sh                         builds only
#   fuzz.sh TARGET [libFuzzer args] builds, then fuzzes TARGET (e.g.
#                                   config_readers_fuzz -max_total_time=3600)
# The corpus grows in build-fuzz/corpus/TARGET, seeded from fuzz/seeds/TARGET
# and the inputs that once crashed a reader (tests/config/reader_crashes/,
# run by the suite); crashes land in build-fuzz/crashes/TARGET. A crash,
# once mended, joins tests/config/reader_crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(clang-16 libclang-rt-16-dev)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || {
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends "${packages[@]}"
    break
  }
done
dir=build-fuzz
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
    -DSKELVANE_FUZZ=ON -DSKELVANE_SANITIZE=ON -DSKELVANE_BUILD_UI=OFF -DBUILD_TESTING=OFF >/dev/null
fi
target=${1:-}
if [ -z "$target" ]; then
  cmake --build "$dir" --target config_readers_fuzz
  exit
fi
shift
cmake --build "$dir" --target "$target"
corpus=$dir/corpus/$target crashes=$dir/crashes/$target
mkdir -p "$corpus" "$crashes"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
exec "$dir/$target" -artifact_prefix="$crashes/" "$@" "$corpus" tests/config/reader_crashes "fuzz/seeds/$target"

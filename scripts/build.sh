#!/usr/bin/env bash
# Configures and builds into the given folder: build.sh <dir> [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
cmake -S . -B "$dir" -G Ninja "$@" > /dev/null
# Ninja starts no new compiler while the load average is above the core
# count, so several builds on one machine share it instead of swapping.
cmake --build "$dir" -j "$(nproc)" -- -l "$(nproc)"

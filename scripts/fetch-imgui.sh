#!/usr/bin/env bash
# Fetches Debian's own source package of Dear ImGui into third_party/imgui.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f third_party/imgui/imgui.cpp ] && exit 0
bash scripts/fetch-debian-source.sh imgui imgui

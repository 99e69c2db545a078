#!/usr/bin/env bash
# Fetches libvterm 0.3.3 from Debian's next release (trixie) into
# third_party/libvterm: Debian 12's 0.1.4 applies only the first mode of
# "CSI ? a;b h" and loses a window title split across two reads. The terminal
# core relies on this exact version's state layer (see src/terminal/).
set -euo pipefail
cd "$(dirname "$0")/.."
want=0.3.3
dest=third_party/libvterm
if [ -f "$dest/src/vterm.c" ] && grep -q "^VERSION=$want\$" "$dest/Makefile"; then exit 0; fi
bash scripts/fetch-debian-source.sh libvterm libvterm trixie
if ! grep -q "^VERSION=$want\$" "$dest/Makefile"; then
  echo "fetch-libvterm: expected libvterm $want, got $(grep '^VERSION=' "$dest/Makefile")" >&2
  exit 1
fi

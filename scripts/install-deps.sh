#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need,
# and fetches the source packages we compile ourselves (the GUI toolkit,
# the terminal library). Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  cmake ninja-build g++ pkg-config patch googletest libgtest-dev libgmock-dev libbenchmark-dev clang-format
  # core libraries
  libtomlplusplus-dev libspdlog-dev libfmt-dev libasio-dev libssh-dev libssl-dev libargon2-dev
  libsecret-1-dev libicu-dev libpcre2-dev uuid-dev libfontconfig-dev
  # interface
  libsdl2-dev libsdl2-image-dev libx11-dev libgl-dev libgl1-mesa-dri libfreetype-dev libstb-dev
  libkf5syntaxhighlighting-dev
  fonts-inter fonts-jetbrains-mono fonts-noto-cjk fonts-symbola
  # the terminal's fallback faces, found through fontconfig
  fonts-noto-color-emoji fonts-dejavu-core
  # test peers and tools
  openssh-server openssh-client gnome-keyring dbus dbus-x11 xvfb xauth xdotool xclip imagemagick curl
  procps psmisc putty-tools openssl python3 python3-cryptography
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

bash scripts/fetch-imgui.sh
bash scripts/fetch-libvterm.sh

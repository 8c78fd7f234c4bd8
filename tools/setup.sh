#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need (the MPEG-1
# movie's demuxer and decoders among the GStreamer plugins), and makes Debian 13's root
# for the second Wine (tools/setup-wine10.sh). Does nothing when all is there already.
set -euo pipefail

packages=(
  cmake make g++ googletest libgtest-dev python3
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  wine wine32:i386 wine64 gstreamer1.0-plugins-base:i386 gstreamer1.0-plugins-good:i386
  gstreamer1.0-plugins-bad:i386 gstreamer1.0-plugins-ugly:i386 gstreamer1.0-libav:i386 mmdebstrap
  xvfb xauth x11-utils imagemagick strace faketime pulseaudio pulseaudio-utils
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-wqy-microhei fonts-wine
  locales tzdata zlib1g-dev clang libclang-rt-14-dev
)

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${db:Status-Status}\n' "$p" 2>/dev/null | grep -qx installed || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    sudo_if_needed dpkg --add-architecture i386
  fi
  sudo_if_needed apt-get update -q
  sudo_if_needed env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Wine takes its code page from LANG; the locale must exist for that to work, or Wine
# silently falls back to 7-bit file names. Japanese (932), Western (1252) and Chinese
# (936) systems.
generate=0
for loc in ja_JP en_US zh_CN; do
  if ! locale -a 2>/dev/null | grep -qix "$loc.utf8"; then
    sudo_if_needed sed -i "s/^# *\($loc.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    grep -q "^$loc.UTF-8 UTF-8" /etc/locale.gen || echo "$loc.UTF-8 UTF-8" | sudo_if_needed tee -a /etc/locale.gen >/dev/null
    generate=1
  fi
done
if [ $generate -eq 1 ]; then
  echo "setup: generating locales"
  sudo_if_needed locale-gen >/dev/null
fi

bash "$(dirname "$0")/setup-wine10.sh"

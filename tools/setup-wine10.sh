#!/usr/bin/env bash
# Makes Debian 13's root with its Wine 10, for the second Wine of make test, once: it is
# kept (outside the clone, for every clone of this machine) and made again only when its
# list of packages changes. Debian's packages only, by mmdebstrap (about a minute).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$("$here/wine10-exec" --root)
packages=(
  wine wine32:i386 wine64 locales tzdata
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-wqy-microhei fonts-wine
  gstreamer1.0-plugins-base:i386 gstreamer1.0-plugins-good:i386 gstreamer1.0-plugins-bad:i386
  gstreamer1.0-plugins-ugly:i386 gstreamer1.0-libav:i386
)
want="${packages[*]}"
if [ -f "$root/.kirelo-packages" ] && [ "$(cat "$root/.kirelo-packages")" = "$want" ]; then exit 0; fi

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
if ! command -v mmdebstrap >/dev/null; then
  sudo_if_needed apt-get update -q
  sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends mmdebstrap
fi
echo "setup: making Debian 13's root with Wine 10 in $root"
sudo_if_needed mkdir -p "$(dirname "$root")"
sudo_if_needed rm -rf "$root.new"
# Wine takes its code page from LANG, and falls back to 7-bit file names without the
# locale: the three systems the tests play are generated in the root.
sudo_if_needed mmdebstrap --quiet --variant=apt --architectures=amd64,i386 --include="$(IFS=,; echo "$want")" \
  --customize-hook='for l in ja_JP en_US zh_CN; do sed -i "s/^# *\($l.UTF-8 UTF-8\)/\1/" "$1/etc/locale.gen"; done' \
  --customize-hook='chroot "$1" locale-gen' \
  trixie "$root.new" http://deb.debian.org/debian
echo "$want" | sudo_if_needed tee "$root.new/.kirelo-packages" >/dev/null
sudo_if_needed rm -rf "$root"
sudo_if_needed mv "$root.new" "$root"

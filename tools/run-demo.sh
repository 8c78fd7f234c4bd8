#!/usr/bin/env bash
# Starts the game with the demo script. With an X display it simply runs; without one
# it plays the demo on a virtual display and writes screenshots to build/screenshots/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
demo="$root/build/demo"
rm -rf "$demo" && mkdir -p "$demo"
cp "$root/build/win32/bin/kirelo.exe" "$root/build/win32/bin/ARU.DLL" "$root/build/win32/bin/clip.avi" \
  "$root/standin/demo/SYSTEM.ARU" "$demo/"

if [ -n "${DISPLAY:-}" ]; then
  exec "$root/tools/wine-run" "$demo/kirelo.exe"
fi

echo "no X display: playing the demo on a virtual one"
python3 "$root/tools/screenshots.py" "$root/build/win32/bin" "$root/build/screenshots"

#!/usr/bin/env bash
# Starts the game with the demo script. With an X display it simply runs; without one
# it runs on a virtual display, writes build/screenshot.png and closes the game.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
demo="$root/build/demo"
rm -rf "$demo" && mkdir -p "$demo"
cp "$root/build/win32/bin/kirelo.exe" "$root/build/win32/bin/ARU.DLL" "$root/standin/demo/SYSTEM.ARU" "$demo/"

if [ -n "${DISPLAY:-}" ]; then
  exec "$root/tools/wine-run" "$demo/kirelo.exe"
fi

. "$root/tools/wine-env.sh"
. "$root/tools/wine-lib.sh"
wine_boot_prefix
read -r DISPLAY xvfb < <(wine_start_xvfb)
export DISPLAY
trap 'kill $xvfb 2>/dev/null || true' EXIT

"$root/tools/wine-run" "$demo/kirelo.exe" &
game=$!
# Wait for the first text to be painted, then photograph the screen.
for _ in $(seq 1 300); do
  grep -q 'msg WM_PAINT' "$demo/aru-journal.txt" 2>/dev/null && grep -q '^.* text ' "$demo/aru-journal.txt" && break
  sleep 0.1
done
sleep 1
import -display "$DISPLAY" -window root "$root/build/screenshot.png"
echo "screenshot: $root/build/screenshot.png"
wineserver -k 2>/dev/null || true
wait $game 2>/dev/null || true

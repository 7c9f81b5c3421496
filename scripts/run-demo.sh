#!/usr/bin/env bash
# Installs the dependencies, builds the program and the demo data set, and
# runs the game on that data set: in a window when a display is present,
# otherwise headless with screenshots in build-demo/shots/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
dir="$root/build-demo"
bash "$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Release -DKEZ_TESTS=OFF -DKEZ_BENCH=OFF
game="$dir/demo-data"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$dir/kez-torvin" --game "$game" --no-launcher "$@"
fi
mkdir -p "$dir/shots"
exec timeout 120 "$dir/kez-torvin" --game "$game" --headless --seconds 20 \
  --shots "2:$dir/shots/t02.ppm,6:$dir/shots/t06.ppm,12:$dir/shots/t12.ppm" "$@"

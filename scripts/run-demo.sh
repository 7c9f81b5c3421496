#!/usr/bin/env bash
# Installs the dependencies, builds the program and the demo data set, and
# runs the game on that data set: in a window when a display is present,
# otherwise headless through the play-through key script (the opening cut
# short, the title, the menu, the options, stage 1 and its boss) with
# screenshots of the title, the options, play and the boss in
# build-demo/shots/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
dir="$root/build-demo"
bash "$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Release -DKEZ_TESTS=OFF -DKEZ_BENCH=OFF
game="$dir/demo-data"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$dir/kez-torvin" --game "$game" --no-launcher "$@"
fi
shots="$dir/shots"
mkdir -p "$shots"
# The game writes its high scores back; a copy keeps the demo set as built.
source "$root/scripts/work_folder.sh" run_demo
run_game="$work/game"
cp -r "$game" "$run_game"
keys=$(paste -sd, "$root/tests/e2e/playthrough.keys")
timeout 300 "$dir/kez-torvin" --game "$run_game" --headless --no-launcher --args " a v" --seconds 165 \
  --keys "$keys" --shots "17.5:$shots/title.ppm,31.8:$shots/options.ppm,46:$shots/play.ppm,160:$shots/boss.ppm" "$@"
echo "screenshots: $shots/title.ppm $shots/options.ppm $shots/play.ppm $shots/boss.ppm"

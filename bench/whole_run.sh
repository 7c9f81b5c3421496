#!/usr/bin/env bash
# The whole program's speed: the play-through key script (all six stages,
# the ending and the name entry, about 18 emulated minutes with AdLib music
# and voices) run headless in a Release build. Prints the emulated-to-wall
# ratio and the peak memory.
#   bash bench/whole_run.sh [BUILD_DIR]   (default build-bench, built here)
set -euo pipefail
source "$(dirname "$0")/release_tree.sh"
source "$root/scripts/work_folder.sh" whole_run
seconds=1096
game="$work/game"
cp -r "$dir/demo-data" "$game"
keys=$(paste -sd, "$root/tests/e2e/playthrough.keys")
stats="$work/stats"
cd "$game"
/usr/bin/time -f "%e %M" -o "$stats" env SDL_AUDIODRIVER=dummy timeout 1200 "$dir/kez-torvin" --headless \
  --no-launcher --game "$game" --args " a v" --seconds "$seconds" --keys "$keys" >/dev/null 2>&1
read -r wall peak_kb <"$stats"
awk -v s="$seconds" -v w="$wall" -v m="$peak_kb" \
  'BEGIN { printf "emulated %d s in %.2f s wall: %.1fx real time; peak memory %.1f MB\n", s, w, s / w, m / 1024 }'

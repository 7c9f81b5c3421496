#!/usr/bin/env bash
# run.sh [SECONDS]: builds the OGG fuzz target with clang and runs it for a
# bounded time (15 s by default) from seeds that oggenc makes here.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-15}
dir="$root/build-fuzz"
cmake -S "$root/tests/fuzz" -B "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$dir" -j 4 >/dev/null
mkdir -p "$dir/seeds" "$dir/corpus" "$dir/crashes"
# Two short tracks from a fixed square-ish wave: mono 8 kHz and stereo 48 kHz.
{ yes || true; } | head -c 16000 | oggenc -Q -r -B 16 -C 1 -R 8000 -q 0 -o "$dir/seeds/mono8k.ogg" -
{ yes || true; } | head -c 96000 | oggenc -Q -r -B 16 -C 2 -R 48000 -q 2 -o "$dir/seeds/stereo48k.ogg" -
"$dir/ogg_track_fuzz" -max_total_time="$seconds" -max_len=16384 -rss_limit_mb=2048 -malloc_limit_mb=512 \
  -print_final_stats=1 -artifact_prefix="$dir/crashes/" "$dir/corpus" "$dir/seeds"

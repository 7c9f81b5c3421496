#!/usr/bin/env bash
# run.sh [SECONDS] [TARGET...]: builds the fuzz targets with clang and runs
# each named one (every one by default) for a bounded time, 15 s by default,
# from seeds made here, in a folder removed at the end: the demo data set,
# two OGG tracks, a settings file and a small executable. Exits non-zero
# when a target found something.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-15}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(ogg_track main_data sprite_file stage_script high_score song_bank
                                      voice_file settings mz_loader)
dir="$root/build-fuzz"
jobs=${FUZZ_BUILD_JOBS:-$(nproc)}
cmake -S "$root/tests/fuzz" -B "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$dir" -j "$jobs" >/dev/null
source "$root/scripts/work_folder.sh" fuzz
seeds="$work/seeds"
mkdir -p "$seeds" "$dir/crashes" "$work/tmp"
"$dir/kez-gen-data" "$seeds/demo" >/dev/null
"$dir/kez-gen-data" "$seeds/variants" --variant score-17 --variant score-no-nul --variant oversized-sprite >/dev/null

seed() {  # seed TARGET FILE...: copies the files into the target's seed folder
  local t=$1; shift
  mkdir -p "$seeds/$t"
  cp "$@" "$seeds/$t/"
}
# Two short tracks from a fixed square-ish wave: mono 8 kHz and stereo 48 kHz.
mkdir -p "$seeds/ogg_track"
{ yes || true; } | head -c 16000 | oggenc -Q -r -B 16 -C 1 -R 8000 -q 0 -o "$seeds/ogg_track/mono8k.ogg" -
{ yes || true; } | head -c 96000 | oggenc -Q -r -B 16 -C 2 -R 48000 -q 2 -o "$seeds/ogg_track/stereo48k.ogg" -
seed main_data "$seeds/demo/kez.dat"
seed sprite_file "$seeds/demo/vsprite.pat"
cp "$seeds/variants/vsprite.pat" "$seeds/sprite_file/oversized.pat"
seed high_score "$seeds/demo/score.dat"
cp "$seeds/variants/score.dat" "$seeds/high_score/damaged.dat"
seed song_bank "$seeds/demo/"{internal,adlib,mt32,sc55}.dat
seed voice_file "$seeds/demo/voice.dat"
# The first clip alone: short inputs mutate where the block headers are.
head -c 17423 "$seeds/demo/voice.dat" > "$seeds/voice_file/first-clip.dat"
# A stage's script: its number, then its 4096-byte record.
mkdir -p "$seeds/stage_script"
for s in 0 1 2 3 4 5; do
  { printf "\\x0$s"; dd if="$seeds/demo/stage.dat" bs=4096 skip=$s count=1 status=none; } > "$seeds/stage_script/stage$s"
done
mkdir -p "$seeds/settings"
printf '# settings\n\n[game]\ngame_dir = kez-torvin\nexe_path = work/KEZ.EXE\nlanguage = 0\n\n[video]\nscale = 3\naspect_4_3 = 1\nfullscreen = 0\n\n[audio]\nsfx_mode = 0\nmusic_type = 2\nvolume_master = 100\nvolume_music = 80\nvolume_sfx = 60\nvolume_voice = 40\n\n[input]\nautofire = 1\n\n[cheats]\ninfinite_shields = 0\n' \
  > "$seeds/settings/keztorvin.ini"
# An executable of 196 pages (the loader takes none under 100,000 bytes),
# its header 2 paragraphs with two relocations.
mkdir -p "$seeds/mz_loader"
{ printf 'MZ\x00\x00\xc4\x00\x02\x00\x02\x00\x10\x00\xff\xff\x00\x00\x00\x10\x00\x00\x00\x00\x00\x00\x1c\x00\x00\x00'
  printf '\x01\x00\x00\x00\x05\x00\x00\x00'
  head -c $((196 * 512 - 36)) /dev/zero; } > "$seeds/mz_loader/small.exe"

# The targets bound the game's own waits by counting polls; the time bound
# on one input only catches a host-side loop that never ends, so it lies far
# beyond what any input takes in this sanitizer build on a loaded machine.
input_timeout_s=240
status=0
for t in "${targets[@]}"; do
  mkdir -p "$dir/corpus/$t"
  echo "== fuzz $t (${seconds} s)"
  if ! TMPDIR="$work/tmp" "$dir/${t}_fuzz" -max_total_time="$seconds" -timeout="$input_timeout_s" -rss_limit_mb=2048 \
      -malloc_limit_mb=512 -max_len=262144 -print_final_stats=1 -close_fd_mask=1 -artifact_prefix="$dir/crashes/${t}-" \
      "$dir/corpus/$t" "$seeds/$t" > "$dir/$t.log" 2>&1; then
    status=1
    tail -40 "$dir/$t.log"
    if grep -q 'libFuzzer: timeout after' "$dir/$t.log"; then
      echo "fuzz $t: one input ran past the ${input_timeout_s} s bound"
    fi
  fi
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^#[0-9]+ +DONE' "$dir/$t.log" || true
done
exit $status

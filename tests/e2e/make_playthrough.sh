#!/usr/bin/env bash
# Writes the play-through key script (tests/e2e/playthrough.keys) for a
# headless run on the demo data set with --args " a v": one "T:KEY" a line,
# T in seconds of the run's clock. Run it again after a change that moves
# the game's course:
#   bash tests/e2e/make_playthrough.sh BUILD_DIR [OUT]
# It plays the game twice with the program of BUILD_DIR: once firing to the
# end to learn when the ending starts, once firing until shortly before it
# to learn when the high-score screen comes; the name is typed there.
set -euo pipefail
build=$(cd "$1" && pwd)
out="${2:-$(cd "$(dirname "$0")" && pwd)/playthrough.keys}"
source "$(dirname "$0")/../../scripts/work_folder.sh" make_playthrough

# tap KEY T0 T1 STEP: KEY every STEP seconds from T0 up to T1.
tap() {
  awk -v k="$1" -v a="$2" -v b="$3" -v s="$4" 'BEGIN { for (t = a; t <= b + 1e-9; t += s) printf "%.2f:%s\n", t, k }'
}

# seq_keys T0 STEP KEY...: the keys one after another, STEP seconds apart.
seq_keys() {
  local t=$1 step=$2
  shift 2
  for k in "$@"; do
    awk -v t="$t" -v k="$k" 'BEGIN { printf "%.2f:%s\n", t, k }'
    t=$(awk -v t="$t" -v s="$step" 'BEGIN { print t + s }')
  done
}

# Up to the first frame of play.
front() {
  # The opening: Esc while a story text is being typed ends it.
  echo "15.00:ESC"
  # The title: any key goes to the menu.
  echo "19.00:SHIFT"
  # The menu: the infinite-shield sequence (the eight arrows leave the
  # cursor on START), then OPTION.
  seq_keys 20.5 0.3 UP UP DOWN DOWN LEFT RIGHT LEFT RIGHT FIRE BOMB
  seq_keys 24.0 0.5 DOWN ENTER
  # The options: Level to Easy, the music test to its second song, played;
  # then back to the menu and START.
  seq_keys 27.0 0.5 RIGHT DOWN DOWN RIGHT RIGHT ENTER
  echo "32.00:ESC"
  echo "36.00:ENTER"
}

# when ROUTINE TRACE: the time of the routine's first call in a call trace.
when() {
  awk -v r="$1" '$2 == r { print $1; exit }' "$2"
}

# play KEYS SECONDS TRACE: a headless run of the key script with a call trace,
# in the work folder, where the program makes its settings file.
play() {
  rm -rf "$work/game" && cp -r "$build/demo-data" "$work/game"
  (cd "$work" && SDL_AUDIODRIVER=dummy timeout 600 "$build/kez-torvin" --headless --no-launcher --game "$work/game" \
    --args " a v" --seconds "$2" --keys "$(paste -sd, "$1")" --trace-calls "$3" >/dev/null 2>&1)
}

# Fire through all six stages; a fire key cuts the ending short, so the
# second run stops firing a second before the ending begins.
{ front; tap FIRE 40 1200 0.25; } >"$work/probe.keys"
play "$work/probe.keys" 1200 "$work/probe.trace"
ending=$(when 0EFF:000A "$work/probe.trace")
[ -n "$ending" ] || { echo "the probe run did not reach the ending" >&2; exit 1; }
last_fire=$(awk -v e="$ending" 'BEGIN { printf "%.2f", int((e - 1) * 4) / 4 }')
{ front; tap FIRE 40 "$last_fire" 0.25; } >"$work/play.keys"
play "$work/play.keys" 1400 "$work/play.trace"
table=$(when 0000:119F "$work/play.trace")
[ -n "$table" ] || { echo "the run did not reach the high-score screen" >&2; exit 1; }

# The name entry: a ten-letter name and Enter once the table is in.
start=$(awk -v t="$table" 'BEGIN { print int(t) + 4 }')
{
  cat "$work/play.keys"
  seq_keys "$start" 0.4 K E Z T O R V I N A ENTER
} | sort -t: -k1,1 -g >"$out"
echo "ending at $ending s, high-score screen at $table s; keys in $out"

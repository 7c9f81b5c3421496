#!/usr/bin/env bash
# The pump's pace: how fast headless runs get through the screens that loop
# without a frame wait, and how little a window run spends while the game
# waits. Prints, for headless runs of a Release build, emulated seconds per
# wall second
#   - in the options screen, 60 s of moving the cursor and changing every
#     option (the music test's songs included);
#   - in the name entry of a game ended at once, typing ten letters and Enter
#     (the demo table cut to four rows, so that a score of 0 enters it);
#   - over the play-through key script;
# and for a 60 s window run of the play-through's opening under Xvfb
# (software renderer, scale 1, no audio device): process CPU time over wall
# time, and the timer-interrupt and game-frame rates seen beside the rates
# the game programmed.
#   bash bench/pump_pace.sh [BUILD_DIR]   (default build-bench, built here)
set -euo pipefail
source "$(dirname "$0")/release_tree.sh"
source "$root/scripts/work_folder.sh" pump_pace
# The runs make the program's settings file in the folder they run in.
cd "$work"
wall_limit=${PACE_WALL_LIMIT:-300}  # a run that crawls is cut here

# run NAME SECONDS KEYS [SCORE_BYTES]: a headless run on a fresh copy of the
# demo data; prints its wall seconds and the emulated second it reached.
run() {
  local game="$work/$1"
  rm -rf "$game" && cp -r "$dir/demo-data" "$game"
  [ -n "${4:-}" ] && head -c "$4" "$dir/demo-data/score.dat" >"$game/score.dat"
  local t0 t1 reached
  t0=$(date +%s.%N)
  KEZ_RATE_LOG=1 SDL_AUDIODRIVER=dummy timeout "$wall_limit" "$dir/kez-torvin" --headless --no-launcher \
    --game "$game" --args " a v" --seconds "$2" --keys "$3" 2>"$work/$1.log" >/dev/null || true
  t1=$(date +%s.%N)
  # The rate log prints a line as each emulated second ends.
  reached=$(awk -F'[][s]' '/^\[ *[0-9]+s\]/ { n = $2 + 1 } END { print n + 0 }' "$work/$1.log")
  echo "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }') $reached"
}

# pace LABEL FROM TO KEYS [SCORE_BYTES]: the segment [FROM, TO] of a run,
# timed as the difference of a run to TO and a run to FROM.
pace() {
  local label=$1 from=$2 to=$3 keys=$4 bytes=${5:-}
  read -r w_to reached_to <<<"$(run "${label}_to" "$to" "$keys" "$bytes")"
  read -r w_from reached_from <<<"$(run "${label}_from" "$from" "$keys" "$bytes")"
  awk -v l="$label" -v a="$from" -v b="$to" -v wa="$w_from" -v wb="$w_to" -v r="$reached_to" -v lim="$wall_limit" \
    'BEGIN {
       if (wb >= lim - 1) { printf "%-12s cut at %d s of wall time: reached emulated %d s of %d\n", l, lim, r, b; exit }
       printf "%-12s emulated %5.1f s in %6.2f s wall: %7.1fx real time\n", l, b - a, wb - wa, (b - a) / (wb - wa)
     }'
}

join() { paste -sd, -; }

# Options: the menu's second item, then 60 s of keys: every item changed
# both ways, the music test stepped and played, the cursor round and round.
options_keys=$({
  echo "15:ESC"; echo "19:SHIFT"; echo "20.5:DOWN"; echo "21:ENTER"
  awk 'BEGIN {
    n = split("RIGHT LEFT DOWN RIGHT LEFT DOWN RIGHT ENTER RIGHT ENTER LEFT DOWN DOWN", k, " ")
    for (t = 25; t < 85; t += 0.5) printf "%.1f:%s\n", t, k[int((t - 25) * 2) % n + 1]
  }'
} | join)
pace options 25 85 "$options_keys"

# Name entry: START, Esc at once, then a ten-letter name typed slowly (a
# held key keeps the editor redrawing) and Enter.
name_keys=$({
  echo "15:ESC"; echo "19:SHIFT"; echo "20.5:ENTER"; echo "27:ESC"
  t=32
  for k in K E Z T O R V I N A ENTER; do echo "$t:$k"; t=$((t + 2)); done
} | join)
pace name_entry 28 56 "$name_keys" 68

# The play-through, whole.
play_keys=$(join <"$root/tests/e2e/playthrough.keys")
read -r w reached <<<"$(run playthrough 1096 "$play_keys")"
awk -v w="$w" -v r="$reached" 'BEGIN { printf "%-12s emulated %5d s in %6.2f s wall: %7.1fx real time\n", "playthrough", r, w, r / w }'

# Window: the opening, the title, START and the start of stage 1, firing.
# A window run keeps the host's time, so its keys leave room for a slow
# start. SDL's software renderer draws into the window's own framebuffer:
# without SDL_FRAMEBUFFER_ACCELERATION=0 SDL would put that framebuffer on
# an OpenGL texture, which under Xvfb is Mesa's software rasteriser, a cost
# of the test set-up rather than of the game (it is printed as well).
if ! command -v xvfb-run >/dev/null; then
  echo "window: xvfb-run not installed"
  exit 0
fi
window_keys="15:ESC,19:SHIFT,23.5:ENTER,25.5:ENTER$(awk 'BEGIN { for (t = 34; t <= 60; t += 0.25) printf ",%.2f:FIRE", t }')"

# window NAME [ENV...]: a 60 s window run; prints its CPU share and rates.
window() {
  local name=$1
  shift
  local game="$work/$name" trace="$work/$name.trace"
  rm -rf "$game" && cp -r "$dir/demo-data" "$game"
  # The game's process alone is timed, not the X server. xvfb-run's own
  # files go into the work folder: a killed xvfb-run leaves them behind.
  env "$@" TMPDIR="$work" KEZ_RATE_LOG=1 SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=no-such-driver timeout 120 \
    xvfb-run -a -s "-screen 0 640x480x24" /usr/bin/time -f "%U %S %e" -o "$work/$name.time" \
    "$dir/kez-torvin" --no-launcher --scale 1 --game "$game" --args " a v" --seconds 60 --keys "$window_keys" \
    --trace-calls "$trace" 2>"$work/$name.log" >/dev/null || true
  read -r user sys wall <"$work/$name.time"
  awk -v n="$name" -v u="$user" -v s="$sys" -v w="$wall" \
    'BEGIN { printf "%-12s CPU %.2f s in %.2f s wall: %.1f%% of a core\n", n, u + s, w, 100 * (u + s) / w }'
  # Timer interrupts: the seconds whose programmed rate held all through.
  awk -v n="$name" 'match($0, /PIT [0-9.]+ Hz, IRQ0 delivered [0-9]+/) {
         split(substr($0, RSTART, RLENGTH), f, " ")
         hz = f[2] + 0; got = f[6] + 0
         if (hz == last) { want += hz; seen += got }
         last = hz
       }
       END { if (want) printf "%-12s timer IRQs %.0f seen, %.0f programmed: %+.2f%%\n", n, seen, want, 100 * (seen - want) / want }' \
    "$work/$name.log"
  # Game frames: one background drawing per frame of play, counted from
  # eight seconds after the stage starts. The game's clock ticks once the
  # music timer's divisors add up to 4000h (the rest is dropped), and a
  # frame takes four of its ticks: the rate programmed, second by second.
  awk -v n="$name" 'FNR == NR { if (match($0, /^\[ *[0-9]+s\] PIT [0-9.]+ Hz/)) {
                                  split(substr($0, RSTART, RLENGTH), f, /[][ s]+/)
                                  hz[f[2] + 0] = f[4] + 0 }
                                next }
       $2 == "0000:27FF" && !from { from = int($1) + 8 }
       from && $2 == "04A4:0104" && $1 >= from && $1 < 59 { k++ }
       END { if (!from) { printf "%-12s no stage started\n", n; exit }
             for (s = from; s < 59; s++) {
               d = int(1193182 / hz[s] + 0.5); per = int((16384 + d - 1) / d)
               want += hz[s] / per / 4
             }
             want /= 59 - from
             printf "%-12s game frames %.2f/s seen (%d-59 s), %.2f/s programmed: %+.2f%%\n", n, k / (59 - from), from, want, 100 * (k / (59 - from) - want) / want }' \
    "$work/$name.log" "$trace"
}
window window SDL_FRAMEBUFFER_ACCELERATION=0
window window_gl SDL_FRAMEBUFFER_ACCELERATION=1

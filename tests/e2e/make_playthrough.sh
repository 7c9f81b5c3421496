#!/usr/bin/env bash
# Writes the play-through key script (tests/e2e/playthrough.keys) for a
# headless run on the demo data set with --args " a v": one "T:KEY" a line,
# T in seconds of the run's clock. Run it again after changing a phase.
set -euo pipefail
out="${1:-$(dirname "$0")/playthrough.keys}"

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

{
  # The opening: Esc while a story text is being typed ends it.
  echo "15.00:ESC"
  # The title: any key goes to the menu.
  echo "19.00:SHIFT"
  # The menu: the infinite-shield sequence (the eight arrows leave the
  # cursor on START), then START.
  seq_keys 20.5 0.3 UP UP DOWN DOWN LEFT RIGHT LEFT RIGHT FIRE BOMB
  echo "24.00:ENTER"
  # The six stages from the first frame of play to the last boss's end: the
  # ship holds its row and fires; the shield never runs out.
  tap FIRE 28 817.5 0.25
  # The ending and the staff roll run by themselves (a key would cut them
  # short). The name entry takes Enter alone: a held key keeps the editor
  # redrawing without a wait, which a headless clock crawls through.
  echo "1005.00:ENTER"
} | sort -t: -k1,1 -g >"$out"

#!/usr/bin/env bash
# Installs the dependencies, then builds and runs every test twice: in a
# plain build and in an AddressSanitizer + UndefinedBehaviorSanitizer build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
export SDL_AUDIODRIVER=dummy
jobs=$(nproc)
status=0
for cfg in plain asan; do
  dir="$root/build-test-$cfg"
  opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEZ_BENCH=OFF)
  [ "$cfg" = asan ] && opts+=(-DKEZ_SANITIZE=ON)
  echo "== $cfg build"
  bash "$root/scripts/build.sh" "$dir" "${opts[@]}"
  echo "== $cfg tests"
  ASAN_OPTIONS=detect_leaks=0 ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300 || status=1
done
echo "== OGG fuzz (short run)"
bash "$root/tests/fuzz/run.sh" 15 || status=1
exit $status

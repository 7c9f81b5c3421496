#!/usr/bin/env bash
# Installs the dependencies, then builds and runs every test twice: in a
# plain build and in an AddressSanitizer + UndefinedBehaviorSanitizer build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
export SDL_AUDIODRIVER=dummy
jobs=$(nproc)
status=0
passed=0
failed=0
skipped=0
source "$root/scripts/work_folder.sh" test
log="$work/ctest.log"
for cfg in plain asan; do
  dir="$root/build-test-$cfg"
  opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEZ_BENCH=OFF)
  [ "$cfg" = asan ] && opts+=(-DKEZ_SANITIZE=ON)
  echo "== $cfg build"
  bash "$root/scripts/build.sh" "$dir" "${opts[@]}"
  echo "== $cfg tests"
  ASAN_OPTIONS=detect_leaks=0 ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300 | tee "$log" \
    || status=1
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1)
  if [ -z "$line" ]; then
    status=1
  else
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    nfail=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$line")
    nskip=$(grep -c '(Skipped)' "$log" || true)
    passed=$((passed + total - nfail - nskip))
    failed=$((failed + nfail))
    skipped=$((skipped + nskip))
  fi
done
echo "== fuzz targets (short runs)"
bash "$root/tests/fuzz/run.sh" 5 || status=1
[ "$failed" -gt 0 ] && status=1
echo "$passed passed, $failed failed, $skipped skipped"
exit $status

# Sourced by the whole-program benchmarks: sets root and dir, the Release
# tree to time (the script's argument, else build-bench, built here).
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(realpath -m "${1:-$root/build-bench}")
if [ $# -eq 0 ]; then
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DKEZ_TESTS=OFF -DKEZ_BENCH=OFF >/dev/null
  cmake --build "$dir" -j3 --target kez-torvin kez_demo_data >/dev/null
fi

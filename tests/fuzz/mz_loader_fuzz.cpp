// libFuzzer target: arbitrary bytes as the game's executable, through the
// MZ loader and, when it takes the file, the rest of the machine's start.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/loader.h"
#include "runtime/machine.h"
#include "runtime/memory.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::put("KEZ.EXE", data, size);
  std::string path = (fuzz::folder() / "KEZ.EXE").string();
  mem_reset();
  LoadInfo info;
  if (mz_load(path.c_str(), kLoadSeg, " a v", &info) != 0) return 0;
  if (info.heap_start > kDosMemTop || info.load != kLoadSeg) {
    std::fprintf(stderr, "fuzz: loaded with heap at %04X, load segment %04X\n", info.heap_start, info.load);
    std::abort();
  }
  machine_start(path.c_str(), fuzz::folder().c_str(), " a v", false);
  return 0;
}

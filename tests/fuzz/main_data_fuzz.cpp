// libFuzzer target: arbitrary bytes as "kez.dat" through the start-up
// loader (palette, movement paths, fonts, glyph sets), which then goes on
// to the high scores and the sprite directory of the demo folder.
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::put("kez.dat", data, size);
  fuzz::start();
  fuzz::call(0x116B, 0x0004);
  return 0;
}

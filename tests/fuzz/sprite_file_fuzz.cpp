// libFuzzer target: arbitrary bytes as "vsprite.pat": the start-up loader
// reads the directory from the file's end and checks it against the size,
// then every sprite is loaded, raw or through the run-length decoder.
#include "game/system/system_vars.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::put("vsprite.pat", data, size);
  fuzz::start();
  if (!fuzz::call(0x116B, 0x0004)) return 0;
  for (int id = 0; id < sysv::kSpriteCount; ++id) sysv::sprite_wanted_flag(id).set(1);
  fuzz::call(0x116B, 0x05F9);
  return 0;
}

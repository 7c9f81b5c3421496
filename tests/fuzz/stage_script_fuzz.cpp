// libFuzzer target: arbitrary bytes as one stage's spawn script (the first
// byte picks the stage), every step's lanes through the enemy spawner and a
// few enemy updates after each step, on the demo folder's movement paths.
#include <algorithm>

#include "game/flow/flow_vars.h"
#include "runtime/memory.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {

constexpr int kUpdatesPerStep = 3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  fuzz::start();
  if (!fuzz::call(0x116B, 0x0004)) return 0;
  flowv::stage_index.set(static_cast<uint8_t>(data[0] % flowv::kStageCount));
  size_t script = std::min<size_t>(size - 1, flowv::kStageScriptBytes);
  for (size_t i = 0; i < script; ++i) GuestU8{flowv::stage_script.at(static_cast<uint32_t>(i))}.set(data[1 + i]);
  if (!fuzz::call(0x0A90, 0x000A)) return 0;
  for (int step = 0; step < flowv::kScriptSteps; ++step) {
    for (int lane = 0; lane < flowv::kScriptLanes; ++lane) {
      uint16_t type = flowv::script_cell_type(lane, step).get();
      uint16_t move = flowv::script_cell_move(lane, step).get();
      if (!fuzz::call(0x0A90, 0x11DC, {type, static_cast<uint16_t>(lane), move})) return 0;
    }
    for (int k = 0; k < kUpdatesPerStep; ++k)
      if (!fuzz::call(0x0A90, 0x003C)) return 0;
  }
  return 0;
}

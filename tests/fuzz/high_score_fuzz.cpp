// libFuzzer target: arbitrary bytes as "score.dat": the start-up loader
// reads the table, the high-score screen puts a new score into it, shows
// every row and takes a typed name, and the way out writes the table back,
// which must then hold all five records.
#include <cstdio>
#include <cstdlib>

#include "game/flow/flow_vars.h"
#include "game/sound/sound_vars.h"
#include "game/system/system_vars.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {

// A score in the demo table's range, so that it lands among the rows.
constexpr uint32_t kNewScore = 25000;
// A name longer than the field and Enter; then Esc, which ends the name if
// the Enter came too soon to be seen, and Esc again held to leave.
const std::vector<uint8_t> kKeys = {0x1E, 0x9E, 0x30, 0xB0, 0x2E, 0xAE, 0x20, 0xA0, 0x12, 0x92, 0x21, 0xA1,
                                    0x22, 0xA2, 0x23, 0xA3, 0x17, 0x97, 0x24, 0xA4, 0x25, 0xA5, 0x26, 0xA6,
                                    0x32, 0xB2, 0x31, 0xB1, 0x1C, 0x9C, 0x01, 0x81, 0x01, 0x81, 0x01};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::put("score.dat", data, size);
  fuzz::start();
  if (!fuzz::call(0x116B, 0x0004)) return 0;
  // The clock and keyboard handlers and the music, as start-up installs them.
  sndv::music_device.set(sndv::kDeviceMt32);
  fuzz::quick_midi();
  if (!fuzz::call(0x0E0C, 0x0008) || !fuzz::call(0x0C6A, 0x0006) || !fuzz::call(0x030C, 0x141C)) return 0;
  flowv::score.set(kNewScore);
  fuzz::script_keys(kKeys, 40, 1500);
  if (!fuzz::call(0x0000, 0x119F)) return 0;
  fuzz::call(0x04A4, 0x0C33);
  size_t written = fuzz::demo_file("score.dat").size();
  if (written != size_t(sysv::kHighScoreBytes) * sysv::kHighScoreCount) {
    std::fprintf(stderr, "fuzz: score.dat written back with %zu bytes\n", written);
    std::abort();
  }
  return 0;
}

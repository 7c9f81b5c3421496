// libFuzzer target: arbitrary bytes as "voice.dat": the Sound Blaster
// set-up, then every single clip loaded and started, and the bank loaded
// and each of its clips started, through the voice driver's block decoder
// and the mixer.
#include "game/sound/sound_vars.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {

constexpr int kTicksPerClip = 128;

bool load_and_play(int load, int play) {
  if (load >= 0 && !fuzz::call(0x113E, 0x0178, {static_cast<uint16_t>(load)})) return false;
  return fuzz::call(0x113E, 0x007B, {static_cast<uint16_t>(play)}) && fuzz::ticks(kTicksPerClip);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::put("voice.dat", data, size);
  fuzz::start();
  if (!fuzz::call(0x116B, 0x0004)) return 0;
  sndv::voice_off.set(0);  // as the "v" argument turns voice on
  if (!fuzz::call(0x113E, 0x0002)) return 0;
  for (int clip = 0; clip < sndv::kVoiceBankFirst; ++clip)
    if (!load_and_play(clip, clip)) return 0;
  for (int clip = sndv::kVoiceBankFirst; clip < sndv::kVoiceClips; ++clip)
    if (!load_and_play(clip == sndv::kVoiceBankFirst ? clip : -1, clip)) return 0;
  return 0;
}

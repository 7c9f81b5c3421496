// libFuzzer target: arbitrary bytes as the song bank of every music device
// in turn: the device's set-up, the song loader with every song wanted,
// then a few songs (the first byte picks where to begin) played for about a
// second each through the timer interrupt and the sequencer.
#include "game/sound/sound_vars.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {

const char *const kBanks[] = {"internal.dat", "adlib.dat", "mt32.dat", "sc55.dat"};
constexpr uint8_t kDevices[] = {sndv::kDeviceSpeaker, sndv::kDeviceAdlib, sndv::kDeviceMt32, sndv::kDeviceSc55};
constexpr int kSongsPlayed = 3;
constexpr int kTicksPerSong = 600;

void play_on(uint8_t device, uint8_t first_song) {
  fuzz::start();
  fuzz::quick_midi();
  sndv::music_device.set(device);
  if (!fuzz::call(0x030C, 0x141C)) return;
  for (int n = 0; n < sndv::kSongCount; ++n) GuestU8{sndv::song_wanted.at(static_cast<uint32_t>(n))}.set(1);
  if (!fuzz::call(0x030C, 0x16AA)) return;
  for (int k = 0; k < kSongsPlayed; ++k) {
    sndv::music_song.set(static_cast<uint8_t>((first_song + k) % sndv::kSongCount));
    if (!fuzz::call(0x030C, 0x002C)) return;
    if (!fuzz::ticks(kTicksPerSong)) return;
  }
  fuzz::call(0x030C, 0x00D5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  for (const char *bank : kBanks) fuzz::put(bank, data, size);
  uint8_t first_song = size ? data[0] : 0;
  for (uint8_t device : kDevices) play_on(device, first_song);
  return 0;
}

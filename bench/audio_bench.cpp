/*
 * Measures how long the host's audio takes to render one second at 44100 Hz while nine voices
 * sound. The voices are keyed on by OPL register writes once, before the timing loop, so only
 * audio_render is timed.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "host/audio.h"

namespace {

constexpr int kRateHz = 44100;

// Nine melodic voices keyed on, as a busy stretch of the game's music.
void key_nine_voices() {
  static const int kOps[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
  // Each channel writes the same values into both of its operator slots: the slot in kOps and the
  // one 3 above it.
  for (int ch = 0; ch < 9; ++ch) {
    for (int slot : {kOps[ch], kOps[ch] + 3}) {
      audio_opl_write(0x20 + slot, 0x21);
      audio_opl_write(0x40 + slot, 0x10);
      audio_opl_write(0x60 + slot, 0xF4);
      audio_opl_write(0x80 + slot, 0x24);
    }
    audio_opl_write(0xC0 + ch, 0x06);
    audio_opl_write(0xA0 + ch, 0x40 + 0x10 * ch);
    audio_opl_write(0xB0 + ch, 0x31);
  }
}

void BM_AudioRenderOneSecondNineVoices(benchmark::State &state) {
  // The second argument is 0, as in a headless run, which passes !headless here.
  audio_init(kRateHz, 0);
  key_nine_voices();
  // The buffer holds twice the frame count, 88200 int16 values, for the 44100 frames each render
  // call is asked for.
  std::vector<int16_t> out(2 * kRateHz);
  for (auto _ : state) {
    audio_render(out.data(), kRateHz);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kRateHz);
  audio_shutdown();
}
BENCHMARK(BM_AudioRenderOneSecondNineVoices)->Unit(benchmark::kMillisecond);

}  // namespace

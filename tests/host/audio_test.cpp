#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <thread>
#include <vector>

#include "host/audio.h"
#include "host/opl_chip.h"
#include "runtime/ports.h"
#include "tests/host/host_run.h"

namespace {

constexpr int kRate = 44100;

std::vector<int16_t> render(int frames) {
  std::vector<int16_t> out(2 * size_t(frames));
  audio_render(out.data(), frames);
  return out;
}

void set_all_volumes(int percent) {
  audio_set_master_volume(percent);
  audio_set_music_volume(percent);
  audio_set_sfx_volume(percent);
  audio_set_voice_volume(percent);
}

// Programs timer channel 2 and the speaker gate as the game does.
void speaker(uint8_t port61, uint16_t reload) {
  port_out8(0x43, 0xB6);
  port_out8(0x42, uint8_t(reload));
  port_out8(0x42, uint8_t(reload >> 8));
  port_out8(0x61, port61);
}

class Mixer : public testing::Test {
 protected:
  void SetUp() override {
    set_all_volumes(100);
    speaker(0, 0);
    ASSERT_EQ(audio_init(kRate, 0), 0);
  }
  void TearDown() override { audio_shutdown(); }
};

// An audible two-operator note on `channel` (0-8), keyed on unless the
// key-on register value says otherwise.
void key_on(int channel, int key_on_value = 0x31) {
  static const int kOps[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
  int op = kOps[channel];
  for (int slot : {op, op + 3}) {
    audio_opl_write(0x20 + slot, 0x21);
    audio_opl_write(0x40 + slot, 0x00);
    audio_opl_write(0x60 + slot, 0xF4);
    audio_opl_write(0x80 + slot, 0x24);
  }
  audio_opl_write(0xA0 + channel, 0x98);
  audio_opl_write(0xB0 + channel, key_on_value);
}

uint8_t eg_state(int channel, int slot) { return g_chip.channel[channel].slots[slot]->eg_gen; }

TEST_F(Mixer, InitDefaultsTheRateAndEmptiesTheRing) {
  audio_opl_write(0x20, 1);
  audio_opl_write(0x04, 0x01);
  audio_shutdown();
  ASSERT_EQ(audio_init(0, 0), 0);
  EXPECT_EQ(audio_sample_rate(), 44100);
  EXPECT_EQ(audio_has_device(), 0);
  EXPECT_EQ(ring_write.load() - ring_read.load(), 0u);
  EXPECT_EQ(audio_opl_status(), 0);
  EXPECT_EQ(audio_stats().opl_writes, 0u);
}

TEST_F(Mixer, RenderDrainsAFullRingAndFreesItsSlots) {
  for (uint32_t i = 0; i < kOplRingSize; ++i) audio_opl_write(0x20, 0);
  audio_opl_write(0x20, 0);
  EXPECT_EQ(audio_stats().opl_dropped, 1u);
  render(1);
  EXPECT_EQ(ring_read.load(), kOplRingSize);
  audio_opl_write(0x20, 0);
  EXPECT_EQ(audio_stats().opl_writes, kOplRingSize + 1);
  EXPECT_EQ(audio_stats().opl_dropped, 1u);
}

// A second chip with no fix-up: what the library itself makes of a note.
struct BareChip {
  opl3_chip chip;
  BareChip() { OPL3_Reset(&chip, kRate); }
  void write(int reg, int value) { OPL3_WriteReg(&chip, uint16_t(reg), uint8_t(value)); }
  void run(int frames) {
    int16_t frame[2];
    for (int i = 0; i < frames; ++i) OPL3_GenerateResampled(&chip, frame);
  }
};

// The patch of key_on, written to a bare chip's channel.
void bare_patch(BareChip *b, int channel, int keyed) {
  static const int kOps[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
  int op = kOps[channel];
  for (int slot : {op, op + 3}) {
    b->write(0x20 + slot, 0x21);
    b->write(0x40 + slot, 0x00);
    b->write(0x60 + slot, 0xF4);
    b->write(0x80 + slot, 0x24);
  }
  b->write(0xA0 + channel, 0x98);
  b->write(0xB0 + channel, keyed);
}

// In rhythm mode the tom-tom and cymbal keep channel 8 keyed through BDh, so
// the chip alone lets a key-off through B8h pass unheard; the mixer must
// release both operators as a melodic key-off does. The released envelopes
// are compared with the bare chip's own release of the same note.
TEST_F(Mixer, KeyOffThroughB8hReleasesARhythmKeyedChannel8) {
  constexpr int kHeld = 64, kReleased = 8000;
  BareChip ref;
  bare_patch(&ref, 8, 0x31);
  ref.run(kHeld);
  int held_out = ref.chip.channel[8].slots[0]->eg_out;
  ref.write(0xB8, 0x11);
  ref.run(kReleased);

  key_on(8, 0x11);
  audio_opl_write(0xBD, 0x20 | 0x04 | 0x02);  // rhythm mode, tom-tom and cymbal on
  render(kHeld);
  audio_opl_write(0xB8, 0x11);
  render(kReleased);
  for (int slot : {0, 1}) {
    EXPECT_GT(ref.chip.channel[8].slots[slot]->eg_out, held_out) << slot;
    EXPECT_EQ(g_chip.channel[8].slots[slot]->eg_gen, ref.chip.channel[8].slots[slot]->eg_gen) << slot;
    EXPECT_EQ(g_chip.channel[8].slots[slot]->eg_out, ref.chip.channel[8].slots[slot]->eg_out) << slot;
  }
}

// The chip alone leaves melodic notes on channels 6-8 sounding when the
// rhythm register is cleared; the mixer releases the rhythm operators.
TEST_F(Mixer, RhythmOffReleasesTheRhythmSlots) {
  for (int ch : {6, 7, 8}) key_on(ch);
  render(64);
  audio_opl_write(0xBD, 0x10 | 0x04);  // bass drum and tom-tom stay on
  render(0);
  EXPECT_NE(eg_state(6, 0), kOplEgRelease);
  EXPECT_NE(eg_state(6, 1), kOplEgRelease);
  EXPECT_NE(eg_state(8, 0), kOplEgRelease);
  EXPECT_EQ(eg_state(7, 0), kOplEgRelease);  // hi-hat
  EXPECT_EQ(eg_state(7, 1), kOplEgRelease);  // snare
  EXPECT_EQ(eg_state(8, 1), kOplEgRelease);  // cymbal
  audio_opl_write(0xBD, 0x00);
  render(0);
  EXPECT_EQ(eg_state(6, 0), kOplEgRelease);
  EXPECT_EQ(eg_state(6, 1), kOplEgRelease);
  EXPECT_EQ(eg_state(8, 0), kOplEgRelease);
}

// A melodic key-off starts the release before the chip would, on every
// key-on register B0h-B8h of either register set.
TEST_F(Mixer, KeyOffThroughB0hToB8hReleasesBothOperatorsAtOnce) {
  struct Case {
    int channel, reg;
    bool releases;
  } cases[] = {
      {0, 0xB0, true}, {4, 0xB4, true}, {8, 0xB8, true}, {0, 0x1B0, true}, {3, 0xA3, false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.reg);
    audio_shutdown();
    ASSERT_EQ(audio_init(kRate, 0), 0);
    key_on(k.channel);
    render(64);
    audio_opl_write(k.reg, 0x11);
    render(0);
    for (int slot : {0, 1}) EXPECT_EQ(eg_state(k.channel, slot) == kOplEgRelease, k.releases) << slot;
  }
}

// Each rhythm bit cleared on its own releases only its own operators.
TEST_F(Mixer, EachRhythmBitReleasesItsOwnSlots) {
  struct Case {
    uint8_t cleared;
    std::vector<std::pair<int, int>> released;  // channel, slot
  } cases[] = {
      {0x10, {{6, 0}, {6, 1}}},  // bass drum
      {0x08, {{7, 1}}},          // snare
      {0x04, {{8, 0}}},          // tom-tom
      {0x02, {{8, 1}}},          // cymbal
      {0x01, {{7, 0}}},          // hi-hat
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(int(k.cleared));
    audio_shutdown();
    ASSERT_EQ(audio_init(kRate, 0), 0);
    for (int ch : {6, 7, 8}) key_on(ch);
    render(64);
    audio_opl_write(0xBD, 0x1F & ~k.cleared);
    render(0);
    for (int ch : {6, 7, 8})
      for (int slot : {0, 1}) {
        bool want = std::find(k.released.begin(), k.released.end(), std::make_pair(ch, slot)) != k.released.end();
        EXPECT_EQ(eg_state(ch, slot) == kOplEgRelease, want) << ch << "/" << slot;
      }
  }
}

// The chip's left and right outputs reach the stream unchanged: a note
// panned to one side in OPL3 mode sounds only there.
TEST_F(Mixer, StereoFramesOfTheChipPassThrough) {
  BareChip ref;
  ref.write(0x105, 0x01);
  bare_patch(&ref, 0, 0x31);
  ref.write(0xC0, 0x10);
  audio_opl_write(0x105, 0x01);
  key_on(0);
  audio_opl_write(0xC0, 0x10);
  std::vector<int16_t> out = render(2000);
  int one_sided = 0;
  for (int i = 0; i < 2000; ++i) {
    int16_t frame[2];
    OPL3_GenerateResampled(&ref.chip, frame);
    ASSERT_EQ(out[2 * i], frame[0]) << i;
    ASSERT_EQ(out[2 * i + 1], frame[1]) << i;
    one_sided += (frame[0] != 0) != (frame[1] != 0);
  }
  EXPECT_GT(one_sided, 1000);
}

TEST_F(Mixer, SilentMachineRendersSilence) {
  for (int16_t s : render(1000)) ASSERT_EQ(s, 0);
}

TEST_F(Mixer, EmptyClipIsBusyUntilOneFrameRenders) {
  audio_voice_play(nullptr, 0, 0);
  EXPECT_EQ(audio_voice_busy(), 1);
  render(0);
  EXPECT_EQ(audio_voice_busy(), 1);
  render(1);
  EXPECT_EQ(audio_voice_busy(), 0);
  EXPECT_EQ(audio_stats().voice_frames, 0u);
}

TEST_F(Mixer, ClipPlaysItsBytesAtItsRateThenEnds) {
  const uint8_t bytes[] = {0x81, 0x7F, 0x90, 0x00};
  audio_voice_play(bytes, 4, kRate / 2);
  std::vector<int16_t> out = render(8);
  const int expect[] = {128, 128, -128, -128, 16 * 128, 16 * 128, -16384, -16384};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(out[2 * i], expect[i]) << i;
    EXPECT_EQ(out[2 * i + 1], expect[i]) << i;
  }
  EXPECT_EQ(audio_voice_busy(), 1);  // the end is seen on the next frame
  EXPECT_EQ(render(1)[0], 0);
  EXPECT_EQ(audio_voice_busy(), 0);
  EXPECT_EQ(audio_stats().voice_frames, 8u);
}

// A clip posted without a rate plays at 8000 Hz: at 44100 Hz each byte
// lasts five or six frames, and two bytes end after 12 frames.
TEST_F(Mixer, ClipWithoutARatePlaysAt8000Hz) {
  const uint8_t bytes[] = {0x90, 0x70};
  audio_voice_play(bytes, 2, 0);
  std::vector<int16_t> out = render(13);
  for (int i = 0; i < 13; ++i) {
    int want = i < 6 ? 16 * 128 : i < 12 ? -16 * 128 : 0;
    EXPECT_EQ(out[2 * i], want) << i;
  }
  EXPECT_EQ(audio_voice_busy(), 0);
}

// The driver stops a voice and starts the next before the mixer runs: the
// stop takes the old clip, the new one plays.
TEST_F(Mixer, StopThenPostPlaysTheNewClip) {
  std::vector<uint8_t> old_clip(kRate, 0xFF);
  audio_voice_play(old_clip.data(), uint32_t(old_clip.size()), kRate);
  render(10);
  audio_voice_stop();
  const uint8_t next[] = {0xA0, 0xA0};
  audio_voice_play(next, 2, kRate);
  std::vector<int16_t> out = render(3);
  EXPECT_EQ(out[0], 32 * 128);
  EXPECT_EQ(out[2], 32 * 128);
  EXPECT_EQ(out[4], 0);
  EXPECT_EQ(audio_voice_busy(), 0);
}

// The sum is clamped to the 16-bit range at both ends.
TEST_F(Mixer, LoudSumsAreClampedToSixteenBits) {
  for (int ch = 0; ch < 9; ++ch) key_on(ch);
  std::vector<int16_t> fm = render(4000);
  int16_t low = *std::min_element(fm.begin(), fm.end());
  int16_t high = *std::max_element(fm.begin(), fm.end());
  ASSERT_LT(low, -16384);
  ASSERT_GT(high, 16384 - 128);
  struct Case {
    uint8_t voice_byte;
    int16_t bound;
  } cases[] = {{0x00, -32768}, {0xFF, 32767}};
  for (const Case &k : cases) {
    SCOPED_TRACE(int(k.voice_byte));
    audio_shutdown();
    ASSERT_EQ(audio_init(kRate, 0), 0);
    for (int ch = 0; ch < 9; ++ch) key_on(ch);
    std::vector<uint8_t> clip(4000 + 1, k.voice_byte);
    audio_voice_play(clip.data(), uint32_t(clip.size()), kRate);
    std::vector<int16_t> out = render(4000);
    int at_bound = 0;
    for (size_t i = 0; i < out.size(); ++i) {
      int sum = fm[i] + (k.voice_byte - 128) * 128;
      int want = sum < -32768 ? -32768 : sum > 32767 ? 32767 : sum;
      ASSERT_EQ(out[i], want) << i;
      at_bound += out[i] == k.bound;
    }
    EXPECT_GT(at_bound, 0);
  }
}

TEST_F(Mixer, SecondPostReplacesTheFirstBeforeItSounds) {
  const uint8_t first[] = {0x00, 0x00};
  const uint8_t second[] = {0xC0};
  audio_voice_play(first, 2, kRate);
  audio_voice_play(second, 1, kRate);
  EXPECT_EQ(audio_stats().voice_clips, 2u);
  std::vector<int16_t> out = render(3);
  EXPECT_EQ(out[0], 64 * 128);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(audio_voice_busy(), 0);
}

TEST_F(Mixer, StopDropsThePlayingClipAtTheNextRender) {
  std::vector<uint8_t> long_clip(kRate, 0xFF);
  audio_voice_play(long_clip.data(), uint32_t(long_clip.size()), kRate);
  render(10);
  audio_voice_stop();
  EXPECT_EQ(audio_voice_busy(), 1);
  std::vector<int16_t> out = render(10);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(audio_voice_busy(), 0);
}

int zero_crossings(const std::vector<int16_t> &out) {
  int n = 0;
  for (size_t i = 2; i < out.size(); i += 2) n += (out[i] < 0) != (out[i - 2] < 0);
  return n;
}

TEST_F(Mixer, SpeakerSoundsTheChannel2Tone) {
  speaker(0x03, 2711);  // 440 Hz
  std::vector<int16_t> out = render(kRate);
  EXPECT_EQ(out[0], -2000);
  for (size_t i = 0; i < out.size(); i += 2) {
    ASSERT_TRUE(out[i] == 2000 || out[i] == -2000) << i;
    ASSERT_EQ(out[i], out[i + 1]);
  }
  EXPECT_NEAR(zero_crossings(out), 880, 1);
  // 1193182 / 2711 = 440 Hz: the phase steps (440 << 32) / 44100 a frame and
  // passes half a turn after 51 steps, so frame 51 is the first high one.
  EXPECT_EQ(out[2 * 50], -2000);
  EXPECT_EQ(out[2 * 51], 2000);
}

TEST_F(Mixer, SpeakerGateOffSilencesAndResetsThePhase) {
  speaker(0x03, 2711);
  render(60);  // past half a period: the wave is high
  speaker(0x01, 2711);
  for (int16_t s : render(100)) ASSERT_EQ(s, 0);
  speaker(0x03, 2711);
  EXPECT_EQ(render(1)[0], -2000);  // a fresh phase starts low
  // A new start of the mixer starts the phase afresh too.
  render(60);
  audio_shutdown();
  ASSERT_EQ(audio_init(kRate, 0), 0);
  EXPECT_EQ(render(1)[0], -2000);
}

TEST_F(Mixer, SpeakerReloadLimits) {
  struct Case {
    uint16_t reload;
    bool sounds;
  } cases[] = {{0, false}, {1, false}, {2, false}, {59, false}, {60, true}, {59659, true}, {59660, false}};
  for (const Case &c : cases) {
    speaker(0x03, c.reload);
    std::vector<int16_t> out = render(2000);
    EXPECT_EQ(out[0] != 0, c.sounds) << c.reload;
  }
}

// Keeps its phase across a reload outside the range, unlike a gate-off or
// a reload below 2.
TEST_F(Mixer, SpeakerOutOfRangeReloadHoldsThePhase) {
  struct Case {
    uint16_t reload;
    int16_t after;  // first sample back at 440 Hz: 2000 held, -2000 restarted
  } cases[] = {{10, 2000}, {59, 2000}, {59660, 2000}, {2, 2000}, {1, -2000}, {0, -2000}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.reload);
    speaker(0x01, 2711);
    render(1);
    speaker(0x03, 2711);
    render(60);  // past half a period: the wave is high
    speaker(0x03, k.reload);
    render(10);
    speaker(0x03, 2711);
    EXPECT_EQ(render(1)[0], k.after);
  }
}

struct VolumeCase {
  int master, sfx, voice;
  uint8_t voice_byte;
  int expect;  // first frame: the speaker's -2000 plus the voice
};

TEST_F(Mixer, VolumesScaleWithTruncationTowardZero) {
  const VolumeCase cases[] = {
      {100, 100, 100, 0x00, -18384},             // untouched
      {50, 100, 100, 0x80, -1000},               // master only
      {100, 33, 100, 0x80, -660},                // sfx: the speaker
      {100, 100, 33, 0x00, -2000 - 5406},        // -5406.72 toward zero
      {50, 33, 33, 0x01, (-660 - 5364) / 2},     // -6024 / 2
      {33, 100, 100, 0x7F, (-2000 - 128) * 33 / 100},
      {0, 100, 100, 0x00, 0},
  };
  for (const VolumeCase &c : cases) {
    audio_set_master_volume(c.master);
    audio_set_sfx_volume(c.sfx);
    audio_set_voice_volume(c.voice);
    speaker(0, 0);
    render(1);
    speaker(0x03, 2711);
    audio_voice_play(&c.voice_byte, 1, kRate);
    std::vector<int16_t> out = render(2);
    EXPECT_EQ(out[0], c.expect) << c.master << "/" << c.sfx << "/" << c.voice;
    EXPECT_EQ(out[1], c.expect);
  }
}

TEST_F(Mixer, MusicVolumeScalesTheFmOutput) {
  key_on(0);
  std::vector<int16_t> full = render(2000);
  audio_shutdown();
  ASSERT_EQ(audio_init(kRate, 0), 0);
  audio_set_music_volume(30);
  key_on(0);
  std::vector<int16_t> scaled = render(2000);
  int nonzero = 0;
  for (size_t i = 0; i < full.size(); ++i) {
    ASSERT_EQ(scaled[i], full[i] * 30 / 100) << i;
    nonzero += full[i] != 0;
  }
  EXPECT_GT(nonzero, 1000);
}

TEST_F(Mixer, VolumesAreClamped) {
  audio_set_master_volume(150);
  audio_set_music_volume(-5);
  audio_set_sfx_volume(0);
  audio_set_voice_volume(42);
  EXPECT_EQ(audio_get_master_volume(), 100);
  EXPECT_EQ(audio_get_music_volume(), 0);
  EXPECT_EQ(audio_get_sfx_volume(), 0);
  EXPECT_EQ(audio_get_voice_volume(), 42);
}

TEST_F(Mixer, CallbackFillsTheWholeStream) {
  speaker(0x03, 2711);
  std::vector<uint8_t> stream(4 * 700, 0xAA);
  sdl_cb(nullptr, stream.data(), int(stream.size()));
  const auto *s = reinterpret_cast<const int16_t *>(stream.data());
  for (int i = 0; i < 2 * 700; ++i) ASSERT_TRUE(s[i] == 2000 || s[i] == -2000) << i;
}

TEST_F(Mixer, UnknownDriverLeavesNoDeviceAndClipsStillEnd) {
  EnvGuard env("SDL_AUDIODRIVER", "no-such-driver");
  audio_shutdown();
  EXPECT_EQ(audio_init(kRate, 1), -1);
  EXPECT_EQ(audio_has_device(), 0);
  const uint8_t bytes[100] = {};
  audio_voice_play(bytes, 100, kRate);
  render(101);
  EXPECT_EQ(audio_voice_busy(), 0);
}

// The callback thread drains the ring and plays clips while the main thread
// keeps feeding it; run under ThreadSanitizer to check the hand-offs.
TEST_F(Mixer, DeviceThreadConsumesWhileTheMainThreadFeeds) {
  EnvGuard env("SDL_AUDIODRIVER", "dummy");
  audio_shutdown();
  ASSERT_EQ(audio_init(kRate, 1), 0);
  ASSERT_EQ(audio_has_device(), 1);
  std::vector<uint8_t> clip(2000, 0xA0);
  // A count of turns, not a time: the last clip (turn 128) has no stop
  // after it, so it is heard however slowly a busy machine takes the turns.
  constexpr int kTurns = 130;
  for (int i = 0; i < kTurns; ++i) {
    for (int k = 0; k < 64; ++k) audio_opl_write(0xA0 + (k % 9), k);
    if (i % 8 == 0) audio_voice_play(clip.data(), uint32_t(clip.size()), 11025);
    if (i % 16 == 5) audio_voice_stop();
    audio_set_master_volume(90 + i % 10);
    speaker(uint8_t(i & 3), uint16_t(1000 + i));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // However late the device thread runs, it drains the ring and ends the
  // clip; a thread that never does is a hang for the test's time limit.
  while (audio_voice_busy() || ring_read.load() != ring_write.load())
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  audio_shutdown();
  audio_set_master_volume(100);
  EXPECT_GT(audio_stats().voice_frames, 0u);
}

}  // namespace

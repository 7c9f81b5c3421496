// Whole runs of a small program that sounds a PC-speaker tone and then a
// voice clip through the CT-VOICE driver, waiting on the driver's status
// word as the game does: the WAV dump of a headless run, a window run
// without an audio device, and a window run with the device thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/ctvoice.h"
#include "runtime/memory.h"
#include "runtime/ports.h"
#include "tests/host/host_run.h"
#include "tests/support/scratch.h"

namespace {

constexpr uint16_t kDriverSeg = 0x15E5;
constexpr uint16_t kStatusSeg = 0x3000;
constexpr uint16_t kStatusOff = 0x10EE;
constexpr uint16_t kVoiceSeg = 0x4000;
constexpr uint16_t kSetStatusAddress = 5;
constexpr uint16_t kOutputVoice = 6;

constexpr uint16_t kToneReload = 2711;  // 1193182 / 2711: 440 Hz
constexpr double kToneHz = 1193182.0 / kToneReload;
constexpr uint32_t kToneTicks = 4;  // BIOS ticks at 18.2 Hz: about 220 ms
constexpr int16_t kToneLevel = 2000;
constexpr uint16_t kBiosDataSeg = 0x0040;
constexpr uint16_t kBiosTickOff = 0x006C;

constexpr size_t kClipSamples = 1000;
constexpr uint8_t kTimeConstant = 0xA6;  // 1000000 / 90 = 11111 Hz
constexpr uint64_t kClipUs = kClipSamples * 90;
constexpr uint32_t kClipFrames = 3970;  // at 44.1 kHz
// A waiting program sees a poll at least once a refresh period, so the
// status ends and the dump stops at most this long after their moment.
constexpr uint64_t kPollGapUs = 15000;

const uint32_t kAt = image_addr(0, kRunMainOff);

// Never 80h and never the same twice in a row, so every sample of the clip
// is a new, non-zero value in the dump.
uint8_t clip_byte(size_t i) { return static_cast<uint8_t>(0x90 + (i % 32) * 2); }

// One 8-bit PCM block and the end block.
std::vector<uint8_t> voice_chain() {
  uint32_t len = kClipSamples + 2;
  std::vector<uint8_t> b{1, uint8_t(len), uint8_t(len >> 8), uint8_t(len >> 16), kTimeConstant, 0x00};
  for (size_t i = 0; i < kClipSamples; ++i) b.push_back(clip_byte(i));
  b.push_back(0);
  return b;
}

// What the program saw, for the test to check afterwards.
struct SoundLog {
  bool repeat;
  int end_after_clips;  // the run ends once this many clips have ended; 0: at the time limit
  int had_device;
  int clips_posted;
  int clips_ended;
  uint16_t status_after_post;
  uint64_t first_post_us, first_end_us;
};
SoundLog g_log;

void driver(CpuState *c, uint16_t fn, uint16_t es, uint16_t di) {
  c->bx = fn;
  c->es = es;
  c->di = di;
  rt_call_args(c, nullptr, kDriverSeg, 0x0000, 0, {});
}

uint16_t status_word() { return rd16(kStatusSeg, kStatusOff); }

void wait_ticks(CpuState *c, uint32_t ticks) {
  uint32_t start = rd32(kBiosDataSeg, kBiosTickOff);
  while (rd32(kBiosDataSeg, kBiosTickOff) - start < ticks) rt_poll_tick(c, kAt);
}

void play_tone(CpuState *c) {
  port_out8(0x43, 0xB6);
  port_out8(0x42, static_cast<uint8_t>(kToneReload));
  port_out8(0x42, static_cast<uint8_t>(kToneReload >> 8));
  port_out8(0x61, port_in8(0x61) | 0x03);
  wait_ticks(c, kToneTicks);
  port_out8(0x61, port_in8(0x61) & 0xFC);
}

void play_clip(CpuState *c) {
  // Read before the call: the driver fixes the clip's start in the mix at
  // its own reading of the clock, which a busy machine can delay past any
  // reading taken after it returns.
  uint64_t before_us = platform_now_us();
  driver(c, kOutputVoice, kVoiceSeg, 0);
  if (g_log.clips_posted++ == 0) {
    g_log.status_after_post = status_word();
    g_log.first_post_us = before_us;
  }
  while (status_word() != 0) rt_poll_tick(c, kAt);
  if (g_log.clips_ended++ == 0) g_log.first_end_us = platform_now_us();
}

int sound_main(CpuState *c) {
  g_log.had_device = audio_has_device();
  driver(c, kSetStatusAddress, kStatusSeg, kStatusOff);
  do {
    play_tone(c);
    play_clip(c);
    if (g_log.end_after_clips && g_log.clips_ended >= g_log.end_after_clips) host_run_exit(0);
  } while (g_log.repeat);
  for (;;) rt_poll_tick(c, kAt);
}

// Runs the program until it ends itself or the time limit; false when the
// platform cannot start.
bool run_sound_program(const PlatformSettings &s, bool open_audio, bool repeat, int end_after_clips = 0) {
  kit_reset();
  g_log = SoundLog{};
  g_log.repeat = repeat;
  g_log.end_after_clips = end_after_clips;
  for (auto set : {audio_set_master_volume, audio_set_music_volume, audio_set_sfx_volume, audio_set_voice_volume})
    set(100);
  if (host_run_start(s, open_audio) != 0) return false;
  ctvoice_register();
  far_register(0, kRunMainOff, sound_main, "main");
  kit_poke(kVoiceSeg, 0, voice_chain());
  host_run_main();
  return true;
}

struct Wav {
  uint32_t rate;
  std::vector<int16_t> left, right;
};

uint32_t le32(const std::string &b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

Wav read_wav(const std::string &path) {
  std::string b = read_file(path);
  Wav w{};
  if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(36, 4, "data") != 0) return w;
  w.rate = le32(b, 24);
  size_t frames = le32(b, 40) / 4;
  if (44 + frames * 4 > b.size()) return w;
  for (size_t i = 0; i < frames; ++i) {
    int16_t lr[2];
    std::memcpy(lr, b.data() + 44 + 4 * i, sizeof lr);
    w.left.push_back(lr[0]);
    w.right.push_back(lr[1]);
  }
  return w;
}

bool is_tone(int16_t s) { return s == kToneLevel || s == -kToneLevel; }

TEST(SoundRun, HeadlessWavHoldsTheToneThenTheClipAndTheStatusWordEnds) {
  std::string wav = scratch_path("run.wav");
  PlatformSettings s{};
  s.headless = 1;
  s.seconds = 0.6;
  s.wav = wav.c_str();
  ASSERT_TRUE(run_sound_program(s, false, false));
  EXPECT_EQ(g_log.status_after_post, 0xFFFF);
  ASSERT_EQ(g_log.clips_ended, 1);
  EXPECT_GE(g_log.first_end_us - g_log.first_post_us, kClipUs);
  EXPECT_LE(g_log.first_end_us - g_log.first_post_us, kClipUs + kPollGapUs);
  EXPECT_EQ(status_word(), 0);

  Wav w = read_wav(wav);
  EXPECT_EQ(w.rate, uint32_t(kRunMixRate));
  // Sound is rendered up to the last poll before the time limit.
  ASSERT_LE(w.left.size(), size_t(kRunMixRate * s.seconds));
  ASSERT_GE(w.left.size(), size_t(kRunMixRate * (s.seconds - kPollGapUs / 1e6)));
  EXPECT_EQ(w.left, w.right);
  const std::vector<int16_t> &l = w.left;

  // The tone: one unbroken square wave from the start.
  size_t tone_end = 0;
  while (tone_end < l.size() && is_tone(l[tone_end])) ++tone_end;
  ASSERT_GT(tone_end, size_t(kRunMixRate / 10));
  int crossings = 0;
  for (size_t i = 1; i < tone_end; ++i) crossings += (l[i] < 0) != (l[i - 1] < 0);
  double hz = crossings / 2.0 / (double(tone_end) / kRunMixRate);
  EXPECT_NEAR(hz, kToneHz, kToneHz * 0.01);

  // Silence, then every sample of the clip in order, each held for the
  // output frames it lasts at 11111 Hz, then silence to the end.
  size_t at = tone_end;
  while (at < l.size() && l[at] == 0) ++at;
  std::vector<int16_t> clip;
  for (; at < l.size() && l[at] != 0; ++at)
    if (clip.empty() || clip.back() != l[at]) clip.push_back(l[at]);
  ASSERT_EQ(clip.size(), kClipSamples);
  for (size_t i = 0; i < kClipSamples; ++i) ASSERT_EQ(clip[i], (clip_byte(i) - 128) * 128) << i;
  for (; at < l.size(); ++at) ASSERT_EQ(l[at], 0) << at;
}

// The window's own pacing decides when the tone ends; only the ending of
// the clip is checked. The run has no time limit: it ends when the program
// sees the clip end, however slowly a busy machine gets there.
TEST(SoundRun, WindowRunWithoutAnAudioDeviceStillEndsTheClip) {
  EnvGuard video("SDL_VIDEODRIVER", "offscreen");
  EnvGuard audio("SDL_AUDIODRIVER", "no-such-driver");
  GlDriver gl_driver;
  PlatformSettings s{};
  s.scale = 1;
  ASSERT_TRUE(run_sound_program(s, true, false, 1));
  EXPECT_EQ(g_log.had_device, 0);
  EXPECT_EQ(g_log.status_after_post, 0xFFFF);
  ASSERT_EQ(g_log.clips_ended, 1);
  EXPECT_GE(g_log.first_end_us - g_log.first_post_us, kClipUs);
  EXPECT_EQ(status_word(), 0);
}

// Tones and clips over and over while the device thread mixes them: the
// test to run in a ThreadSanitizer build. No time limit: the run ends with
// its third clip.
TEST(SoundRun, WindowRunWithTheDeviceThreadEndsEveryClip) {
  EnvGuard video("SDL_VIDEODRIVER", "offscreen");
  EnvGuard audio("SDL_AUDIODRIVER", "dummy");
  GlDriver gl_driver;
  PlatformSettings s{};
  s.scale = 1;
  ASSERT_TRUE(run_sound_program(s, true, true, 3));
  EXPECT_EQ(g_log.had_device, 1);
  EXPECT_EQ(g_log.clips_ended, 3);
  EXPECT_EQ(g_log.clips_posted, 3);
  EXPECT_GE(audio_stats().voice_frames, 3 * kClipFrames);
}

}  // namespace

// Headless runs on the demo data set with the real CT-VOICE driver: the
// start-up loader, the voice set-up, a load from "voice.dat", a start, and
// the wait on the status word as the game's screens do it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/sound/sound_vars.h"
#include "runtime/dos.h"
#include "runtime/machine.h"
#include "tests/host/host_run.h"
#include "tests/support/demo_folder.h"
#include "tests/support/scratch.h"

namespace {

constexpr uint16_t kGameStackTop = 0x2CBE;
constexpr uint16_t kStartBank = 0x007B, kStartLoaded = 0x010D;
// A waiting program sees a poll at least this often, so the status word
// ends at most this long after the clip.
constexpr uint64_t kPollGapUs = 15000;

const uint32_t kAt = image_addr(0, kRunMainOff);

struct Plan {
  std::vector<uint16_t> loads;
  uint16_t start;
  uint16_t clip;
};

struct VoiceLog {
  bool started, ended;
  uint16_t status_after_setup, status_after_start;
  uint64_t start_us, end_us;
};

Plan g_plan;
VoiceLog g_log;

int voice_main(CpuState *c) {
  sndv::voice_off.set(0);  // as the command tail's V does
  game_call(c, nullptr, 0x116B, 0x0004);  // start-up loader: the work buffer
  game_call(c, nullptr, 0x113E, 0x0002);
  g_log.status_after_setup = sndv::voice_status.get();
  for (uint16_t clip : g_plan.loads) game_call(c, nullptr, 0x113E, 0x0178, {clip});
  game_call(c, nullptr, 0x113E, g_plan.start, {g_plan.clip});
  g_log.started = true;
  g_log.status_after_start = sndv::voice_status.get();
  g_log.start_us = platform_now_us();
  while (sndv::voice_status.get() != 0) rt_poll_tick(c, kAt);
  g_log.end_us = platform_now_us();
  g_log.ended = true;
  for (;;) rt_poll_tick(c, kAt);
}

void run_voice_program(const DemoFolder &folder, const Plan &plan, const char *wav) {
  g_plan = plan;
  g_log = VoiceLog{};
  kit_reset();
  far_register(0, kRunMainOff, voice_main, "main");  // stands before the game's own
  ASSERT_EQ(machine_start(nullptr, folder.dir.c_str(), " a v", false), 0);
  dos_exit_hook = on_exit_request;
  g_cpu.ds = g_cpu.es = g_cpu.ss = guest_seg(kDataSeg);
  g_cpu.sp = kGameStackTop;
  for (auto set : {audio_set_master_volume, audio_set_music_volume, audio_set_sfx_volume, audio_set_voice_volume})
    set(100);
  PlatformSettings s{};
  s.headless = 1;
  s.seconds = 3.0;  // the longest demo clip lasts 2.3 s
  s.wav = wav;
  ASSERT_EQ(host_run_start(s, false), 0);
  host_run_main();
}

// The left channel of a 16-bit stereo WAV written by the host.
std::vector<int16_t> wav_left(const std::string &path) {
  std::string b = read_file(path);
  std::vector<int16_t> left;
  constexpr size_t kHeader = 44;
  for (size_t at = kHeader; at + 4 <= b.size(); at += 4) {
    int16_t s;
    std::memcpy(&s, b.data() + at, sizeof s);
    left.push_back(s);
  }
  return left;
}

// The samples of the one sound block that a plain demo clip holds.
struct PlainClip {
  std::vector<uint8_t> samples;
  uint32_t rate_hz;
};

PlainClip plain_clip(const std::vector<uint8_t> &file, int clip) {
  size_t at = 0;
  for (int k = 0; k < clip; ++k) at += size_t(sndv::kVoiceClipBytes[k]);
  at += size_t(file[at + 0x14] | file[at + 0x15] << 8);
  EXPECT_EQ(file[at], 1) << "a sound block";
  size_t len = size_t(file[at + 1] | file[at + 2] << 8 | file[at + 3] << 16);
  EXPECT_EQ(file[at + 5], 0) << "8-bit PCM";
  PlainClip p;
  p.rate_hz = 1000000 / (256 - file[at + 4]);
  p.samples.assign(file.begin() + long(at + 6), file.begin() + long(at + 4 + len));
  return p;
}

TEST(VoiceRun, BankClipPlaysToItsEndAndTheWavHoldsItsSamples) {
  DemoFolder folder;
  const std::string wav = scratch_path("run.wav");
  constexpr int kClip = 9;  // a call-out made of one sound block
  run_voice_program(folder, Plan{{8}, kStartBank, kClip}, wav.c_str());
  ASSERT_TRUE(g_log.ended);
  EXPECT_EQ(g_log.status_after_setup, 0);
  EXPECT_EQ(g_log.status_after_start, 0xFFFF);
  EXPECT_EQ(sndv::voice_status.get(), 0);

  PlainClip clip = plain_clip(folder.get("voice.dat"), kClip);
  ASSERT_GT(clip.samples.size(), 5000u);
  const uint64_t clip_us = uint64_t(clip.samples.size()) * 1000000 / clip.rate_hz;
  EXPECT_GE(g_log.end_us - g_log.start_us, clip_us);
  EXPECT_LE(g_log.end_us - g_log.start_us, clip_us + kPollGapUs);

  // From its first frame the clip is the block's samples, stepped at its
  // rate, and silence follows it.
  std::vector<int16_t> l = wav_left(wav);
  size_t first = 0;
  while (first < l.size() && l[first] == 0) ++first;
  ASSERT_LT(first, l.size());
  const uint64_t step = (uint64_t(clip.rate_hz) << 32) / kRunMixRate;
  size_t j = 0;
  for (uint64_t pos = 0; (pos >> 32) < clip.samples.size(); pos += step, ++j) {
    ASSERT_LT(first + j, l.size());
    ASSERT_EQ(l[first + j], (clip.samples[pos >> 32] - 128) * 128) << j;
  }
  for (size_t k = first + j; k < l.size(); ++k) ASSERT_EQ(l[k], 0) << k;
}

// A short or missing file leaves the buffer's earlier bytes in place of
// the clip; whatever the driver makes of them, the wait comes to its end.
TEST(VoiceRun, ShortOrMissingVoiceFileNeitherCrashesNorHangs) {
  struct Case {
    const char *variant;
    Plan plan;
    uint16_t status_after_start;
  } cases[] = {
      // Clip 5 runs past the end of the halved file; clip 0 before it
      // leaves its bytes where the rest would be.
      {"--variant truncated-voice.dat", {{0, 5}, kStartLoaded, 0}, 0xFFFF},
      // The bank lies wholly past the end: nothing is read.
      {"--variant truncated-voice.dat", {{8}, kStartBank, 12}, 0},
      {"--variant missing-voice.dat", {{8}, kStartBank, 17}, 0},
  };
  for (const Case &k : cases) {
    DemoFolder folder(k.variant);
    run_voice_program(folder, k.plan, nullptr);
    EXPECT_EQ(g_log.status_after_start, k.status_after_start) << k.variant << " " << k.plan.clip;
    EXPECT_TRUE(g_log.ended) << k.variant << " " << k.plan.clip;
    EXPECT_EQ(sndv::voice_status.get(), 0);
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/audio.h"
#include "host/ctvoice.h"
#include "runtime/memory.h"
#include "runtime/ports.h"
#include "tests/support/testkit.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kDriverSeg = 0x15E5;
constexpr uint16_t kProbeSeg = 0x159E;
constexpr uint16_t kStatusOff = 0x10EE;  // the game's voice status word
constexpr uint16_t kVoiceSeg = 0x3000;
constexpr uint16_t kOtherVoiceSeg = 0x4000;
constexpr int kRate = 44100;
// 1000 samples at 1000000 / 90 = 11111 Hz last 3970 output frames.
constexpr int kClipFrames = 3970;

std::vector<int16_t> g_out;

void render(int frames) {
  // Output is interleaved stereo, two values per frame, cleared before each render.
  g_out.assign(2 * size_t(frames), 0);
  audio_render(g_out.data(), frames);
}

// One sound block at time constant A6h, codec 0, then the end block.
Bytes pcm_chain(size_t samples) {
  // The 24-bit block length counts the time-constant and codec bytes as well as the samples: 1000
  // samples give 1002, stored as EAh 03h 00h.
  uint32_t len = uint32_t(samples + 2);
  Bytes b{1, uint8_t(len), uint8_t(len >> 8), uint8_t(len >> 16), 0xA6, 0x00};
  // Unsigned 8-bit samples start at 80h, the zero level, and rise by one per sample, wrapping
  // every 64; the pitch test reads the first two of them.
  for (size_t i = 0; i < samples; ++i) b.push_back(uint8_t(0x80 + (i & 0x3F)));
  // A block of type 0 ends the chain.
  b.push_back(0);
  return b;
}

uint16_t status_word() { return rd16(kKitDataSeg, kStatusOff); }

class CtVoice : public testing::Test {
 protected:
  void SetUp() override {
    kit_reset();
    port_out8(0x61, 0x00);  // speaker silent
    // All four volumes are set to 100, so one step of an 8-bit sample reaches the output as 128.
    for (auto set : {audio_set_master_volume, audio_set_music_volume, audio_set_sfx_volume, audio_set_voice_volume})
      set(100);
    ASSERT_EQ(audio_init(kRate, 0), 0);
    ctvoice_reset();
    ctvoice_register();
  }
  void TearDown() override { audio_shutdown(); }

  // Far-calls the driver as the game does and checks its RETF and carry.
  void driver(uint16_t fn, uint16_t es = 0, uint16_t di = 0) {
    g_cpu.bx = fn;
    g_cpu.es = es;
    g_cpu.di = di;
    g_cpu.cf = 1;
    kit_call(kDriverSeg, 0x0000);
    EXPECT_EQ(g_cpu.sp, kKitStackTop) << fn;
    EXPECT_EQ(g_cpu.cf, 0) << fn;
  }
  void give_status_address() { driver(5, kKitDataSeg, kStatusOff); }
  // The chain is copied to seg:0 and function 6 gets ES:DI pointing at it.
  void play(uint16_t seg, const Bytes &chain) {
    kit_poke(seg, 0, chain);
    driver(6, seg, 0);
  }
};

TEST_F(CtVoice, RegistersTheDriverAndTheProbes) {
  struct Entry {
    uint16_t seg, off;
    const char *name;
  } entries[] = {{kDriverSeg, 0x0000, "ctvoice_entry"},
                 {kProbeSeg, 0x01F4, "sb_detect"},
                 {kProbeSeg, 0x00E8, "sb_irq_probe"},
                 {kProbeSeg, 0x036C, "sb_dsp_reset"}};
  for (const Entry &e : entries) {
    // Flags start at 99 so the check for 0 shows that the lookup wrote them; each address is
    // relocated by g_load_seg.
    uint32_t flags = 99;
    const char *name = nullptr;
    EXPECT_NE(far_lookup_ex(uint16_t(g_load_seg + e.seg), e.off, &flags, &name), nullptr) << e.name;
    EXPECT_STREQ(name, e.name);
    EXPECT_EQ(flags, 0u);
  }
}

TEST_F(CtVoice, FunctionResults) {
  struct Case {
    uint16_t fn;
    uint16_t ax;
  } cases[] = {{0, 0x0202}, {1, 0}, {2, 0}, {3, 0}, {4, 0x1234}, {7, 1}, {10, 0}, {11, 0}};
  for (const Case &c : cases) {
    // AX is preset to 0x1234, so function 4 returning 0x1234 shows that it leaves AX alone.
    g_cpu.ax = 0x1234;
    driver(c.fn);
    EXPECT_EQ(g_cpu.ax, c.ax) << c.fn;
  }
}

TEST_F(CtVoice, UnknownFunctionIsReported) {
  for (uint16_t fn : {13, 0xFFFF}) {
    g_cpu.ax = 0x1234;
    // Function numbers 13 and FFFFh are both reported on stderr and return AX 1, with carry still
    // cleared.
    std::string err = kit_stderr_of([&] { driver(fn); });
    EXPECT_EQ(err, "ctvoice: unknown function " + std::to_string(fn) + "\n");
    EXPECT_EQ(g_cpu.ax, 1);
  }
}

TEST_F(CtVoice, StatusAddressClearsTheWord) {
  kit_poke(kKitDataSeg, kStatusOff, {0x55, 0x55});
  g_cpu.ax = 0x1234;
  give_status_address();
  EXPECT_EQ(status_word(), 0);
  EXPECT_EQ(g_cpu.ax, 0x1234);
}

// Rendering exactly the clip's frames is not enough to release the word; only the pump after one
// more frame sees the clip ended.
TEST_F(CtVoice, VoiceHoldsTheStatusUntilItHasPlayed) {
  give_status_address();
  play(kVoiceSeg, pcm_chain(1000));
  EXPECT_EQ(g_cpu.ax, 0);
  EXPECT_EQ(status_word(), 0xFFFF);
  EXPECT_EQ(audio_stats().voice_clips, 1u);
  render(kClipFrames);
  ctvoice_pump();
  EXPECT_EQ(status_word(), 0xFFFF);
  EXPECT_EQ(audio_stats().voice_frames, uint32_t(kClipFrames));
  EXPECT_EQ(g_out[2 * 3], 0);    // four frames per sample: still the first, 80h
  EXPECT_EQ(g_out[2 * 4], 128);  // the second, 81h
  render(1);
  ctvoice_pump();
  EXPECT_EQ(status_word(), 0);
}

TEST_F(CtVoice, DriverCallEndsAFinishedVoice) {
  give_status_address();
  // Ten samples last about 40 frames, so 100 frames finish the clip; without a pump the word stays
  // FFFFh until function 4 releases it.
  play(kVoiceSeg, pcm_chain(10));
  render(100);
  EXPECT_EQ(status_word(), 0xFFFF);
  driver(4);
  EXPECT_EQ(status_word(), 0);
}

TEST_F(CtVoice, SecondVoiceReplacesTheFirst) {
  give_status_address();
  play(kVoiceSeg, pcm_chain(1000));
  play(kOtherVoiceSeg, pcm_chain(2000));
  // After the 1000-sample clip's length plus one frame, the word stays held because the
  // 2000-sample clip replaced it. That clip lasts about 7938 frames, so the second render, ending
  // at 7941 frames, passes its end.
  render(kClipFrames + 1);
  ctvoice_pump();
  EXPECT_EQ(status_word(), 0xFFFF);
  render(kClipFrames);
  ctvoice_pump();
  EXPECT_EQ(status_word(), 0);
  EXPECT_EQ(audio_stats().voice_clips, 2u);
}

TEST_F(CtVoice, StopEndsTheVoiceAtOnce) {
  // Functions 8, 9 and 12 each clear the word at once, leave AX untouched and leave the next
  // rendered frame silent.
  for (uint16_t fn : {8, 9, 12}) {
    give_status_address();
    play(kVoiceSeg, pcm_chain(1000));
    render(100);
    g_cpu.ax = 0x1234;
    driver(fn);
    EXPECT_EQ(status_word(), 0) << fn;
    EXPECT_EQ(g_cpu.ax, 0x1234);
    render(1);
    EXPECT_EQ(audio_voice_busy(), 0) << fn;
    EXPECT_EQ(g_out[0], 0);
  }
}

TEST_F(CtVoice, StopWhileSilentWritesTheStatus) {
  give_status_address();
  // With no voice playing, function 8 still writes 0 over whatever the word held.
  kit_poke(kKitDataSeg, kStatusOff, {0x34, 0x12});
  driver(8);
  EXPECT_EQ(status_word(), 0);
}

// Silence at 11111 Hz in blocks of 65,536: `n` bytes, or n / 11111 s.
Bytes silence_chain(uint32_t n) {
  // The leading type-1 block holds only the time constant and codec bytes and no samples; silence
  // then follows in type-3 blocks.
  Bytes b{1, 2, 0, 0, 0xA6, 0x00};
  for (; n; n -= std::min(n, 65536u)) {
    // Each block's count is stored as one less, so a full block of 65536 fits in 16 bits. For n =
    // 66667 this gives one block with count 65535, then one with 1130.
    uint32_t count = std::min(n, 65536u) - 1;
    b.insert(b.end(), {3, 3, 0, 0, uint8_t(count), uint8_t(count >> 8), 0xA6});
  }
  b.push_back(0);
  return b;
}

// A clip past the bound on playing time is taken as one that yields no
// samples; only the first of a run is reported.
TEST_F(CtVoice, ChainWithoutAClipToPlayPostsNothing) {
  const std::string too_long = "ctvoice: a voice clip would play longer than 6 s: taken as damaged, not played\n";
  struct Case {
    const char *what;
    Bytes chain;
    std::string err;
  } cases[] = {
      {"no samples", {5, 2, 0, 0, 'x', 0, 0}, ""},
      {"6 s and one sample", silence_chain(66667), too_long},
      {"again", silence_chain(66667), ""},
      {"minutes", silence_chain(4000000), ""},
  };
  // In every case the chain yields no clip: AX is 0, no clip is counted, the voice is idle and the
  // preset word 1234h is left untouched.
  give_status_address();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    kit_poke(kKitDataSeg, kStatusOff, {0x34, 0x12});
    g_cpu.ax = 0x5678;
    std::string err = kit_stderr_of([&] { play(kVoiceSeg, c.chain); });
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(g_cpu.ax, 0);
    EXPECT_EQ(status_word(), 0x1234);
    EXPECT_EQ(audio_stats().voice_clips, 0u);
    EXPECT_EQ(audio_voice_busy(), 0);
  }
}

TEST_F(CtVoice, ClipOfExactlySixSecondsPlaysToItsEnd) {
  give_status_address();
  // 66666 samples at 1000000 / 90 Hz last about 5.99994 s, within the bound, while 66667 last
  // about 6.00003 s. At 44100 Hz the clip spans about 264597 frames, so it is still playing 100
  // frames before 6 s and has ended 100 frames after.
  std::string err = kit_stderr_of([&] { play(kVoiceSeg, silence_chain(66666)); });
  EXPECT_EQ(err, "");
  EXPECT_EQ(status_word(), 0xFFFF);
  EXPECT_EQ(audio_stats().voice_clips, 1u);
  render(kRate * 6 - 100);
  ctvoice_pump();
  EXPECT_EQ(status_word(), 0xFFFF);
  render(200);
  ctvoice_pump();
  EXPECT_EQ(status_word(), 0);
}

// What a headless run's sound dump holds: the speaker tone throughout, the
// voice on top of it while it plays, and the status word released after.
TEST_F(CtVoice, VoiceMixesOverTheSpeakerTone) {
  give_status_address();
  // PIT channel 2 gets divisor 0A97h, low byte first, and setting bits 0 and 1 of port 61h sends
  // it to the speaker, which the mixer renders as a square wave of ±2000.
  port_out8(0x43, 0xB6);
  port_out8(0x42, 0x97);  // 2711: 440 Hz
  port_out8(0x42, 0x0A);
  port_out8(0x61, 0x03);
  Bytes chain = pcm_chain(1000);
  // Every sample between the 6-byte header and the end block becomes C0h, 40h above zero, or 64 ×
  // 128 = 8192 in the output.
  std::fill(chain.begin() + 6, chain.end() - 1, uint8_t(0xC0));
  play(kVoiceSeg, chain);
  render(kClipFrames + 1000);
  ctvoice_pump();
  EXPECT_EQ(status_word(), 0);
  for (int i = 0; i < kClipFrames + 1000; ++i) {
    int voice = i < kClipFrames ? 64 * 128 : 0;
    int speaker = g_out[2 * i] - voice;
    ASSERT_TRUE(speaker == 2000 || speaker == -2000) << i;
    ASSERT_EQ(g_out[2 * i + 1], g_out[2 * i]) << i;
  }
}

TEST_F(CtVoice, Probes) {
  g_cpu.ax = 0;
  // Each probe is far-called directly at its registered offset rather than through the driver
  // entry.
  kit_call(kProbeSeg, 0x01F4);
  EXPECT_EQ(g_cpu.ax, 6);

  // The IRQ is a whole word, the mask a single byte.
  kit_poke(kKitDataSeg, 0x10EC, {0xFF, 0xFF});
  kit_poke(kKitDataSeg, 0x10F2, {0xFF, 0xFF});
  kit_call(kProbeSeg, 0x00E8);
  EXPECT_EQ(g_cpu.ax, 7);
  EXPECT_EQ(rd16(kKitDataSeg, 0x10F2), 7);
  EXPECT_EQ(rd8(kKitDataSeg, 0x10EC), 7);
  EXPECT_EQ(rd8(kKitDataSeg, 0x10ED), 0xFF);

  g_cpu.ax = 0x1234;
  g_cpu.cf = 1;
  kit_call(kProbeSeg, 0x036C);
  EXPECT_EQ(g_cpu.ax, 0);
  EXPECT_EQ(g_cpu.cf, 0);
  EXPECT_EQ(g_cpu.sp, kKitStackTop);
}

}  // namespace

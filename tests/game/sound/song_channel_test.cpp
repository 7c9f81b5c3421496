// Channel messages on the AdLib and the PC speaker, and the FM sequencer
// events: what reaches the FM driver and the speaker routines, and how far
// the read pointer moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/sound/opl_kit.h"
#include "tests/game/sound/song_kit.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

class SongChannelTest : public skit::SongTest {
 protected:
  void SetUp() override {
    skit::SongTest::SetUp();
    for (size_t i = 0; i < kSoundImageRows.count; ++i) {
      const ImageRow &row = kSoundImageRows.rows[i];
      kit_poke(guest_seg(row.seg), row.off, row.bytes);
    }
    calls.clear();
    record(0x1265, 0x0400, "on", 2);
    record(0x1265, 0x03A3, "bend", 2);
    record(0x0E0C, 0x0090, "tone", 1);
    record(0x0E0C, 0x014B, "quiet", 0);
    fm_volume->action = [this](CpuState *c) { log_call("volume", c, 2); };
    fm_off->action = [this](CpuState *c) { log_call("off", c, 1); };
  }

  void record(uint16_t seg, uint16_t off, const char *name, int nargs) {
    KitFake &f = kit_intercept(seg, off, nargs);
    f.action = [this, name, nargs](CpuState *c) { log_call(name, c, nargs); };
  }
  void log_call(const char *name, CpuState *c, int nargs) {
    std::string s = name;
    for (int i = 0; i < nargs; ++i) s += " " + std::to_string(farg16(c, i));
    calls.push_back(s);
  }

  // The message's data bytes stand at the current track's read pointer.
  void at_track(const Bytes &bytes) {
    put_at_track(bytes);
    calls.clear();
  }
  // One message; returns how far the read pointer moved.
  int message(uint16_t handler, uint8_t status, const Bytes &data) {
    Bytes track = data;
    track.insert(track.end(), {0x00, 0x00, 0x00});
    at_track(track);
    kit_call(0x030C, handler, {status});
    return sndv::track_ptr(0).get().off;
  }

  Strings calls;
};

constexpr uint16_t kFm = 0x0A02, kSpeaker = 0x0BD9;

TEST_F(SongChannelTest, FmChannelMessagesByKindAndChannel) {
  struct Case {
    uint8_t status;
    Bytes data;
    Strings calls;
    int moved;
  };
  const Case cases[] = {
      {0x80, {0x45, 0x00}, {"off 0"}, 2},
      {0x93, {0x3C, 0x40}, {"volume 3 64", "on 3 60"}, 2},
      // Data bytes of 80h and more are passed whole.
      {0x94, {0x85, 0xC8}, {"volume 4 200", "on 4 133"}, 2},
      {0x9A, {0x3C, 0x40}, {"volume 10 64", "on 10 60"}, 2},
      {0x9B, {0x3C, 0x40}, {}, 2},
      {0x90, {0x3C, 0x00}, {"off 0"}, 2},
      {0xA0, {0x3C, 0x20}, {"volume 0 32"}, 2},
      {0xA1, {0x3C, 0xA0}, {"volume 1 160"}, 2},
      {0xB0, {0x07, 0x64}, {}, 2},
      {0xC0, {0x05}, {}, 1},
      {0xD2, {0x50}, {"volume 2 80"}, 1},
      {0xD2, {0x90}, {"volume 2 144"}, 1},
      {0xE0, {0x00, 0x40}, {"bend 0 8192"}, 2},
      {0xE0, {0x80, 0x20}, {"bend 0 4224"}, 2},
      {0xE5, {0x7F, 0x7F}, {"bend 5 16383"}, 2},
      {0xE0, {0xFF, 0xFF}, {"bend 0 32767"}, 2},
      {0xEF, {0x7F, 0x7F}, {}, 2},
      {0xF1, {0x11, 0x22}, {}, 2},
      {0xFE, {0x11, 0x22}, {}, 2},
  };
  for (const Case &k : cases) {
    for (int v = 0; v < sndv::kFmVoices; ++v) sndv::fm_channel_velocity(v).set(0);
    EXPECT_EQ(message(kFm, k.status, k.data), k.moved) << std::hex << int(k.status);
    EXPECT_EQ(calls, k.calls) << std::hex << int(k.status);
  }
}

// The dispatch of a message that reaches a voice is a back-edge: an
// interrupt may come there, before the driver is called.
TEST_F(SongChannelTest, FmHandlerPollsBeforeTheDriverCallOnly) {
  const uint32_t handler = image_addr(kMusicCodeSeg, 0x0A02);
  kit_set_poll([&](CpuState *, uint32_t at) { calls.push_back(at == handler ? "poll" : "poll elsewhere"); });
  struct Case {
    uint8_t status;
    Bytes data;
    Strings calls;
  };
  const Case cases[] = {
      {0x8A, {0x45, 0x00}, {"poll", "off 10"}},
      {0x91, {0x3C, 0x40}, {"poll", "volume 1 64", "on 1 60"}},
      {0xA2, {0x3C, 0x20}, {"poll", "volume 2 32"}},
      {0xD3, {0x50}, {"poll", "volume 3 80"}},
      {0xE4, {0x00, 0x40}, {"poll", "bend 4 8192"}},
      {0xB0, {0x07, 0x64}, {}},
      {0xC0, {0x05}, {}},
      {0x9B, {0x3C, 0x40}, {}},
      {0xF1, {0x11, 0x22}, {}},
  };
  for (const Case &k : cases) {
    for (int v = 0; v < sndv::kFmVoices; ++v) sndv::fm_channel_velocity(v).set(0);
    rt_poll_countdown = 1;
    message(kFm, k.status, k.data);
    EXPECT_EQ(calls, k.calls) << std::hex << int(k.status);
  }
}

TEST_F(SongChannelTest, FmVelocitySetsTheVolumeOnlyWhenItChanges) {
  message(kFm, 0x90, {0x3C, 100});
  message(kFm, 0x90, {0x40, 100});
  EXPECT_EQ(calls, (Strings{"on 0 64"})) << "the second note only retunes";
  message(kFm, 0x80, {0x40, 0x00});
  message(kFm, 0x90, {0x40, 100});
  EXPECT_EQ(calls, (Strings{"on 0 64"})) << "a note off keeps the last velocity";
  message(kFm, 0x90, {0x40, 0});
  EXPECT_EQ(sndv::fm_channel_velocity(0).get(), 0);
  message(kFm, 0x90, {0x40, 64});
  EXPECT_EQ(calls, (Strings{"volume 0 64", "on 0 64"}));

  sndv::fm_channel_velocity(0).set(0x50);
  message(kFm, 0xD0, {0x50});
  EXPECT_TRUE(calls.empty());
  sndv::fm_pressure_volume.set(0);
  message(kFm, 0xD0, {0x30});
  message(kFm, 0xA0, {0x3C, 0x20});
  EXPECT_TRUE(calls.empty()) << "pressure sets no volume while the game says so";
  EXPECT_EQ(sndv::fm_channel_velocity(0).get(), 0x20);
}

TEST_F(SongChannelTest, SpeakerNotesAndBends) {
  struct Case {
    uint16_t range, bend;
    uint8_t note;
    uint16_t hz;
  };
  const Case cases[] = {
      {2, 0x2000, 60, 262},    {2, 0x2000, 69, 440}, {2, 0x2000, 72, 524},  {2, 0x2000, 48, 131},  {2, 0x2000, 12, 16},
      {2, 0x2000, 127, 12544}, {2, 0x0000, 60, 233}, {2, 0x1000, 60, 248},  {2, 0x3000, 60, 278},  {2, 0x3FFF, 60, 293},
      {2, 0x3FFF, 71, 553},    {0, 0x0000, 60, 262}, {12, 0x3FFF, 60, 262}, {12, 0x0000, 60, 262},
      // Note bytes of 80h and more: octave 9 and 15, kept to 16 bits; the
      // shift of octave 20 leaves nothing.
      {2, 0x2000, 128, 13280}, {2, 0x2000, 200, 63488}, {2, 0x2000, 255, 0},
  };
  for (const Case &k : cases) {
    sndv::fm_bend_range.set(k.range);
    sndv::fm_voice_bend[1].set(k.bend);
    EXPECT_EQ(message(kSpeaker, 0x91, {k.note, 0x40}), 2);
    EXPECT_EQ(calls, (Strings{"tone " + std::to_string(k.hz)}))
        << "range " << k.range << " bend " << k.bend << " note " << int(k.note);
  }
  // Every semitone of the octave from middle C, unbent.
  const uint16_t kOctaveHz[] = {262, 277, 294, 311, 330, 349, 370, 392, 415, 440, 466, 494};
  sndv::fm_voice_bend[1].set(0x2000);
  for (int s = 0; s < 12; ++s) {
    message(kSpeaker, 0x91, {static_cast<uint8_t>(60 + s), 0x40});
    EXPECT_EQ(calls, (Strings{"tone " + std::to_string(kOctaveHz[s])})) << "note " << 60 + s;
  }
  // Channel 8 takes its bend; channels 9 and 10 play unbent; notes below
  // 12 and velocity 0 are silent, a velocity of 80h is not.
  sndv::fm_bend_range.set(2);
  for (int v = 0; v < sndv::kFmMelodicVoices; ++v) sndv::fm_voice_bend[v].set(0x3000);
  message(kSpeaker, 0x98, {60, 0x40});
  EXPECT_EQ(calls, (Strings{"tone 278"}));
  message(kSpeaker, 0x99, {60, 0x40});
  EXPECT_EQ(calls, (Strings{"tone 262"}));
  message(kSpeaker, 0x9A, {60, 0x40});
  EXPECT_EQ(calls, (Strings{"tone 262"}));
  sndv::fm_voice_bend[1].set(0x2000);
  message(kSpeaker, 0x91, {60, 0x80});
  EXPECT_EQ(calls, (Strings{"tone 262"}));
  message(kSpeaker, 0x91, {11, 0x40});
  EXPECT_EQ(calls, (Strings{"tone 0"}));
  message(kSpeaker, 0x91, {60, 0});
  EXPECT_EQ(calls, (Strings{"quiet"}));
}

TEST_F(SongChannelTest, SpeakerChannelMessages) {
  struct Case {
    uint8_t status;
    Bytes data;
    Strings calls;
    int moved;
  };
  sndv::fm_bend_range.set(0);
  const Case cases[] = {
      {0x91, {0x3C, 0x40}, {"tone 262"}, 2},
      {0x81, {0x3C, 0x40}, {"quiet"}, 2},
      {0x8A, {0x45, 0x00}, {"quiet"}, 2},
      {0x9B, {0x3C, 0x40}, {}, 2},
      {0xC5, {0x10}, {}, 1},
      {0xD5, {0x20}, {}, 1},
      {0xB3, {0x07, 0x64}, {}, 2},
      {0xA3, {0x3C, 0x64}, {}, 2},
      {0xF1, {0x11, 0x22}, {}, 2},
      {0xF8, {0x11, 0x22}, {}, 2},
  };
  for (const Case &k : cases) {
    EXPECT_EQ(message(kSpeaker, k.status, k.data), k.moved) << std::hex << int(k.status);
    EXPECT_EQ(calls, k.calls) << std::hex << int(k.status);
  }
  // Bends are kept, not sent to the FM driver.
  struct Bend {
    uint8_t status;
    Bytes data;
    uint8_t rhythm;
    int channel;
    uint16_t kept;
  };
  const Bend bends[] = {
      {0xE1, {0x00, 0x60}, 0, 1, 0x3000}, {0xE1, {0x7F, 0x7F}, 0, 1, 0x3FFF}, {0xE8, {0x00, 0x50}, 0, 8, 0x2800},
      {0xE9, {0x00, 0x60}, 0, 9, 0},      {0xE7, {0x00, 0x60}, 1, 7, 0},      {0xE6, {0x00, 0x60}, 1, 6, 0x3000},
      {0xEF, {0x7F, 0x7F}, 0, 15, 0},     {0xE1, {0x00, 0x80}, 0, 1, 0x3FFF}, {0xE2, {0xFF, 0xFF}, 0, 2, 0x3FFF},
      {0xE1, {0xFF, 0x21}, 0, 1, 0x117F},  // 21h x 128 + FFh: the first byte is added whole
  };
  for (const Bend &b : bends) {
    for (int v = 0; v < sndv::kFmMelodicVoices; ++v) sndv::fm_voice_bend[v].set(0);
    sndv::fm_rhythm_mode.set(b.rhythm);
    EXPECT_EQ(message(kSpeaker, b.status, b.data), 2);
    EXPECT_TRUE(calls.empty());
    for (int v = 0; v < sndv::kFmMelodicVoices; ++v)
      EXPECT_EQ(sndv::fm_voice_bend[v].get(), v == b.channel ? b.kept : 0)
          << std::hex << int(b.status) << " voice " << v;
  }
}

// ---- FM sequencer events, on the real driver ----

class FmSequencerEventTest : public testing::Test {
 protected:
  void SetUp() override {
    oplkit::reset();
    far_register(0x030C, 0x0CBE, f_030C_0CBE, "fm sequencer event");
    oplkit::set_up();
  }
  void event(uint16_t code, const Bytes &payload) {
    kit_poke(kSeg, 0, payload);
    kit_call(0x030C, 0x0CBE, {code, 0x0000, kSeg});
  }
  static constexpr uint16_t kSeg = 0x3000;
};

TEST_F(FmSequencerEventTest, ATimbreEventLoadsTheVoiceAsTheTimbreRoutineDoes) {
  // Voice 2, then 13 values for its modulator (slot 2), 13 for its carrier
  // (slot 5), and the two waveforms; values of 80h and more among them.
  Bytes payload = {2};
  for (int i = 0; i < 26; ++i) payload.push_back(static_cast<uint8_t>(i < 13 ? 0x81 + i : i - 12));
  payload.push_back(0x06);  // modulator waveform 2
  payload.push_back(0x81);  // carrier waveform 1
  // The values are widened on the stack; what lay there before must not show.
  for (uint16_t off = 0x100; off > 0; --off) wr8(g_cpu.ss, static_cast<uint16_t>(g_cpu.sp - off), 0);
  event(1, payload);
  oplkit::Writes by_event = oplkit::take();
  auto record = [](int slot) {
    return kit_peek(sndv::fm_slot_params.row(slot).seg(), sndv::fm_slot_params.row(slot).off, sndv::kFmSlotParamBytes);
  };
  EXPECT_EQ(record(2), (Bytes{0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 2}));
  EXPECT_EQ(record(5), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 1}));
  // The same 28 values as words, straight to the timbre routine.
  oplkit::reset();
  oplkit::set_up();
  for (int i = 0; i < 28; ++i) wr16(kSeg, static_cast<uint16_t>(0x100 + 2 * i), payload[1 + i]);
  EXPECT_EQ(oplkit::call(0x022C, {2, 0x100, kSeg}), by_event);
}

TEST_F(FmSequencerEventTest, RhythmAndRangeEventsAndUnknownCodes) {
  event(2, {1});
  EXPECT_EQ(sndv::fm_rhythm_mode.get(), 1);
  event(2, {0x80});  // the mode byte as it stands
  EXPECT_EQ(sndv::fm_rhythm_mode.get(), 0x80);
  event(2, {0});
  EXPECT_EQ(sndv::fm_rhythm_mode.get(), 0);
  const uint16_t ranges[][2] = {{0, 1}, {13, 12}, {2, 2}};
  for (const auto &r : ranges) {
    event(3, {static_cast<uint8_t>(r[0])});
    EXPECT_EQ(sndv::fm_bend_range.get(), r[1]);
  }
  oplkit::take();
  // The code is compared as a word: a high byte makes any code unknown.
  event(4, {5});
  event(0x0100, {1});
  event(0x0103, {5});
  event(0x0102, {1});
  event(0x0101, {2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  EXPECT_TRUE(oplkit::take().empty());
  EXPECT_EQ(sndv::fm_bend_range.get(), 2);
  EXPECT_EQ(sndv::fm_rhythm_mode.get(), 0);
}

}  // namespace

/*
 * Drives the FM voice routines through oplkit::call and checks the register writes each returns,
 * along with the per-voice state they keep: the stored note, the key-on bit, the kept B0h value,
 * the volume, the bend and the rhythm-mode drum bits. The OplVoices fixture resets the kit and
 * runs its set-up before each test, and rhythm_on switches rhythm mode, after which voices 6 to 10
 * key through bits of BDh. OplVoicesBeforeSetUp leaves the set-up out, to show which routines keep
 * off the ports until it has run.
 */
#include <gtest/gtest.h>

#include "tests/game/sound/opl_kit.h"

namespace {

using oplkit::RegWrite;
using oplkit::Writes;
using namespace sndv;

// Entry offsets handed to oplkit::call; each test reads the writes that call returns.
constexpr uint16_t kNoteOn = 0x0400, kNoteOff = 0x04DF, kVolume = 0x02FF, kBend = 0x03A3;

class OplVoices : public testing::Test {
 protected:
  void SetUp() override {
    oplkit::reset();
    // Unlike the slot tests, the set-up's result is not checked here.
    oplkit::set_up();
  }

  // Entry 00EEh takes 1 to switch rhythm mode on and 0 to switch it off.
  static void rhythm_on() { oplkit::call(0x00EE, {1}); }
};

TEST_F(OplVoices, MelodicNoteOnAndOff) {
  // Note 60 is stored as 48. B0h holds the key-on bit 20h, and that bit is also kept on its own in
  // fm_voice_keyon.
  EXPECT_EQ(oplkit::call(kNoteOn, {2, 60}), (Writes{{0xA2, 0xB2}, {0xB2, 0x2E}}));
  EXPECT_EQ(fm_voice_note[2].get(), 48);
  EXPECT_EQ(fm_voice_keyon[2].get(), 0x20);
  EXPECT_EQ(fm_voice_b0[2].get(), 0x2E);
  // Note-off rewrites only B0h, as 2Eh with 20h cleared, which gives 0Eh. The stored note is left
  // as it was.
  EXPECT_EQ(oplkit::call(kNoteOff, {2}), (Writes{{0xB2, 0x0E}}));
  EXPECT_EQ(fm_voice_keyon[2].get(), 0);
  EXPECT_EQ(fm_voice_b0[2].get(), 0x0E);
  EXPECT_EQ(fm_voice_note[2].get(), 48);
  // Only the key-on bit goes, whatever else the kept value holds.
  fm_voice_b0[2].set(0xFF);
  // FFh with 20h cleared is DFh.
  EXPECT_EQ(oplkit::call(kNoteOff, {2}), (Writes{{0xB2, 0xDF}}));
  EXPECT_EQ(fm_voice_b0[2].get(), 0xDF);
}

TEST_F(OplVoices, MelodicVoicesAtTheEdgesOfEachMode) {
  struct Case {
    uint16_t rhythm, voice;
  };
  // These are the first and last melodic voice in each mode. In rhythm mode voice 5 is the last,
  // since voice 6 keys the bass drum.
  for (Case k : {Case{0, 0}, Case{0, 8}, Case{1, 0}, Case{1, 5}}) {
    SCOPED_TRACE(testing::Message() << "rhythm " << k.rhythm << " voice " << k.voice);
    oplkit::call(0x00EE, {k.rhythm});
    uint16_t a0 = uint16_t(0xA0 + k.voice), b0 = uint16_t(0xB0 + k.voice);
    EXPECT_EQ(oplkit::call(kNoteOn, {k.voice, 60}), (Writes{{a0, 0xB2}, {b0, 0x2E}}));
    EXPECT_EQ(oplkit::call(kNoteOff, {k.voice}), (Writes{{b0, 0x0E}}));
    // Melodic notes never touch the drum bits.
    EXPECT_EQ(fm_drum_bits.get(), 0);
  }
}

// The note is a word less 12, negative ones kept at 0; a data byte above
// 7Fh still counts from 12 up.
TEST_F(OplVoices, NoteOnStoresTheNoteLessTwelve) {
  const struct {
    uint16_t note;
    uint8_t stored;
  } cases[] = {{0, 0}, {5, 0}, {11, 0}, {12, 0}, {0xFFF0, 0}, {13, 1}, {140, 128}, {255, 243}};
  for (const auto &k : cases) {
    oplkit::call(kNoteOn, {0, k.note});
    EXPECT_EQ(fm_voice_note[0].get(), k.stored) << k.note;
  }
}

TEST_F(OplVoices, MelodicModeHasNoVoicesNineAndTen) {
  // Voice numbers are words: a high byte is no voice either.
  for (uint16_t v : {9, 10, 11, 0x0101, 0x0106}) {
    SCOPED_TRACE(v);
    EXPECT_TRUE(oplkit::call(kNoteOn, {v, 60}).empty());
    EXPECT_TRUE(oplkit::call(kNoteOff, {v}).empty());
    EXPECT_TRUE(oplkit::call(kVolume, {v, 10}).empty());
    EXPECT_TRUE(oplkit::call(kBend, {v, 0x3000}).empty());
  }
  // The rejected calls left the drum bits and the volumes of voices 9 and 10 as the set-up made
  // them.
  EXPECT_EQ(fm_drum_bits.get(), 0);
  EXPECT_EQ(fm_voice_volume[9].get(), 127);
  EXPECT_EQ(fm_voice_volume[10].get(), 127);
}

TEST_F(OplVoices, RhythmDrumsSetOnlyTheirBits) {
  rhythm_on();
  struct DrumCase {
    uint16_t voice;
    uint8_t bit;
  };
  for (DrumCase d : {DrumCase{7, 0x08}, DrumCase{9, 0x02}, DrumCase{10, 0x01}}) {
    SCOPED_TRACE(d.voice);
    fm_drum_bits.set(0);
    // 20h, the rhythm-mode bit, goes out with every BDh write.
    EXPECT_EQ(oplkit::call(kNoteOn, {d.voice, 50}), (Writes{{0xBD, uint8_t(0x20 | d.bit)}}));
    // These drums take no pitch. Voice 7 keeps the note 31 that rhythm mode tuned it to, whatever
    // note is played.
    EXPECT_EQ(fm_voice_note[7].get(), 31);
    EXPECT_EQ(oplkit::call(kNoteOff, {d.voice}), (Writes{{0xBD, 0x20}}));
  }
}

TEST_F(OplVoices, BassDrumTakesAPitch) {
  rhythm_on();
  Writes w = oplkit::call(kNoteOn, {6, 36});
  // B6h is 06h with no 20h, because the bass drum keys by its bit 10h in BDh.
  EXPECT_EQ(w, (Writes{{0xA6, 0xB2}, {0xB6, 0x06}, {0xBD, 0x30}}));  // no key-on bit
  EXPECT_EQ(fm_voice_note[6].get(), 24);
  EXPECT_EQ(fm_drum_bits.get(), 0x10);
}

TEST_F(OplVoices, TomTomRetunesBothDrumChannelsOnlyForANewNote) {
  rhythm_on();
  Writes w = oplkit::call(kNoteOn, {8, 36});  // the note rhythm mode tuned it to
  EXPECT_EQ(w, (Writes{{0xBD, 0x24}}));
  // A new tom note, 48, is stored as 36. Voice 7 is then retuned to 43, that is 36 plus 7.
  w = oplkit::call(kNoteOn, {8, 48});
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[0], (RegWrite{0xA8, 0xB2}));
  EXPECT_EQ(w[1], (RegWrite{0xB8, 0x0A}));
  EXPECT_EQ(w[2].reg, 0xA7);
  EXPECT_EQ(w[3].reg, 0xB7);
  EXPECT_EQ(w[4], (RegWrite{0xBD, 0x24}));
  EXPECT_EQ(fm_voice_note[8].get(), 36);
  EXPECT_EQ(fm_voice_note[7].get(), 43);
}

TEST_F(OplVoices, RhythmNoteOffClearsOnlyItsBit) {
  rhythm_on();
  for (uint16_t v = 6; v <= 10; ++v) oplkit::call(kNoteOn, {v, 36});
  EXPECT_EQ(fm_drum_bits.get(), 0x1F);
  // With all five drums on, BDh is 3Fh. Clearing the tom's bit 04h gives 3Bh, and clearing the
  // bass drum's 10h afterwards gives 2Bh.
  EXPECT_EQ(oplkit::call(kNoteOff, {8}), (Writes{{0xBD, 0x3B}}));
  EXPECT_EQ(oplkit::call(kNoteOff, {8}), (Writes{{0xBD, 0x3B}}));  // already off stays off
  EXPECT_EQ(oplkit::call(kNoteOff, {6}), (Writes{{0xBD, 0x2B}}));
  EXPECT_TRUE(oplkit::call(kNoteOff, {11}).empty());
  EXPECT_TRUE(oplkit::call(kNoteOn, {11, 36}).empty());
}

TEST_F(OplVoices, VolumeClampsAndRewritesTheVoicesLevels) {
  // Voice 1's modulator, at 41h, stays at 4Fh whatever the volume, because only the carrier at 44h
  // follows it. 200 is clamped to 127, the loudest, which is written as 00h.
  EXPECT_EQ(oplkit::call(kVolume, {1, 200}), (Writes{{0x41, 0x4F}, {0x44, 0x00}}));
  EXPECT_EQ(fm_voice_volume[1].get(), 127);
  EXPECT_EQ(oplkit::call(kVolume, {1, 0}), (Writes{{0x41, 0x4F}, {0x44, 0x3F}}));
  // 8000h is read as unsigned, so it is clamped down to 127 and not treated as negative.
  EXPECT_EQ(oplkit::call(kVolume, {1, 0x8000}), (Writes{{0x41, 0x4F}, {0x44, 0x00}}));  // unsigned
  EXPECT_EQ(fm_voice_volume[1].get(), 127);
  for (uint16_t volume : {128, 0x17F}) {
    oplkit::call(kVolume, {1, 0});
    oplkit::call(kVolume, {1, volume});
    EXPECT_EQ(fm_voice_volume[1].get(), 127) << volume;
  }
  // Voice 7 is channel 7's two slots until rhythm mode makes it the snare.
  EXPECT_EQ(oplkit::call(kVolume, {7, 0}), (Writes{{0x51, 0x4F}, {0x54, 0x3F}}));
  rhythm_on();
  // Voice 10 has one slot, and in rhythm mode voice 7 keeps only its carrier at 54h.
  EXPECT_EQ(oplkit::call(kVolume, {10, 64}), (Writes{{0x51, 0x1F}}));
  EXPECT_EQ(oplkit::call(kVolume, {7, 0}), (Writes{{0x54, 0x3F}}));
}

TEST_F(OplVoices, BendClampsAndRetunesAcceptedVoices) {
  fm_bend_range.set(2);
  oplkit::call(kNoteOn, {0, 60});
  // Every bend past 3FFFh is clamped to 3FFFh. Voice 0, keyed at note 60, keeps its key-on bit in
  // B0h.
  for (uint16_t bend : {0x4000, 0x8000, 0xFFFF}) {
    SCOPED_TRACE(bend);
    fm_voice_bend[0].set(0x1000);
    EXPECT_EQ(oplkit::call(kBend, {0, bend}), (Writes{{0xA0, 0x06}, {0xB0, 0x2F}}));
    EXPECT_EQ(fm_voice_bend[0].get(), 0x3FFF);
  }
  fm_voice_bend[8].set(0x1000);
  // The last melodic voice, at note 0 unkeyed: 774 halved to 387 at block 0.
  EXPECT_EQ(oplkit::call(kBend, {8, 0x3FFF}), (Writes{{0xA8, 0x83}, {0xB8, 0x01}}));
  EXPECT_EQ(fm_voice_bend[8].get(), 0x3FFF);
  rhythm_on();
  // Only the bass drum takes a bend in rhythm mode.
  EXPECT_EQ(oplkit::call(kBend, {6, 0x2000}).size(), 2u);
  for (uint16_t v : {7, 8}) {
    EXPECT_TRUE(oplkit::call(kBend, {v, 0x1000}).empty());
    // Voice 8 held 3FFFh before rhythm mode. It now reads 2000h, so switching modes reset it, and
    // the refused bend of 1000h was not stored.
    EXPECT_EQ(fm_voice_bend[v].get(), 0x2000);
  }
}

TEST_F(OplVoices, NoteOffThenBendOrVolumeStaysSilent) {
  oplkit::call(kNoteOn, {4, 60});
  oplkit::call(kNoteOff, {4});
  Writes w = oplkit::call(kBend, {4, 0x3000});
  ASSERT_EQ(w.size(), 2u);
  // The bend retunes voice 4 but puts no key-on bit back.
  EXPECT_EQ(w[1].value & 0x20, 0);
  EXPECT_EQ(fm_voice_b0[4].get() & 0x20, 0);
}

class OplVoicesBeforeSetUp : public testing::Test {
 protected:
  // No oplkit::set_up here, so the FM device is never prepared.
  void SetUp() override { oplkit::reset(); }
};

TEST_F(OplVoicesBeforeSetUp, VolumeTimbreAndBendReachNoPort) {
  for (uint16_t v : {0, 6, 10}) {
    oplkit::call(kVolume, {v, 100});
    EXPECT_TRUE(oplkit::accesses().empty());
    oplkit::call(0x022C, {v, 0, 0x3000});
    EXPECT_TRUE(oplkit::accesses().empty());
    // The timbre call at 022Ch also reaches no port, and the volume is not stored either.
    EXPECT_EQ(fm_voice_volume[v].get(), 0);
  }
  // The speaker device keeps bends for its own notes.
  oplkit::call(kBend, {0, 0x5000});
  EXPECT_EQ(fm_voice_bend[0].get(), 0x3FFF);
  EXPECT_TRUE(oplkit::accesses().empty());
  // take() shows that no register writes were queued either.
  EXPECT_TRUE(oplkit::take().empty());
}

}  // namespace

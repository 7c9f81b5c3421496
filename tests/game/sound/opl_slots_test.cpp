#include <gtest/gtest.h>

#include <vector>

#include "tests/game/sound/opl_kit.h"

namespace {

using oplkit::RegWrite;
using oplkit::Writes;
using namespace sndv;

constexpr uint16_t kTimbreSeg = 0x3000;

class OplSlots : public testing::Test {
 protected:
  void SetUp() override {
    oplkit::reset();
    EXPECT_EQ(oplkit::set_up(), 1);
  }

  static void set_fields(uint16_t slot, uint8_t tl, uint8_t ksl, uint8_t fm) {
    fm_slot_field(slot, kTotalLevel).set(tl);
    fm_slot_field(slot, kKeyScaleLevel).set(ksl);
    fm_slot_field(slot, kFrequencyModulation).set(fm);
  }

  // A 28-word timbre in guest memory.
  static void put_timbre(const std::vector<uint16_t> &words) {
    for (size_t i = 0; i < words.size(); ++i) wr16(kTimbreSeg, static_cast<uint16_t>(2 * i), words[i]);
  }

  static std::vector<uint8_t> record(int slot) {
    return kit_peek(fm_slot_params.row(slot).seg(), fm_slot_params.row(slot).off, kFmSlotParamBytes);
  }
};

struct LevelCase {
  uint16_t slot;
  uint8_t rhythm, tl, ksl, fm, volume;
  uint8_t want;
};

TEST_F(OplSlots, OutputLevelScalesTheHeardOperators) {
  const LevelCase cases[] = {
      {3, 0, 0, 0, 0, 127, 0x00},  {3, 0, 0, 0, 0, 64, 0x1F},   {3, 0, 0, 0, 0, 0, 0x3F},
      {3, 0, 20, 2, 0, 100, 0x9D},  // the carrier at volume 100
      {3, 0, 0, 0, 1, 64, 0x1F},    // a carrier is heard whatever its FM field
      {0, 0, 15, 1, 1, 0, 0x4F},   {0, 0, 15, 1, 1, 64, 0x4F},  {0, 0, 15, 1, 1, 127, 0x4F},
      {0, 0, 0, 0, 0, 64, 0x1F},    // an additive pair's modulator is heard
      {0, 0, 0x7F, 5, 0, 127, 0x7F},  // level masked, scaling's high bit dropped
      {0, 0, 15, 1, 0x80, 0, 0x4F},   // any non-zero FM field only modulates
      {14, 1, 0, 0, 1, 0, 0x3F},   // tom-tom: voice 8's volume whatever its connection
      {13, 1, 0, 0, 1, 64, 0x1F},  // hi-hat: voice 10
      {12, 1, 11, 0, 1, 0, 0x0B},  // bass drum's modulator only modulates
      {14, 0, 0, 0, 1, 0, 0x00},   // melodic: channel 8's modulator
  };
  for (const LevelCase &k : cases) {
    SCOPED_TRACE(testing::Message() << "slot " << k.slot << " volume " << int(k.volume));
    fm_rhythm_mode.set(k.rhythm);
    set_fields(k.slot, k.tl, k.ksl, k.fm);
    uint8_t voice = (k.rhythm ? fm_slot_voice_rhythm : fm_slot_voice)[k.slot].get();
    fm_voice_volume[voice].set(k.volume);
    Writes w = oplkit::call(0x0852, {k.slot});
    EXPECT_EQ(w, (Writes{{uint16_t(0x40 + fm_slot_offset[k.slot].get()), k.want}}));
  }
}

TEST_F(OplSlots, FullWriteOrderModulatorThenCarrier) {
  Writes mod = oplkit::call(0x07FD, {7});
  std::vector<uint16_t> regs;
  for (const RegWrite &w : mod) regs.push_back(w.reg);
  EXPECT_EQ(regs, (std::vector<uint16_t>{0xBD, 0x08, 0x49, 0xC4, 0x69, 0x89, 0x29, 0xE9}));
  Writes car = oplkit::call(0x07FD, {10});
  regs.clear();
  for (const RegWrite &w : car) regs.push_back(w.reg);
  EXPECT_EQ(regs, (std::vector<uint16_t>{0xBD, 0x08, 0x4C, 0x6C, 0x8C, 0x2C, 0xEC}));
}

TEST_F(OplSlots, TimbreFillsBothSlotsOfAMelodicVoice) {
  std::vector<uint16_t> t(28, 0);
  // Slot A: multiplier from 0105h, feedback 9, FM on by a field of 80h,
  // tremolo without vibrato, a decay and a release wider than their nibbles.
  // The switches are on by any non-zero value.
  t[0] = 2, t[1] = 0x0105, t[2] = 9, t[3] = 0x0C, t[4] = 0x3, t[5] = 2, t[6] = 0x1A, t[7] = 0x42, t[8] = 10;
  t[9] = 0x80, t[10] = 0, t[11] = 0, t[12] = 0x80;
  // Slot B: the carrier, vibrato without tremolo, a multiplier past 15, and
  // an FM field unlike the default carrier's.
  t[13] = 0, t[14] = 0x13, t[17] = 4, t[21] = 30, t[23] = 4, t[24] = 0x10, t[25] = 1;
  t[26] = 7, t[27] = 2;
  put_timbre(t);
  Writes w = oplkit::call(0x022C, {4, 0x0000, kTimbreSeg});
  EXPECT_EQ(record(7), (std::vector<uint8_t>{2, 5, 9, 0x0C, 3, 2, 0x1A, 0x42, 10, 0x80, 0, 0, 0x80, 3}));
  EXPECT_EQ(record(10), (std::vector<uint8_t>{0, 0x13, 0, 0, 4, 0, 0, 0, 30, 0, 4, 0x10, 1, 2}));
  EXPECT_EQ(w, (Writes{{0xBD, 0x00}, {0x08, 0x00}, {0x49, 0x80 | 10}, {0xC4, 0x12}, {0x69, 0xCA}, {0x89, 0x32},
                       {0x29, 0x80 | 0x20 | 5}, {0xE9, 3},
                       {0xBD, 0x00}, {0x08, 0x00}, {0x4C, 30}, {0x6C, 0x00}, {0x8C, 0x40}, {0x2C, 0x40 | 0x10 | 3},
                       {0xEC, 2}}));
}

TEST_F(OplSlots, TimbreRefusedForVoicesBeyondTheCount) {
  put_timbre(std::vector<uint16_t>(28, 3));
  EXPECT_TRUE(oplkit::call(0x022C, {9, 0, kTimbreSeg}).empty());
  oplkit::call(0x00EE, {1});
  EXPECT_TRUE(oplkit::call(0x022C, {11, 0, kTimbreSeg}).empty());
  EXPECT_TRUE(oplkit::call(0x022C, {0xFFFF, 0, kTimbreSeg}).empty());
  EXPECT_TRUE(oplkit::call(0x022C, {0x0102, 0, kTimbreSeg}).empty());
  EXPECT_EQ(record(17)[kAttack], 15);  // still the cymbal's
}

TEST_F(OplSlots, SnareTimbreInRhythmModeTakesTheFirstHalfOnly) {
  oplkit::call(0x00EE, {1});
  std::vector<uint16_t> t(28, 0);
  for (int i = 0; i < 13; ++i) t[i] = 1;
  for (int i = 13; i < 26; ++i) t[i] = 9;
  t[26] = 2, t[27] = 3;
  put_timbre(t);
  std::vector<uint8_t> hi_hat = record(13);
  Writes w = oplkit::call(0x022C, {7, 0, kTimbreSeg});
  EXPECT_EQ(w.size(), 7u);  // one carrier slot
  EXPECT_EQ(record(16), (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}));
  EXPECT_EQ(record(13), hi_hat);
}

TEST_F(OplSlots, WaveformsWaitForWaveSelect) {
  fm_slot_field(5, kWaveSelect).set(7);
  oplkit::call(0x016B, {0});
  EXPECT_EQ(oplkit::call(0x0BCD, {5}), (Writes{{0xE5, 0x00}}));
  oplkit::call(0x016B, {1});
  EXPECT_EQ(oplkit::call(0x0BCD, {5}), (Writes{{0xE5, 0x03}}));
}

TEST_F(OplSlots, SingleParameterStoresAndRewritesItsRegister) {
  Writes w = oplkit::call(0x065A, {3, kTotalLevel, 0x1A0});
  EXPECT_EQ(fm_slot_field(3, kTotalLevel).get(), 0xA0);
  EXPECT_EQ(w, (Writes{{0x43, 0x20}}));
  w = oplkit::call(0x065A, {0, kFeedback, 4});
  EXPECT_EQ(w, (Writes{{0xC0, 0x08}}));
  w = oplkit::call(0x065A, {0, kFrequencyModulation, 2});  // any non-zero value is FM
  EXPECT_EQ(w, (Writes{{0xC0, 0x08}}));
  EXPECT_TRUE(oplkit::call(0x065A, {3, kFeedback, 4}).empty());  // carriers have no C0h
  w = oplkit::call(0x065A, {3, kWaveSelect, 6});  // the record's last field, kept whole
  EXPECT_EQ(fm_slot_field(3, kWaveSelect).get(), 6);
  EXPECT_EQ(w, (Writes{{0xE3, 0x02}}));
}

TEST_F(OplSlots, SingleParameterBeyondTheRecordIsIgnored) {
  std::vector<uint8_t> next = record(4);
  for (uint16_t index : {14, 17, 0x100}) {
    EXPECT_TRUE(oplkit::call(0x065A, {3, index, 0x55}).empty());
    EXPECT_EQ(record(4), next);
  }
  // Slot 17 is the last record: past it lies the voices' notes.
  std::vector<uint8_t> notes = kit_peek(fm_voice_note[0].loc.seg(), fm_voice_note[0].loc.off, 9);
  oplkit::call(0x065A, {17, 20, 0x55});
  EXPECT_EQ(kit_peek(fm_voice_note[0].loc.seg(), fm_voice_note[0].loc.off, 9), notes);
}

TEST_F(OplSlots, EachParameterIndexRewritesItsRegister) {
  const uint16_t want[] = {0x40, 0x20, 0xC0, 0x60, 0x80, 0x20, 0x60, 0x80, 0x40,
                           0x20, 0x20, 0x20, 0xC0, 0xE0, 0xBD, 0xBD, 0x08, 0xBD};
  for (uint16_t index = 0; index < 18; ++index) {
    SCOPED_TRACE(index);
    Writes w = oplkit::call(0x0752, {0, index});
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].reg, want[index]);
  }
  EXPECT_TRUE(oplkit::call(0x0752, {0, 18}).empty());
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/game/sound/opl_kit.h"

namespace {

using oplkit::RegWrite;
using oplkit::Writes;
using namespace sndv;

class OplPitch : public testing::Test {
 protected:
  void SetUp() override {
    oplkit::reset();
    fm_port.set(oplkit::kPort);
  }

  // A0h and B0h of `voice` for a note, bend and range.
  Writes pitch(uint16_t voice, uint16_t note, uint16_t bend, uint16_t range, uint16_t key_on = 0x20) {
    fm_bend_range.set(range);
    return oplkit::call(0x000E, {voice, note, bend, key_on}, 0x1258);
  }
};

TEST_F(OplPitch, EveryFnumEntryIsTheChipsFnumOfItsPitch) {
  for (int row = 0; row < 12; ++row) {
    for (int col = 0; col < 16; ++col) {
      double f = 261.63 * std::pow(2.0, (row + col / 16.0) / 12.0) * 131072.0 / 49716.0;
      long want = std::lround(f);
      if (want >= 1024) want = std::lround(f / 2) - 1024;
      EXPECT_EQ(static_cast<int16_t>(fm_fnum_table[row * 16 + col].get()), want) << row << "," << col;
    }
  }
  for (int n = 0; n < 96; ++n) {
    EXPECT_EQ(fm_note_octave[n].get(), n / 12);
    EXPECT_EQ(fm_note_semitone[n].get(), n % 12);
  }
}

struct PitchCase {
  uint16_t note, bend, range;
  uint8_t a0, b0;
};

TEST_F(OplPitch, WorkedNotesAndClamps) {
  const PitchCase cases[] = {
      {48, 0x2000, 5, 0xB2, 0x2E},   // MIDI 60: 690 at block 3
      {57, 0x2000, 1, 0x44, 0x32},   // MIDI 69: -444 in its own octave, block 4
      {48, 0x3FFF, 2, 0x06, 0x2F},   // up 255/256 of two semitones: 774
      {48, 0x0000, 2, 0x67, 0x2E},   // down two semitones: -409 at block 3
      {0, 0x2000, 3, 0x59, 0x21},    // octave 0: 690 halved at block 0
      {12, 0x2000, 1, 0xB2, 0x22},   // octave 1: 690 at block 0, not halved
      {18, 0x2000, 1, 0xCF, 0x23},   // 975 at block 0, the last positive entry
      {19, 0x2000, 1, 0x05, 0x26},   // -507 in its own octave, block 1
      {11, 0x2000, 1, 0x8B, 0x22},   // -373 in octave 0 is block 0 already
      {48, 0x2001, 12, 0xB2, 0x2E},  // 2001h-201Fh bend nothing
      {48, 0x201F, 12, 0xB2, 0x2E},
      {48, 0x1FFF, 8, 0xB2, 0x2E},   // -1/256 of 8 rounds back to the note
      {48, 0x1FFF, 9, 0xAF, 0x2E},   // one sixteenth below: -337 at block 3
      {96, 0x2000, 1, 0xAF, 0x3E},   // the top: -337 at block 7
      {115, 0x2000, 1, 0xAF, 0x3E},
      {95, 0x3FFF, 12, 0xAF, 0x3E},
      {95, 0x3C00, 1, 0xAD, 0x3E},   // 14/16 above: one below the top, -339
      {0, 0x0000, 12, 0x59, 0x21},   // below the bottom holds at 345, block 0
      {0, 0x1EC0, 1, 0x59, 0x21},    // -10/256 rounds to q = -1, held at 0 too
  };
  for (const PitchCase &k : cases) {
    SCOPED_TRACE(testing::Message() << k.note << " " << std::hex << k.bend << " " << std::dec << k.range);
    Writes w = pitch(3, k.note, k.bend, k.range);
    EXPECT_EQ(w, (Writes{{0xA3, k.a0}, {0xB3, k.b0}}));
    EXPECT_EQ(g_cpu.ax, k.b0);
  }
}

TEST_F(OplPitch, KeyOnBitAndVoiceOffsetGoIntoB0) {
  Writes w = pitch(8, 57, 0x2000, 1, 0);
  EXPECT_EQ(w, (Writes{{0xA8, 0x44}, {0xB8, 0x12}}));
  EXPECT_EQ(g_cpu.ax, 0x12);
}

// The chip's frequency of every written pair lies within the rounding of
// its F-number from the pitch the arithmetic on words asks for.
TEST_F(OplPitch, WrittenFnumsAndBlocksStayInTheChipsRange) {
  for (uint16_t note = 0; note < 100; ++note) {
    for (uint16_t bend : {0x0000, 0x1000, 0x2000, 0x2FFF, 0x3FFF}) {
      SCOPED_TRACE(testing::Message() << note << " " << std::hex << bend);
      Writes w = pitch(0, note, bend, 12);
      ASSERT_EQ(w.size(), 2u);
      int fnum = w[0].value | ((w[1].value & 3) << 8);
      int block = (w[1].value >> 2) & 7;
      EXPECT_EQ(w[1].value & 0xE0, 0x20);
      EXPECT_TRUE((fnum >= 690 && fnum <= 1022) || (fnum >= 513 && fnum <= 687) ||
                  (block == 0 && fnum >= 345 && fnum <= 511));
      int p = note * 256 + (bend == 0x2000 ? 0 : 12 * ((bend - 0x2000) >> 5));
      int q = std::min(std::max((p + 8) >> 4, 0), 0x5FF);
      double want = 261.63 * std::pow(2.0, (q / 16.0 - 48) / 12.0);
      double got = fnum * 49716.0 / std::pow(2.0, 20 - block);
      EXPECT_NEAR(got / want, 1.0, 0.0025);
    }
  }
}

TEST_F(OplPitch, RangeHeldWithinOneToTwelve) {
  const uint16_t given[] = {0, 1, 5, 12, 13, 0x0100, 0xFFFF};
  const uint16_t kept[] = {1, 1, 5, 12, 12, 12, 12};
  for (int i = 0; i < 7; ++i) {
    EXPECT_TRUE(oplkit::call(0x01C7, {given[i]}).empty());
    EXPECT_EQ(fm_bend_range.get(), kept[i]);
    EXPECT_EQ(g_cpu.ax, kept[i]);
  }
}

TEST_F(OplPitch, RetuneUsesTheVoicesStateAndKeepsB0) {
  fm_bend_range.set(2);
  fm_voice_note[5].set(48);
  fm_voice_bend[5].set(0x3FFF);
  fm_voice_keyon[5].set(0x20);
  Writes w = oplkit::call(0x0C1B, {5});
  EXPECT_EQ(w, (Writes{{0xA5, 0x06}, {0xB5, 0x2F}}));
  EXPECT_EQ(fm_voice_b0[5].get(), 0x2F);
  EXPECT_EQ(g_cpu.ax, 0x2F);
}

}  // namespace

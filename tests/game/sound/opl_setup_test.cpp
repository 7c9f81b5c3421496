/*
 * Tests the OPL set-up at 1265:000E, the wave select switch at 016Bh and the rhythm switch at
 * 00EEh. Each expected write list is built in the driver's order from the slot helpers. After
 * set-up, further calls check either exact write lists or the final register values from chip().
 */
#include <gtest/gtest.h>

#include "tests/game/sound/opl_kit.h"

namespace {

using oplkit::RegWrite;
using oplkit::Writes;
using namespace sndv;

// Operator register offsets of the 18 slots; kChannels gives each slot's channel.
constexpr uint8_t kOffsets[18] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x08, 0x09, 0x0A,
                                  0x0B, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15};
constexpr uint8_t kChannels[18] = {0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 7, 8, 6, 7, 8};
// Within each group of six slots, the first three are modulators and the last three carriers.
bool is_carrier(int slot) { return (slot % 6) >= 3; }

// The full write of a slot holding the melodic default at full volume; every
// full write begins with BDh as it then stands.
void default_slot(Writes *w, int slot, uint8_t bd = 0x00) {
  uint8_t off = kOffsets[slot];
  w->push_back({0xBD, bd});
  w->push_back({0x08, 0x00});
  // Only a modulator's write sets C0h of its channel, placed right after its 40h write.
  if (is_carrier(slot)) {
    w->insert(w->end(), {{uint16_t(0x40 + off), 0x00}, {uint16_t(0x60 + off), 0xF2}, {uint16_t(0x80 + off), 0x74},
                         {uint16_t(0x20 + off), 0x11}, {uint16_t(0xE0 + off), 0x00}});
  } else {
    w->insert(w->end(), {{uint16_t(0x40 + off), 0x4F}, {uint16_t(0xC0 + kChannels[slot]), 0x06},
                         {uint16_t(0x60 + off), 0xF1}, {uint16_t(0x80 + off), 0x53}, {uint16_t(0x20 + off), 0x01},
                         {uint16_t(0xE0 + off), 0x00}});
  }
}

// 6 detection writes, 245 clears of 01h-F5h, 135 slot writes, BDh twice, 08h, 18 waveforms and 01h
// make 409.
Writes expected_set_up() {
  Writes w{{0x04, 0x60}, {0x04, 0x80}, {0x02, 0xFF}, {0x04, 0x21}, {0x04, 0x60}, {0x04, 0x80}};
  for (uint16_t r = 0x01; r <= 0xF5; ++r) w.push_back({r, 0x00});
  w.push_back({0x04, 0x06});
  for (int s = 0; s < 18; ++s) default_slot(&w, s);
  w.push_back({0xBD, 0x00});
  w.push_back({0xBD, 0x00});
  w.push_back({0x08, 0x00});
  for (int s = 0; s < 18; ++s) w.push_back({uint16_t(0xE0 + kOffsets[s]), 0x00});
  w.push_back({0x01, 0x20});
  return w;
}

class OplSetup : public testing::Test {
 protected:
  void SetUp() override { oplkit::reset(); }
};

// A second set-up must repeat the same 409 writes. The 202 status reads of their own come from
// detection.
TEST_F(OplSetup, SetUpWritesTheDriversOrderTwiceAlike) {
  Writes want = expected_set_up();
  ASSERT_EQ(want.size(), 409u);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Writes w = oplkit::call(0x000E, {oplkit::kPort});
    EXPECT_EQ(g_cpu.ax, 1);
    EXPECT_EQ(fm_port.get(), oplkit::kPort);
    EXPECT_EQ(w, want);
    oplkit::WriteShape shape = oplkit::write_shape(oplkit::accesses());
    EXPECT_TRUE(shape.whole);
    EXPECT_EQ(shape.writes, 409);
    EXPECT_EQ(shape.other_reads, 202);
  }
}

// Voice state, volumes and bend range are set first, so the test shows set-up overwrites them.
TEST_F(OplSetup, SetUpLeavesTheDriversDefaults) {
  fm_voice_note[3].set(40);
  fm_voice_keyon[3].set(0x20);
  fm_bend_range.set(7);
  oplkit::set_up();
  for (int v = 0; v < 9; ++v) {
    EXPECT_EQ(fm_voice_bend[v].get(), 0x2000);
    EXPECT_EQ(fm_voice_note[v].get(), 0);
    EXPECT_EQ(fm_voice_keyon[v].get(), 0);
  }
  for (int v = 0; v < 11; ++v) EXPECT_EQ(fm_voice_volume[v].get(), 127);
  EXPECT_EQ(fm_rhythm_mode.get(), 0);
  EXPECT_EQ(fm_voice_count.get(), 9);
  EXPECT_EQ(fm_drum_bits.get(), 0);
  EXPECT_EQ(fm_bend_range.get(), 1);
  EXPECT_EQ(fm_wave_enable.get(), 0x20);
  EXPECT_EQ(fm_am_depth.get() | fm_vibrato_depth.get() | fm_note_select.get(), 0);
}

// Without a chip, set-up returns 0 but still sets the defaults.
TEST_F(OplSetup, NoChipStillResets) {
  kit_call(0x1265, 0x000E, {0x300});
  EXPECT_EQ(g_cpu.ax, 0);
  EXPECT_EQ(fm_voice_count.get(), 9);
  EXPECT_EQ(fm_bend_range.get(), 1);
}

// Unlike the routines that look only at low bytes, 0100h here counts as on.
TEST_F(OplSetup, WaveSelectOffClearsWaveformsThenRegisterOne) {
  oplkit::set_up();
  for (uint16_t enable : {0, 1, 0x100}) {
    SCOPED_TRACE(enable);
    Writes w = oplkit::call(0x016B, {enable});
    uint8_t value = enable ? 0x20 : 0x00;
    EXPECT_EQ(fm_wave_enable.get(), value);
    ASSERT_EQ(w.size(), 19u);
    for (int s = 0; s < 18; ++s) EXPECT_EQ(w[s], (RegWrite{uint16_t(0xE0 + kOffsets[s]), 0x00}));
    EXPECT_EQ(w[18], (RegWrite{0x01, value}));
  }
}

// The drum timbres' registers in rhythm mode at full volume.
struct DrumSlot {
  uint8_t off, r20, r40, r60, r80;
  int c0;  // channel C0h value, -1 none
  uint8_t channel;
};
// Offsets in load order: channel 6's two slots, then 14h, 12h, 15h and 11h. Entries with C0h set
// it on their channel.
constexpr DrumSlot kDrums[] = {
    {0x10, 0x00, 0x0B, 0xA8, 0x4C, 0x00, 6}, {0x13, 0x00, 0x00, 0xD6, 0x4F, -1, 6},
    {0x14, 0x0C, 0x00, 0xF8, 0xB5, -1, 7},   {0x12, 0x04, 0x00, 0xF7, 0xB5, 0x01, 8},
    {0x15, 0x01, 0x00, 0xF5, 0xB5, -1, 8},   {0x11, 0x01, 0x00, 0xF7, 0xB5, 0x01, 7},
};

// The drum timbres' full writes in rhythm mode, in the order the switch
// loads them.
void drum_slots(Writes *w) {
  // Every drum write starts with BDh holding the rhythm bit.
  for (const DrumSlot &d : kDrums) {
    w->insert(w->end(), {{0xBD, 0x20}, {0x08, 0x00}, {uint16_t(0x40 + d.off), d.r40}});
    if (d.c0 >= 0) w->push_back({uint16_t(0xC0 + d.channel), uint8_t(d.c0)});
    w->insert(w->end(), {{uint16_t(0x60 + d.off), d.r60},
                         {uint16_t(0x80 + d.off), d.r80},
                         {uint16_t(0x20 + d.off), d.r20},
                         {uint16_t(0xE0 + d.off), 0x00}});
  }
}

void expect_melodic_defaults(const std::array<int, 256> &chip) {
  for (int s = 0; s < 18; ++s) {
    SCOPED_TRACE(s);
    uint8_t off = kOffsets[s];
    EXPECT_EQ(chip[0x20 + off], is_carrier(s) ? 0x11 : 0x01);
    EXPECT_EQ(chip[0x40 + off], is_carrier(s) ? 0x00 : 0x4F);
    EXPECT_EQ(chip[0x60 + off], is_carrier(s) ? 0xF2 : 0xF1);
    EXPECT_EQ(chip[0x80 + off], is_carrier(s) ? 0x74 : 0x53);
    EXPECT_EQ(chip[0xE0 + off], 0x00);
    if (!is_carrier(s)) {
      EXPECT_EQ(chip[0xC0 + kChannels[s]], 0x06);
    }
  }
}

// The switch gives voice 8 note 24 and voice 7 note 31 and centres their bends. Only voice 7 keeps
// its key-on bit. Afterwards 0400h with {6, 36} sets drum bit 10h, so BDh becomes 30h.
TEST_F(OplSetup, RhythmOnTunesTheDrumChannelsAndLoadsDrumTimbres) {
  oplkit::set_up();
  fm_voice_keyon[7].set(0x20);  // a melodic note still sounding on voice 7
  // Bent voices: the switch centres them before it tunes them.
  fm_bend_range.set(2);
  fm_voice_bend[7].set(0x0000);
  fm_voice_bend[8].set(0x3FFF);
  Writes w = oplkit::call(0x00EE, {1});
  // Voice 8 then voice 7, before the timbres; voice 7 stays keyed. Then the
  // melodic defaults and the drums, each write of BDh with the rhythm bit.
  Writes want{{0xA8, 0xB2},   // note 24: 690 at block 1, no key-on
              {0xB8, 0x06},
              {0xA7, 0x05},   // note 31: -507 at block 2, keyed
              {0xB7, 0x2A}};
  for (int s = 0; s < 18; ++s) default_slot(&want, s, 0x20);
  drum_slots(&want);
  want.push_back({0xBD, 0x20});
  EXPECT_EQ(w, want);
  EXPECT_EQ(fm_voice_count.get(), 11);
  EXPECT_EQ(fm_rhythm_mode.get(), 1);
  EXPECT_EQ(fm_voice_note[8].get(), 24);
  EXPECT_EQ(fm_voice_note[7].get(), 31);
  EXPECT_EQ(fm_voice_bend[8].get(), 0x2000);
  EXPECT_EQ(fm_voice_bend[7].get(), 0x2000);
  oplkit::call(0x0400, {6, 36});
  EXPECT_EQ(fm_drum_bits.get(), 0x10);
  EXPECT_EQ(oplkit::chip()[0xBD], 0x30);
}

// Switching off writes no pitch. It clears the drum bits but leaves the voices' notes as the
// switch on set them.
TEST_F(OplSetup, RhythmOffRestoresMelodicDefaultsAndKeepsNotes) {
  oplkit::set_up();
  oplkit::call(0x00EE, {1});
  oplkit::call(0x0400, {6, 36});
  Writes w = oplkit::call(0x00EE, {0});
  // The keyed bass drum's bit is gone from the first full slot write on.
  Writes want;
  for (int s = 0; s < 18; ++s) default_slot(&want, s);
  want.push_back({0xBD, 0x00});
  EXPECT_EQ(w, want);
  EXPECT_EQ(fm_voice_count.get(), 9);
  EXPECT_EQ(fm_drum_bits.get(), 0);
  EXPECT_EQ(fm_voice_note[8].get(), 24);
  EXPECT_EQ(fm_voice_note[7].get(), 31);
}

TEST_F(OplSetup, RhythmSwitchDiscardsLoadedTimbres) {
  oplkit::set_up();
  const uint16_t seg = 0x3000;
  // Fills the timbre data at 3000h:0000 with 28 words of 0Ah, and loads it into each of the nine
  // voices through 022Ch.
  for (uint16_t i = 0; i < 28; ++i) wr16(seg, static_cast<uint16_t>(2 * i), 0x0A);
  for (uint16_t v = 0; v < 9; ++v) kit_call(0x1265, 0x022C, {v, 0, seg});
  oplkit::call(0x00EE, {0});
  expect_melodic_defaults(oplkit::chip());
}

TEST_F(OplSetup, AnyNonZeroModeIsRhythmMode) {
  oplkit::set_up();
  // The mode is stored as given, but any non-zero value selects 11 voices.
  oplkit::call(0x00EE, {2});
  EXPECT_EQ(fm_rhythm_mode.get(), 2);
  EXPECT_EQ(fm_voice_count.get(), 11);
  EXPECT_EQ(oplkit::chip()[0xBD], 0x20);
  // Switched on again while the bass drum sounds: the drum is dropped
  // before the reload, so no write of BDh strikes it.
  oplkit::call(0x0400, {6, 36});
  Writes w = oplkit::call(0x00EE, {1});
  // 4 pitch writes, 135 default slot writes, 45 drum writes (six drums of 7, plus 3 C0h writes),
  // then BDh.
  ASSERT_EQ(w.size(), 4u + 135 + 45 + 1);
  for (const RegWrite &x : w) {
    if (x.reg == 0xBD) {
      EXPECT_EQ(x.value, 0x20);
    }
  }
  EXPECT_EQ(fm_drum_bits.get(), 0);
}

}  // namespace

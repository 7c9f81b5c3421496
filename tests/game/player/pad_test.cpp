/*
 * Tests the pad reader at 0x0D81:0x05DD. It scans two button rows through the printer port, writes
 * them into the low bits of input_bits and steps the selected special on a fresh Select press.
 * attach_pad replaces the port output and input routines with fakes that log every access and
 * answer for whichever row was last written. read_pad sets the two rows' buttons and runs the
 * reader once. The last test runs the reader without attach_pad.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/flow/flow_vars.h"
#include "game/player/player_vars.h"
#include "game/system/system_vars.h"
#include "tests/game/player/player_kit.h"

namespace {

using namespace plyv;
using sysv::input_bits;

// The reader writes a row select to the data port, then reads that row from the status port.
constexpr uint16_t kPortData = 0x378, kPortStatus = 0x379;
constexpr uint8_t kRow1 = 0xFE, kRow2 = 0xFD;

// Buttons as the reader sees them after its flip: a set bit is pressed.
constexpr uint8_t kUp = 0x80, kDown = 0x40, kLeft = 0x20, kRight = 0x10;
// Row 2's bits; bit 7 is read but ignored.
constexpr uint8_t kSelect = 0x40, kFire = 0x20, kSpecial = 0x10, kRow2Bit7 = 0x80;

class PadTest : public player_kit::PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    voice = &kit_intercept(0x113E, 0x007B, 1);
    flowv::game_phase.set(flowv::kPhasePlay);
    special_selected.set(kSpecialFirst);
  }

  // Replaces the printer port with a pad holding the given buttons; the
  // low status bits carry noise the reader must ignore.
  void attach_pad() {
    KitFake &outp = kit_intercept(0x134D, crt_entry::kOutp, 2);
    KitFake &inp = kit_intercept(0x134D, crt_entry::kInp, 1);
    // Besides logging, the output fake keeps the written value as the row the next input answers
    // for.
    outp.action = [this](CpuState *c) {
      port_log.push_back({farg16(c, 0), farg16(c, 1)});
      row = static_cast<uint8_t>(farg16(c, 1));
      c->ax = row;
    };
    inp.action = [this](CpuState *c) {
      port_log.push_back({farg16(c, 0), 0xFFFF});
      uint8_t pressed = row == kRow1 ? row1 : row == kRow2 ? row2 : 0;
      // XOR 0x70 inverts only bits 4..6, so the reader's flip of those bits recovers the pressed
      // set; 0x0A is the low-bit noise.
      c->ax = static_cast<uint8_t>((pressed ^ 0x70) | 0x0A);
    };
  }

  void read_pad(uint8_t r1, uint8_t r2) {
    row1 = r1;
    row2 = r2;
    kit_call(0x0D81, 0x05DD);
  }

  std::vector<uint16_t> clips() const {
    std::vector<uint16_t> v;
    for (const KitCall &call : voice->calls) v.push_back(call.args[0]);
    return v;
  }

  KitFake *voice;
  // Row starts at 0, so an input before any output reads nothing pressed.
  uint8_t row = 0, row1 = 0, row2 = 0;
  std::vector<std::pair<uint16_t, uint16_t>> port_log;
};

TEST_F(PadTest, ReadsTheTwoRowsInTurn) {
  attach_pad();
  read_pad(0, 0);
  const std::vector<std::pair<uint16_t, uint16_t>> expect = {
      {kPortData, kRow1}, {kPortStatus, 0xFFFF}, {kPortData, kRow2}, {kPortStatus, 0xFFFF}};
  EXPECT_EQ(port_log, expect);
}

TEST_F(PadTest, EachButtonLandsInItsInputBit) {
  using namespace sysv;
  attach_pad();
  struct Case {
    const char *what;
    uint8_t row1, row2;
    uint16_t bits;
  };
  const Case cases[] = {
      {"none", 0, 0, 0},
      {"up", kUp, 0, kInputUp},
      {"down", kDown, 0, kInputDown},
      {"left", kLeft, 0, kInputLeft},
      {"right", kRight, 0, kInputRight},
      {"fire", 0, kFire, kInputFire},
      {"special", 0, kSpecial, kInputSpecial},
      {"row 2 bit 7 is ignored", 0, kRow2Bit7, 0},
      {"all at once", kUp | kDown | kLeft | kRight, kFire | kSpecial, 0x3F},
  };
  for (const Case &k : cases) {
    // The high byte 0x0F00 survives, while the low six bits are replaced rather than ORed: a prior
    // 0x3F is cleared when nothing is held.
    for (uint16_t before : {0x0F00, 0x0F3F}) {
      input_bits.set(before);
      read_pad(k.row1, k.row2);
      EXPECT_EQ(input_bits.get(), 0x0F00 | k.bits) << k.what << " from " << std::hex << before;
    }
  }
}

// Owned indices 2 and 4 are 0x74 and 0x76, so the presses step 0x72 → 0x74 → 0x76 → 0x74, speaking
// clips 13, 10, 13. Held presses don't step while kInputPadSelect stays set.
TEST_F(PadTest, SelectStepsOncePerPress) {
  attach_pad();
  // The latch is set before the step and its call-out.
  std::vector<uint16_t> latch_at_call;
  voice->action = [&](CpuState *) { latch_at_call.push_back(input_bits.get() & sysv::kInputPadSelect); };
  special_owned(2).set(1);
  special_owned(4).set(1);
  read_pad(0, kSelect);
  EXPECT_EQ(special_selected.get(), 0x74);
  EXPECT_EQ(input_bits.get(), sysv::kInputPadSelect);
  for (int i = 0; i < 3; ++i) read_pad(0, kSelect);
  EXPECT_EQ(special_selected.get(), 0x74) << "held";
  read_pad(0, 0);
  EXPECT_EQ(input_bits.get(), 0) << "released clears the latch";
  EXPECT_EQ(special_selected.get(), 0x74);
  read_pad(0, kSelect);
  EXPECT_EQ(special_selected.get(), 0x76);
  read_pad(0, 0);
  read_pad(0, kSelect);
  EXPECT_EQ(special_selected.get(), 0x74) << "wraps round past 76h";
  EXPECT_EQ(clips(), (std::vector<uint16_t>{13, 10, 13}));
  EXPECT_EQ(latch_at_call, std::vector<uint16_t>(3, sysv::kInputPadSelect));
}

// With none owned the selection stays and nothing speaks, but the latch is still set.
TEST_F(PadTest, SelectWithNoneOwnedComesBackSilently) {
  attach_pad();
  special_selected.set(0x73);
  read_pad(0, kSelect);
  EXPECT_EQ(special_selected.get(), 0x73);
  EXPECT_TRUE(voice->calls.empty());
  EXPECT_EQ(input_bits.get(), sysv::kInputPadSelect);
}

// Stepping wraps back to the only owned special, 0x75 at index 3, which speaks clip 14 again.
TEST_F(PadTest, SelectWithOnlyTheSelectedOwnedAnnouncesItAgain) {
  attach_pad();
  special_selected.set(0x75);
  special_owned(3).set(1);
  read_pad(0, kSelect);
  EXPECT_EQ(special_selected.get(), 0x75);
  EXPECT_EQ(clips(), (std::vector<uint16_t>{14}));
}

// Starting at kSpecialLast with all owned, five steps wrap through 0x72..0x76. Only the presses in
// play and boss, giving 0x72 and 0x73, speak clips 11 and 12.
TEST_F(PadTest, TheCallOutIsMadeOnlyInPlayAndBossPhases) {
  attach_pad();
  for (int i = 0; i < kSpecialCount; ++i) special_owned(i).set(1);
  special_selected.set(kSpecialLast);
  const uint8_t phases[] = {flowv::kPhasePlay, flowv::kPhaseBoss, flowv::kPhaseWarning, flowv::kPhaseNextStage,
                            flowv::kPhasePausedPlay};
  for (uint8_t phase : phases) {
    flowv::game_phase.set(phase);
    // The release read clears the latch, so each phase's press counts.
    read_pad(0, 0);
    read_pad(0, kSelect);
  }
  EXPECT_EQ(special_selected.get(), 0x76) << "five steps, one per phase";
  EXPECT_EQ(clips(), (std::vector<uint16_t>{11, 12}));
}

TEST_F(PadTest, WithoutAPadOnlyUpIsSet) {
  input_bits.set(0x0F7B);
  special_owned(1).set(1);
  kit_call(0x0D81, 0x05DD);
  // From 0x0F7B the high byte stays and the low byte becomes 0x04, and Select does nothing though
  // a special is owned.
  EXPECT_EQ(input_bits.get(), 0x0F04);
  EXPECT_EQ(special_selected.get(), kSpecialFirst);
  EXPECT_TRUE(voice->calls.empty());
}

}  // namespace

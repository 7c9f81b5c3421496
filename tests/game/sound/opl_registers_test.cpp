/*
 * Tests the OPL register write at 1255:0002, chip detection at 1265:0C5A and the global flag write
 * at 1265:01F7. write_shape checks the port accesses, and take and chip read what reached the
 * chip.
 */
#include <gtest/gtest.h>

#include "tests/game/sound/opl_kit.h"

namespace {

using oplkit::RegWrite;
using oplkit::Writes;

class OplRegisters : public testing::Test {
 protected:
  void SetUp() override {
    oplkit::reset();
    sndv::fm_port.set(oplkit::kPort);
  }
};

// Index goes to the port, followed by six status reads, so log[7] is the value written to port+1.
TEST_F(OplRegisters, OneWriteIsIndexSixReadsValueThirtyFiveReads) {
  // Only the low bytes count.
  Writes w = oplkit::call(0x0002, {0x1A3, 0x2B4}, 0x1255);
  EXPECT_EQ(w, (Writes{{0xA3, 0xB4}}));
  const auto &log = oplkit::accesses();
  oplkit::WriteShape shape = oplkit::write_shape(log);
  EXPECT_TRUE(shape.whole);
  EXPECT_EQ(shape.writes, 1);
  EXPECT_EQ(shape.other_reads, 0);
  EXPECT_EQ(log[0].value, 0xA3);
  EXPECT_EQ(log[7].value, 0xB4);
}

TEST_F(OplRegisters, WritesGoToTheStoredPort) {
  sndv::fm_port.set(0x228);
  oplkit::call(0x0002, {0x20, 0x01}, 0x1255);
  oplkit::WriteShape shape = oplkit::write_shape(oplkit::accesses(), 0x228);
  EXPECT_TRUE(shape.whole);
  EXPECT_EQ(shape.writes, 1);
}

// Detection resets the flags, loads timer 1 with FFh, starts it with 21h and resets again. Its
// status reads come after the second write (one) and after the fourth (201, the wait for timer 1).
TEST_F(OplRegisters, DetectionFindsTheEmulatedChipWhateverItsStatus) {
  for (uint16_t before : {0x00, 0x03, 0x01}) {
    SCOPED_TRACE(before);
    audio_opl_write(0x04, before);
    Writes w = oplkit::call(0x0C5A);
    EXPECT_EQ(g_cpu.ax, 1);
    EXPECT_EQ(w, (Writes{{0x04, 0x60}, {0x04, 0x80}, {0x02, 0xFF}, {0x04, 0x21}, {0x04, 0x60}, {0x04, 0x80}}));
    // Its own 202 status reads besides the six writes' delays: one once the
    // flags are reset, 201 once timer 1 runs.
    oplkit::WriteShape shape = oplkit::write_shape(oplkit::accesses());
    EXPECT_TRUE(shape.whole);
    EXPECT_EQ(shape.writes, 6);
    EXPECT_EQ(shape.other_reads, 202);
    EXPECT_EQ(shape.reads_after, (std::vector<int>{0, 0, 1, 0, 201, 0, 0}));
  }
}

// Nothing answers at 300h and the status reads FFh, so detection returns 0 and no register write
// reaches the chip.
TEST_F(OplRegisters, DetectionFailsWhereTheStatusPortReadsFF) {
  sndv::fm_port.set(0x300);
  oplkit::call(0x0C5A);
  EXPECT_EQ(g_cpu.ax, 0);
  EXPECT_TRUE(oplkit::take().empty());
}

// A scripted status port: one byte until timer 1 is started, another after.
struct ScriptedStatus {
  static inline uint8_t before, after;
  static inline bool started;
  // Only 21h to register 4 counts as started; the 60h and 80h resets stop it again.
  static void write(int reg, int value) {
    if (reg == 0x04) started = value == 0x21;
  }
  static uint8_t status() { return started ? after : before; }
};

// Detection succeeds only when bits 7-5 are clear before the start and read exactly 110b after it.
TEST_F(OplRegisters, DetectionWantsNoFlagsBeforeAndTimerOneFlagsAfter) {
  struct Case {
    uint8_t before, after;
    uint16_t found;
  };
  const Case cases[] = {
      {0x00, 0xC0, 1}, {0x1F, 0xDF, 1},  // bits 4-0 are not looked at
      {0x80, 0xC0, 0}, {0x20, 0xC0, 0},  // a flag already up before the start
      {0x00, 0xE0, 0}, {0x00, 0x80, 0}, {0x00, 0x40, 0}, {0x00, 0x00, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(k.before) << " " << int(k.after));
    ScriptedStatus::before = k.before;
    ScriptedStatus::after = k.after;
    ScriptedStatus::started = false;
    g_opl_sink = OplSink{ScriptedStatus::write, ScriptedStatus::status};
    // AX is preset so that a result of 0 must have been written by detection.
    g_cpu.ax = 0x5555;
    oplkit::call(0x0C5A);
    EXPECT_EQ(g_cpu.ax, k.found);
  }
}

// With the poll countdown at 1, the poll hook must run at least once during detection's wait.
TEST_F(OplRegisters, DetectionWaitTakesThePollBudget) {
  int polls = 0;
  kit_set_poll([&](CpuState *, uint32_t) { ++polls; });
  rt_poll_countdown = 1;
  oplkit::call(0x0C5A);
  EXPECT_GE(polls, 1);
}

struct FlagsCase {
  uint16_t am, vibrato, note_select;
  uint8_t rhythm, drums;
  uint8_t bd, reg08;
};

// BDh gets 80h for a non-zero AM byte, 40h for vibrato and 20h for rhythm mode, ORed with the drum
// bits. Register 08h gets 40h for a non-zero note select.
TEST_F(OplRegisters, GlobalFlagsComposeBdThenEight) {
  const FlagsCase cases[] = {
      {1, 1, 1, 1, 0x10, 0xF0, 0x40},
      {0, 0, 0, 0, 0x00, 0x00, 0x00},
      {0x100, 0, 0, 0, 0x00, 0x00, 0x00},  // low bytes only
      {2, 0, 0, 0, 0x1F, 0x9F, 0x00},
      {0, 7, 0, 3, 0x00, 0x60, 0x00},
      {0, 0, 0x80, 0, 0x00, 0x00, 0x40},
      {0, 0, 0, 0, 0xE0, 0xE0, 0x00},  // the drum bits go in unmasked
  };
  for (const FlagsCase &k : cases) {
    SCOPED_TRACE(testing::Message() << k.am << " " << k.vibrato << " " << k.note_select);
    sndv::fm_rhythm_mode.set(k.rhythm);
    sndv::fm_drum_bits.set(k.drums);
    Writes w = oplkit::call(0x01F7, {k.am, k.vibrato, k.note_select});
    EXPECT_EQ(w, (Writes{{0xBD, k.bd}, {0x08, k.reg08}}));
  }
}

}  // namespace

/*
 * Starts the game in a DemoFolder and checks the high-score handling and the order of the startup
 * and quit steps. The routine at 116B:0004 fills 17-byte rows, which score_entry decodes, from
 * score.dat or from a built-in table when the file is missing; the quit routine at 04A4:0C33
 * writes the rows back. watch intercepts routines so their entry order lands in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/system/system_vars.h"
#include "tests/support/demo_folder.h"
#include "tests/support/testkit.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Score {
  std::string name;
  uint32_t score;
  uint8_t level;
};

// A row is 17 bytes: the score as a 32-bit value at 0, a 12-byte name at 4 and the level at 16.
Score score_entry(int e) {
  GuestLoc row = sysv::high_scores.row(e);
  return Score{kit_peek_str(row.seg(), row.at(4).off, 12), GuestU32{row}.get(), GuestU8{row.at(16)}.get()};
}

// Builds the layout score_entry reads, score least significant byte first, name cut at 12 bytes
// and zero padded; 777 gives 09 03 00 00.
Bytes record(const std::string &name, uint32_t score, uint8_t level) {
  Bytes r(17, 0);
  for (int i = 0; i < 4; ++i) r[i] = uint8_t(score >> (8 * i));
  for (size_t i = 0; i < name.size() && i < 12; ++i) r[4 + i] = uint8_t(name[i]);
  r[16] = level;
  return r;
}

class StartupQuitTest : public testing::Test {
 protected:
  void start(const DemoFolder &folder) { kit_start_game(folder); }
  int run(uint16_t seg, uint16_t off) { return kit_run_to_exit(seg, off); }
  // Records the order in which the routines at these addresses are entered.
  void watch(std::initializer_list<std::pair<uint16_t, uint16_t>> addrs) {
    for (auto [seg, off] : addrs) {
      KitFake &f = kit_intercept(seg, off, 4);
      char name[16];
      std::snprintf(name, sizeof name, "%04X:%04X", seg, off);
      std::string n = name;
      // The name is captured by value because the buffer goes out of scope when watch returns.
      f.action = [this, n](CpuState *) { order.push_back(n); };
    }
  }
  std::vector<std::string> order;
};

TEST_F(StartupQuitTest, NoScoreFileGivesTheBuiltInTableAndQuitWritesIt) {
  DemoFolder folder("--variant missing-score.dat");
  start(folder);
  run(0x116B, 0x0004);
  const Score want[] = {{"ZPQ", 50000, 5}, {"WVT", 40000, 5}, {"QMX", 30000, 5}, {"VARNO KELDT", 20000, 5},
                        {"YRT", 10000, 5}};
  for (int e = 0; e < 5; ++e) {
    Score s = score_entry(e);
    EXPECT_EQ(s.name, want[e].name);
    EXPECT_EQ(s.score, want[e].score);
    EXPECT_EQ(s.level, want[e].level);
  }
  // The mode routine is intercepted on its own so its argument can be checked as well as its place
  // in the order.
  KitFake &mode = kit_intercept(0x04A4, 0x0C1F, 1);
  mode.action = [this](CpuState *) { order.push_back("04A4:0C1F"); };
  watch({{0x030C, 0x00D5}, {0x0C6A, 0x0110}, {0x0E0C, 0x0053}});
  EXPECT_EQ(run(0x04A4, 0x0C33), 0);
  ASSERT_EQ(mode.calls.size(), 1u);
  EXPECT_EQ(mode.calls[0].args[0], 3) << "text mode 3, not the game's 13h";
  Bytes expected;
  for (const Score &s : want) {
    Bytes r = record(s.name, s.score, s.level);
    expected.insert(expected.end(), r.begin(), r.end());
  }
  // Quit writes five 17-byte records, 85 bytes, in the layout it reads.
  EXPECT_EQ(folder.get("score.dat"), expected);
  EXPECT_EQ(order, (std::vector<std::string>{"04A4:0C1F", "030C:00D5", "0C6A:0110", "0E0C:0053"}))
      << "text mode, music off, then the keyboard vector, then the timer vector";
}

TEST_F(StartupQuitTest, ShortAndLongScoreFiles) {
  DemoFolder folder;
  Bytes one = record("ACE", 777, 3);
  folder.put("score.dat", one);
  start(folder);
  run(0x116B, 0x0004);
  Score s0 = score_entry(0);
  EXPECT_EQ(s0.name, "ACE");
  EXPECT_EQ(s0.score, 777u);
  EXPECT_EQ(s0.level, 3);
  const char *names[] = {"WVT", "QMX", "VARNO KELDT", "YRT"};
  // A file holding one record fills row 0 only; the other rows keep the built-in names with score
  // and level zero.
  for (int e = 1; e < 5; ++e) {
    Score s = score_entry(e);
    EXPECT_EQ(s.name, names[e - 1]);
    EXPECT_EQ(s.score, 0u);
    EXPECT_EQ(s.level, 0);
  }

  Bytes ninety;
  for (int e = 0; e < 5; ++e) {
    Bytes r = record("P" + std::to_string(e), 100 - e, 7);
    ninety.insert(ninety.end(), r.begin(), r.end());
  }
  ninety.resize(90, 0xEE);
  folder.put("score.dat", ninety);
  start(folder);
  run(0x116B, 0x0004);
  // Of a 90-byte file only 85 bytes, five records, reach the table at 4571h in the far segment.
  EXPECT_EQ(kit_peek(guest_seg(kFarSeg), 0x4571, 85), Bytes(ninety.begin(), ninety.begin() + 85));
  EXPECT_NE(rd8(guest_seg(kFarSeg), 0x4571 + 85), 0xEE) << "only 85 bytes are read";
}

TEST_F(StartupQuitTest, NameFillingItsFieldIsCutInsideIt) {
  DemoFolder folder("--variant score-no-nul");
  start(folder);
  run(0x116B, 0x0004);
  // A 12-byte name without a terminator comes back 11 characters long.
  EXPECT_EQ(score_entry(1).name.size(), 11u);
}

TEST_F(StartupQuitTest, StartupRunsItsStepsInOrder) {
  DemoFolder folder;
  start(folder);
  watch({{0x116B, 0x0004},
         {0x0E0C, 0x0008},
         {0x0C6A, 0x0006},
         {0x113E, 0x0002},
         {0x030C, 0x141C},
         {0x04A4, 0x00A2},
         {0x04A4, 0x0B74},
         {0x04A4, 0x0CCA},
         {0x0FD8, 0x000E}});
  EXPECT_EQ(run(0x04A4, 0x000E), -1);
  // The fade routine 04A4:0CCA is entered twice, before and after 0FD8:000E.
  EXPECT_EQ(order, (std::vector<std::string>{"116B:0004", "0E0C:0008", "0C6A:0006", "113E:0002", "030C:141C",
                                             "04A4:00A2", "04A4:0B74", "04A4:0CCA", "0FD8:000E", "04A4:0CCA"}));
}

}  // namespace

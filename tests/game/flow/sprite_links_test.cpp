/*
 * Tests the next-frame links in the sprite directory. SetUp loads the program image and registers
 * its routines, then each test calls routines directly and reads every sprite's link back. Startup
 * at 0x0000 must build a fixed set of rings. The routine at 0x0118 links a range of ids into a
 * ring, and the one at 0x00D8 with the same range leaves 31 linked to itself.
 */
#include <gtest/gtest.h>

#include "game/flow/flow.h"
#include "game/system/system_vars.h"
#include "runtime/loader.h"
#include "tests/support/testkit.h"

namespace {

class SpriteLinksTest : public testing::Test {
 protected:
  void SetUp() override {
    kit_reset();
    // A non-zero result fails the load, and the ASSERT stops the test before anything runs.
    ASSERT_EQ(mz_load(nullptr, 0x0800, nullptr, nullptr), 0);
    recomp_register_all();
  }
};

int next(int id) { return sysv::sprite_next_frame(id).get(); }

TEST_F(SpriteLinksTest, LinksAfterStartupMatchTheProgramsTables) {
  kit_call(0x0000, 0x0000);
  struct Loop {
    int first, last;
  };
  // Rings of consecutive ids; every other id is a still frame.
  const Loop loops[] = {{7, 8},   {12, 15}, {39, 40}, {46, 47}, {50, 51},   {52, 55},  {56, 57},
                        {59, 60}, {61, 62}, {65, 68}, {69, 72}, {75, 76},   {80, 81},  {93, 95},
                        {96, 98}, {101, 103}, {109, 110}};
  std::vector<int> expected(sysv::kSpriteCount);
  for (int id = 0; id < sysv::kSpriteCount; ++id) expected[id] = id;
  for (const Loop &l : loops) {
    // Each id in the ring points to the next one and the last points back to the first. For {7,
    // 8}, that gives 7→8 and 8→7.
    for (int id = l.first; id < l.last; ++id) expected[id] = id + 1;
    expected[l.last] = l.first;
  }
  // 141 and 142 lead into a ring of 143 to 145, and nothing links back to them.
  expected[141] = 142;
  expected[142] = 143;
  expected[143] = 144;
  expected[144] = 145;
  expected[145] = 143;
  for (int id = 0; id < sysv::kSpriteCount; ++id) EXPECT_EQ(next(id), expected[id]) << "sprite " << id;
}

TEST_F(SpriteLinksTest, OnlyTheDirectoryIsWritten) {
  uint32_t writes = g_mem_writes;
  // The poked byte must survive startup even though startup does write memory, and sprite 0's
  // pixel pointer must keep segment 0.
  kit_poke(guest_seg(kFarSeg), 0x2482 + 208 * 11, {0xAA});
  kit_call(0x0000, 0x0000);
  EXPECT_EQ(rd8(guest_seg(kFarSeg), 0x2482 + 208 * 11), 0xAA);
  EXPECT_GT(g_mem_writes, writes);
  EXPECT_EQ(sysv::sprite_pixels(0).get().seg, 0) << "pixels untouched";
}

TEST_F(SpriteLinksTest, LoopWithFirstEqualLastIsStill) {
  // A range whose first and last are equal gives a single self link.
  kit_call(0x0000, 0x0118, {20, 20});
  EXPECT_EQ(next(20), 20);
  kit_call(0x0000, 0x0118, {30, 32});
  EXPECT_EQ(next(30), 31);
  EXPECT_EQ(next(31), 32);
  EXPECT_EQ(next(32), 30);
  kit_call(0x0000, 0x00D8, {30, 32});
  EXPECT_EQ(next(31), 31);
}

}  // namespace

/*
 * Tests two guest routines: one turns a direction 0 to 15 into a velocity of magnitude 300 and
 * writes it through two far pointers, and the other turns a vector back into a direction, returned
 * in AX. SetUp loads the guest image before each test, and the helpers push word arguments through
 * kit_call. The tests check the full table and how the first routine wraps at -1 and 16. They also
 * check that out-of-range directions write nothing, that dx is written before dy, and that every
 * direction survives the round trip.
 */
#include <gtest/gtest.h>

#include "game/world/world_vars.h"
#include "tests/support/testkit.h"

namespace {

constexpr uint16_t kScratchSeg = 0x5000;
// Both outputs sit in a scratch segment that no other test data uses.
constexpr FarPtr kDxOut{0x0010, kScratchSeg}, kDyOut{0x0020, kScratchSeg};
// Fill value put into the outputs beforehand, so that a skipped write shows up.
constexpr uint16_t kUntouched = 0xA5A5;

class CompassTest : public testing::Test {
 protected:
  void SetUp() override {
    kit_load_all();
  }
};

void to_velocity(int16_t dir, FarPtr dx_out, FarPtr dy_out) {
  // Words are pushed in this order: direction, then the offset and segment of dx, then the offset
  // and segment of dy.
  kit_call(0x078E, 0x2C6C, {static_cast<uint16_t>(dir), dx_out.off, dx_out.seg, dy_out.off, dy_out.seg});
}

int16_t out(FarPtr p) { return static_cast<int16_t>(rd16(p.seg, p.off)); }

uint16_t direction_of(int16_t dx, int16_t dy) {
  kit_call(0x078E, 0x2DE9, {static_cast<uint16_t>(dx), static_cast<uint16_t>(dy)});
  return g_cpu.ax;
}

TEST_F(CompassTest, EveryDirectionFromMinusOneTo16) {
  // The row is the direction plus one: -1 gives the same pair as 15, and 16 gives the same pair as
  // 0.
  const int16_t expect[18][2] = {
      {115, 277},    {0, 300},     {-115, 277}, {-212, 212}, {-277, 115}, {-300, 0},
      {-277, -115},  {-212, -212}, {-115, -277}, {0, -300},  {115, -277}, {212, -212},
      {277, -115},   {300, 0},     {277, 115},  {212, 212},  {115, 277},  {0, 300},
  };
  for (int d = -1; d <= 16; ++d) {
    to_velocity(static_cast<int16_t>(d), kDxOut, kDyOut);
    EXPECT_EQ(out(kDxOut), expect[d + 1][0]) << "direction " << d;
    EXPECT_EQ(out(kDyOut), expect[d + 1][1]) << "direction " << d;
  }
}

TEST_F(CompassTest, OutsideTheCompassNothingIsWritten) {
  for (int16_t d : {-2, 17, 18, -32768, 32767}) {
    wr16(kDxOut.seg, kDxOut.off, kUntouched);
    wr16(kDyOut.seg, kDyOut.off, kUntouched);
    uint32_t writes = g_mem_writes;
    to_velocity(d, kDxOut, kDyOut);
    EXPECT_EQ(rd16(kDxOut.seg, kDxOut.off), kUntouched) << d;
    EXPECT_EQ(rd16(kDyOut.seg, kDyOut.off), kUntouched) << d;
    // The count covers only the pushed arguments and the return address, so any further store
    // makes this fail.
    EXPECT_EQ(g_mem_writes - writes, 14u) << "only the pushed arguments and return address, direction " << d;
  }
}

TEST_F(CompassTest, DxIsWrittenBeforeDyAndStraightIntoASlot) {
  // Both pointers name one word, so the later write wins: direction 2 gives (-212, 212) and leaves
  // 212. Direction 3 gives (-277, 115) and leaves 115.
  to_velocity(2, kDxOut, kDxOut);
  EXPECT_EQ(out(kDxOut), 212) << "dy written last";
  to_velocity(3, kDxOut, kDxOut);
  EXPECT_EQ(out(kDxOut), 115);

  plyv::EnemySlot e = worldv::enemies[6];
  // An enemy slot's own dx and dy fields work as out pointers: direction 11 gives (277, -115).
  to_velocity(11, e.dx().loc.ptr(), e.dy().loc.ptr());
  EXPECT_EQ(e.dx().get(), 277);
  EXPECT_EQ(e.dy().get(), -115);
}

TEST_F(CompassTest, DirectionOfAVector) {
  struct Case {
    int16_t dx, dy;
    uint16_t dir;
  };
  // A zero vector reads as 14, and the -32768 cases cover the most negative inputs.
  const Case cases[] = {
      {0, 0, 14},      {1, 0, 14},       {2, 0, 13},     {3, 0, 12},    {0, 1, 14},   {0, 2, 15},
      {0, 3, 0},       {-5, 0, 4},       {0, -5, 8},     {5, 0, 12},    {0, 5, 0},    {10, 19, 14},
      {10, 20, 15},    {10, 30, 0},      {-7, -7, 6},    {-20, -9, 5},  {20, -9, 11}, {-9, 20, 1},
      {-3, 7, 1},      {-7, 3, 3},       {-20, 10, 3},   {-10, -20, 7}, {7, -21, 8},  {20, -10, 11},
      {-32768, 5, 0},  {5, -32768, 12},  {-32768, -32768, 6}, {-1, 0, 2},  {-2, 0, 3},
  };
  for (const Case &k : cases) EXPECT_EQ(direction_of(k.dx, k.dy), k.dir) << k.dx << ", " << k.dy;
}

TEST_F(CompassTest, EachDirectionComesBackFromItsVelocity) {
  for (int16_t d = 0; d < 16; ++d) {
    to_velocity(d, kDxOut, kDyOut);
    // Each velocity from the table must map back to the index that produced it.
    EXPECT_EQ(direction_of(out(kDxOut), out(kDyOut)), d);
  }
}

}  // namespace

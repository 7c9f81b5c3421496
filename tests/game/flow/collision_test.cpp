#include <gtest/gtest.h>

#include "game/system/system_vars.h"
#include "tests/support/testkit.h"

namespace {

constexpr uint16_t kPixelSeg = 0x4000;
constexpr uint16_t kA = 1, kB = 2;

class CollisionTest : public testing::Test {
 protected:
  void SetUp() override {
    kit_load_all();
  }

  // B's pixels live at kPixelSeg:0, all transparent until painted.
  void sprites(uint16_t wa, uint16_t ha, uint16_t wb, uint16_t hb) {
    kit_sprite_size(kA, wa, ha);
    kit_sprite_size(kB, wb, hb);
    sysv::sprite_pixels(kB).set(FarPtr{0, kPixelSeg});
    for (uint32_t o = 0; o < 0x10000; ++o) wr8(kPixelSeg, static_cast<uint16_t>(o), 0);
  }
  static void paint_b(int col, int row, uint16_t wb, uint8_t v = 7) {
    wr8(kPixelSeg, static_cast<uint16_t>(row * wb + col), v);
  }
  static void paint_all(uint8_t v) {
    for (uint32_t o = 0; o < 0x10000; ++o) wr8(kPixelSeg, static_cast<uint16_t>(o), v);
  }
};

uint16_t touch(int16_t xa, int16_t ya, int16_t xb, int16_t yb, uint16_t exact) {
  kit_call(0x0000, 0x2BB0,
           {kA, kB, static_cast<uint16_t>(xa), static_cast<uint16_t>(ya), static_cast<uint16_t>(xb),
            static_cast<uint16_t>(yb), exact});
  return g_cpu.ax;
}

// A 8×8 against B 16×16 at (100, 100): B covers columns and rows 92..107.
TEST_F(CollisionTest, BoxEdgesAreInclusiveForAAndExclusiveForB) {
  sprites(8, 8, 16, 16);
  struct Case {
    int16_t xa, ya;
    uint16_t hit;
  };
  const Case cases[] = {
      {89, 100, 0},  // A's last column on B's first
      {90, 100, 1},  {111, 100, 1},  // A's first column on B's last
      {112, 100, 0}, {100, 89, 0}, {100, 90, 1}, {100, 111, 1}, {100, 112, 0}, {111, 111, 1}, {112, 112, 0},
  };
  for (const Case &k : cases) EXPECT_EQ(touch(k.xa, k.ya, 100, 100, 0), k.hit) << k.xa << ", " << k.ya;
}

// A 8×8 at (100, 100), B 16×16 at (110, 100): A's left corners and centre
// lie left of B, so only B's column 1 at rows 4 and 11 is read.
TEST_F(CollisionTest, PixelTestSamplesTheCornersAndCentreOfA) {
  sprites(8, 8, 16, 16);
  paint_all(9);
  paint_b(1, 4, 16, 0);
  paint_b(1, 11, 16, 0);
  for (uint16_t exact : {1, 4, 0xFFFF}) EXPECT_EQ(touch(100, 100, 110, 100, exact), 0) << exact;
  EXPECT_EQ(touch(100, 100, 110, 100, 0), 1) << "boxes alone overlap";
  paint_b(1, 4, 16, 3);
  EXPECT_EQ(touch(100, 100, 110, 100, 4), 1) << "top-right corner";
  paint_b(1, 4, 16, 0);
  paint_b(1, 11, 16, 3);
  EXPECT_EQ(touch(100, 100, 110, 100, 1), 1) << "bottom-right corner";
}

TEST_F(CollisionTest, OnlyTheCentreOverAnOpaquePixel) {
  sprites(8, 8, 32, 32);
  // B spans 84..115; A at (100, 100) puts its centre on column 16, row 16
  // and its corners on columns and rows 12 and 19.
  paint_b(16, 16, 32);
  EXPECT_EQ(touch(100, 100, 100, 100, 1), 1);
  paint_b(16, 16, 32, 0);
  paint_b(15, 16, 32);
  EXPECT_EQ(touch(100, 100, 100, 100, 1), 0);
}

// A point just off B's row never reads the neighbouring row's pixel.
TEST_F(CollisionTest, PointsOffTheRowEndsAreTransparent) {
  sprites(4, 4, 16, 16);
  // B at (110, 100): left 102, top 92. A at (103, 99): left column 101 is
  // B's column -1, rows 97 and 100 are B's rows 5 and 8; right column 2.
  paint_b(15, 4, 16);  // the byte before row 5
  paint_b(15, 7, 16);  // the byte before row 8
  EXPECT_EQ(touch(103, 99, 110, 100, 1), 0);
  // A at (117, 99): its right column 118 is B's column 16, one past the row.
  sprites(4, 4, 16, 16);
  paint_b(0, 6, 16);  // the byte after row 5
  paint_b(0, 9, 16);  // the byte after row 8
  EXPECT_EQ(touch(117, 99, 110, 100, 1), 0);
  paint_b(15, 5, 16);
  EXPECT_EQ(touch(117, 99, 110, 100, 1), 0) << "column 15 of row 5 lies under no point";
  paint_b(15, 7, 16, 2);
  EXPECT_EQ(touch(117, 99, 110, 100, 1), 1) << "the centre, column 15 of row 7";
}

TEST_F(CollisionTest, LargeSpritesBReadNoPixelsPastTheSixteenBitLimit) {
  struct Case {
    uint16_t wb, hb;
    int16_t ya;
    uint16_t exact_hit;
  };
  const Case cases[] = {
      {200, 200, 20, 0},   // 40000 pixels: the limit reads negative
      {256, 128, 20, 0},   // 32768
      {256, 256, 20, 0},   // 65536: a limit of 0
      {255, 128, 20, 1},   // 32640: still below the limit
      {300, 250, 20, 1},   // 75000: limit 9464, row 18 lies below it
      {300, 250, 100, 0},  // rows near 98 lie beyond it
  };
  for (const Case &k : cases) {
    sprites(4, 4, k.wb, k.hb);
    paint_all(5);
    int16_t xb = static_cast<int16_t>(k.wb / 2), yb = static_cast<int16_t>(k.hb / 2);
    EXPECT_EQ(touch(10, k.ya, xb, yb, 1), k.exact_hit) << k.wb << "x" << k.hb << " at row " << k.ya;
    EXPECT_EQ(touch(10, k.ya, xb, yb, 0), 1) << k.wb << "x" << k.hb;
  }
}

// Edges compare signed: what lies off the left or top of the screen stays
// there, and an A reaching past the left or top edge still meets what it
// overlaps.
TEST_F(CollisionTest, OffScreenEdgesCompareSigned) {
  struct Case {
    const char *what;
    uint16_t wa, wb;
    int16_t xa, ya, xb, yb;
    uint16_t hit;
  };
  const Case cases[] = {
      {"B wholly left of the screen", 8, 20, 100, 50, -13, 50, 0},
      {"B wholly above the screen", 8, 20, 50, 100, 50, -13, 0},
      {"B left, A on its rows far right", 8, 20, 300, 50, -13, 50, 0},
      {"B partly left, A over it", 8, 20, 1, 50, -3, 50, 1},
      {"A partly left, over B", 20, 20, 5, 50, 10, 50, 1},
      {"A partly above, over B", 20, 20, 50, 5, 50, 10, 1},
      {"both well on screen", 8, 20, 100, 50, 108, 50, 1},
  };
  for (const Case &k : cases) {
    sprites(k.wa, k.wa, k.wb, k.wb);
    EXPECT_EQ(touch(k.xa, k.ya, k.xb, k.yb, 0), k.hit) << k.what;
  }
}

}  // namespace

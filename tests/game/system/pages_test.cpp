#include <gtest/gtest.h>

#include <vector>

#include "game/system/system_vars.h"
#include "runtime/loader.h"
#include "runtime/vga.h"
#include "tests/game/system/crt_stand_ins.h"

namespace {

// One plane's share of a 320x200 page: 80 bytes a row times 200 rows.
constexpr uint16_t kPageBytes = 16000;
constexpr uint16_t kPlaneOffA000 = 0x0000, kPlaneOffA400 = 0x4000, kPlaneOffA800 = 0x8000, kPlaneOffAC00 = 0xC000;

// In mode Y pixel x of row y sits in plane x & 3 at byte 80 * y + x / 4; for example (5, 1) is
// plane 1, byte 81.
uint8_t pixel(uint16_t plane_off, int x, int y) { return g_vga.planes[x & 3][plane_off + 80 * y + x / 4]; }

// A background page whose every pixel tells where it came from.
void paint_source(uint16_t plane_off) {
  // Each value is x + 7 * y cut to a byte, so a copy shifted by a column or a row reads back
  // different values.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) g_vga.planes[x & 3][plane_off + 80 * y + x / 4] = static_cast<uint8_t>(x + 7 * y);
}

class PagesTest : public testing::Test {
 protected:
  void SetUp() override {
    kit_reset();
    ASSERT_EQ(mz_load(nullptr, 0x0800, nullptr, nullptr), 0);
    recomp_register_all();
    crt = crt_stand_ins();
    vga_kez_set_mode_y(&g_vga);
  }

  uint8_t write_mode() const { return g_vga.gc[5] & 3; }
  uint8_t map_mask() const { return g_vga.seq[2]; }

  CrtStandIns crt;
};

TEST_F(PagesTest, MapMaskAndWriteMode) {
  kit_call(0x04A4, 0x1189, {0x0105});
  EXPECT_EQ(map_mask(), 0x05);
  g_vga.gc[5] = 0x40;
  kit_call(0x04A4, 0x116C, {1});
  EXPECT_EQ(g_vga.gc[5], 0x41);
  kit_call(0x04A4, 0x116C, {0});
  EXPECT_EQ(g_vga.gc[5], 0x40);
}

TEST_F(PagesTest, PageCopyMovesTheWholePictureThroughTheLatches) {
  paint_source(kPlaneOffA800);
  // The map mask starts at plane 0 only, so a full copy shows the routine enables all four planes
  // itself; it leaves mask 0Fh and write mode 0 behind.
  g_vga.seq[2] = 0x01;
  kit_call(0x04A4, 0x1121, {0xA800});
  for (int y : {0, 99, 199})
    for (int x : {0, 1, 2, 3, 158, 319}) EXPECT_EQ(pixel(kPlaneOffA400, x, y), pixel(kPlaneOffA800, x, y));
  EXPECT_EQ(pixel(kPlaneOffA000, 5, 5), 0);
  EXPECT_EQ(map_mask(), 0x0F);
  EXPECT_EQ(write_mode(), 0);
}

// One rectangle copy: source corner, destination corner, width and height in pixels, then the
// expected number of fmemmove runs and the offsets and byte count of the first.
struct RectCase {
  const char *what;
  int16_t sx, sy, dx, dy, w, h;
  size_t runs;
  uint16_t first_dst, first_src, bytes;  // of the first run
};

TEST_F(PagesTest, RectangleCopyClipping) {
  // Offsets are 80 * y + x / 4 and byte counts (w + 3) / 4 after clipping: in "left clip" the 8
  // pixels left of x 0 are dropped, leaving 32 pixels, 8 bytes, that start 2 bytes into the
  // source; a full 320-pixel width becomes one run of 150 * 80 = 12000 bytes.
  const RectCase cases[] = {
      {"one column", 0, 0, 2, 0, 4, 1, 1, 0, 0, 1},
      {"left clip", 0, 0, -8, 0, 40, 1, 1, 0, 2, 8},
      {"right clip", 0, 0, 300, 0, 40, 1, 1, 75, 0, 5},
      {"top clip", 0, 0, 0, -10, 8, 30, 20, 0, 800, 2},
      {"bottom clip", 0, 0, 0, 190, 8, 20, 10, 15200, 0, 2},
      {"partial column", 4, 2, 8, 3, 5, 1, 1, 242, 161, 2},
      {"whole lines", 0, 10, 0, 50, 320, 150, 1, 4000, 800, 12000},
      {"left of the clip", 0, 0, -40, 0, 40, 10, 0, 0, 0, 0},
      {"right of the clip", 0, 0, 320, 0, 8, 10, 0, 0, 0, 0},
      {"above the clip", 0, 0, 0, -20, 8, 20, 0, 0, 0, 0},
      {"below the clip", 0, 0, 0, 200, 8, 20, 0, 0, 0, 0},
  };
  for (const RectCase &tc : cases) {
    SetUp();
    SCOPED_TRACE(tc.what);
    sysv::draw_page.set(0xA000);
    kit_call(0x04A4, 0x12D6, {0xAC00, uint16_t(tc.sx), uint16_t(tc.sy), uint16_t(tc.dx), uint16_t(tc.dy),
                              uint16_t(tc.w), uint16_t(tc.h)});
    ASSERT_EQ(crt.fmemmove->calls.size(), tc.runs);
    if (!tc.runs) continue;
    const std::vector<uint16_t> &a = crt.fmemmove->calls[0].args;
    // The run's arguments in order: destination offset and segment, source offset and segment,
    // byte count.
    EXPECT_EQ(a, (std::vector<uint16_t>{tc.first_dst, 0xA000, tc.first_src, 0xAC00, tc.bytes}));
    if (tc.runs > 1) {
      const std::vector<uint16_t> &b = crt.fmemmove->calls[1].args;
      EXPECT_EQ(b[0], tc.first_dst + 80);
      EXPECT_EQ(b[2], tc.first_src + 80);
    }
  }
}

TEST_F(PagesTest, RectangleCopyHonoursAnInnerClipAndLeavesTheRegistersAlone) {
  sysv::clip_x_min.set(16);
  sysv::clip_x_max.set(64);
  sysv::clip_y_min.set(8);
  sysv::clip_y_max.set(12);
  paint_source(kPlaneOffAC00);
  sysv::draw_page.set(0xA000);
  kit_call(0x04A4, 0x1189, {0x0F});
  // Here the caller selects all planes and write mode 1 before the copy, and the checks after it
  // show the routine leaves both as they were.
  kit_call(0x04A4, 0x116C, {1});
  kit_call(0x04A4, 0x12D6, {0xAC00, 0, 0, 0, 0, 100, 100});
  EXPECT_EQ(write_mode(), 1);
  EXPECT_EQ(map_mask(), 0x0F);
  kit_call(0x04A4, 0x116C, {0});
  for (int x = 0; x < 80; ++x)
    for (int y = 0; y < 16; ++y) {
      bool inside = x >= 16 && x < 64 && y >= 8 && y < 12;
      EXPECT_EQ(pixel(kPlaneOffA000, x, y), inside ? pixel(kPlaneOffAC00, x, y) : 0) << x << "," << y;
    }
}

TEST_F(PagesTest, RectangleCopyLeftClipStartsFurtherRightInTheSource) {
  paint_source(kPlaneOffA800);
  sysv::draw_page.set(0xA400);
  kit_call(0x04A4, 0x1189, {0x0F});
  kit_call(0x04A4, 0x116C, {1});
  // Destination x -8 with width 40: the clipped 8 pixels are skipped in the source too, so
  // destination x 0 to 31 take source x 8 to 39, for rows 5 and 6 copied to 20 and 21.
  kit_call(0x04A4, 0x12D6, {0xA800, 0, 5, uint16_t(-8), 20, 40, 2});
  for (int x = 0; x < 40; ++x) {
    EXPECT_EQ(pixel(kPlaneOffA400, x, 20), x < 32 ? pixel(kPlaneOffA800, x + 8, 5) : 0) << x;
    EXPECT_EQ(pixel(kPlaneOffA400, x, 21), x < 32 ? pixel(kPlaneOffA800, x + 8, 6) : 0) << x;
  }
  EXPECT_EQ(pixel(kPlaneOffA400, 0, 22), 0);
}

TEST_F(PagesTest, PutPixelWritesOnePlane) {
  sysv::draw_page.set(0xA400);
  kit_call(0x04A4, 0x107D, {5, 0, 0x0133});
  EXPECT_EQ(g_vga.planes[1][kPlaneOffA400 + 1], 0x33);
  EXPECT_EQ(map_mask(), 0x02);
  kit_call(0x04A4, 0x107D, {4, 1, 0x44});
  EXPECT_EQ(g_vga.planes[0][kPlaneOffA400 + 81], 0x44);
  EXPECT_EQ(map_mask(), 0x01);
  // x = -1 on row 2 lands on (319, 1): plane -1 & 3 = 3 and byte 160 - 1 = 159, the end of the row
  // above.
  kit_call(0x04A4, 0x107D, {uint16_t(-1), 2, 0x55});
  EXPECT_EQ(pixel(kPlaneOffA400, 319, 1), 0x55) << "the row above";
  EXPECT_EQ(map_mask(), 0x08);
  for (int p : {0, 2, 3}) EXPECT_EQ(g_vga.planes[p][kPlaneOffA400 + 1], 0);
  for (int p : {1, 2, 3}) EXPECT_EQ(g_vga.planes[p][kPlaneOffA400 + 81], 0);
}

TEST_F(PagesTest, ClearTouchesOnlyTheDrawPage) {
  for (auto &plane : g_vga.planes) std::fill(std::begin(plane), std::end(plane), 0x55);
  g_vga.seq[2] = 0x04;
  sysv::draw_page.set(0xA400);
  // Colour 0, the low byte of 0100h, fills exactly kPageBytes in each plane of the draw page
  // whatever the map mask was, and leaves the mask at 0Fh.
  kit_call(0x04A4, 0x10D2, {0x0100});
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(g_vga.planes[p][kPlaneOffA400], 0);
    EXPECT_EQ(g_vga.planes[p][kPlaneOffA400 + kPageBytes - 1], 0);
    EXPECT_EQ(g_vga.planes[p][kPlaneOffA400 + kPageBytes], 0x55);
    EXPECT_EQ(g_vga.planes[p][kPlaneOffA400 - 1], 0x55);
    EXPECT_EQ(g_vga.planes[p][kPlaneOffA000], 0x55);
  }
  EXPECT_EQ(map_mask(), 0x0F);
}

TEST_F(PagesTest, SwapAlternatesTheShownPages) {
  EXPECT_EQ(sysv::draw_page.get(), 0xA400);
  kit_call(0x04A4, 0x1107);
  EXPECT_EQ(sysv::draw_page.get(), 0xA000);
  kit_call(0x04A4, 0x1107);
  EXPECT_EQ(sysv::draw_page.get(), 0xA400);
}

}  // namespace

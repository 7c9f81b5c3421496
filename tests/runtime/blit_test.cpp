/*
 * Tests the blitter entries by calling them the way translated code does and reading the results
 * straight out of the emulated VGA planes, the port-write log and emulated memory. SetUp fills
 * every plane byte with a background value, registers the blitter, and sets the draw page,
 * full-screen clip and draw mode 0. It then hooks a port trace, so each test sees only the writes
 * made by its own calls. Sprites and glyphs are poked at fixed far addresses before each call.
 * page_diff compares a whole page against a per-pixel expectation, so every case checks both what
 * was drawn and that nothing else changed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/blit.h"
#include "runtime/loader.h"
#include "runtime/memory.h"
#include "runtime/ports.h"
#include "runtime/registry.h"
#include "runtime/vga.h"
#include "tests/support/testkit.h"

namespace {

// page_px maps each page to plane offset (page - A000h) << 4: A000h starts at 0, A400h at 4000h
// and A800h at 8000h, 16384 bytes apart.
constexpr uint16_t kPageA = 0xA000;
constexpr uint16_t kPageB = 0xA400;
constexpr uint16_t kBackPage = 0xA800;
constexpr uint8_t kBg = 0xEE;  // what every plane byte holds before a test draws
// At 80 bytes a row, rows 205..209 of one page lie in the first bytes of the next page, so stray
// writes past the bottom are caught there too.
constexpr int kCheckRows = 210;
constexpr int kPageRows = 200;
constexpr int kCheckCols = 320;

// Fixed far addresses where put_sprite and put_glyph place the sprite entry, its pixels and the
// glyph bits before a call.
constexpr uint16_t kEntrySeg = 0x3000;
constexpr uint16_t kEntryOff = 0x0100;
constexpr uint16_t kPixelSeg = 0x4000;
constexpr uint16_t kPixelOff = 0x0010;
constexpr uint16_t kGlyphSeg = 0x4800;
constexpr uint16_t kGlyphOff = 0x0020;

// Entry offsets inside the blitter image; the registration test pairs each of them with its
// registered name.
constexpr uint16_t kEntSprite = 0x002D;
constexpr uint16_t kEntMono = 0x01A7;
constexpr uint16_t kEntOpaque = 0x030D;
constexpr uint16_t kEntGlyph16 = 0x0390;
constexpr uint16_t kEntGlyph8x16 = 0x0466;
constexpr uint16_t kEntGlyph8x8 = 0x056C;
constexpr uint16_t kEntShrunk = 0x061C;
constexpr uint16_t kEntShowPage = 0x070C;
constexpr uint16_t kEntScroll = 0x0721;
constexpr uint16_t kEntScale = 0x07AE;

// The field order is x_min, x_max, y_min, y_max. The expectations treat the minimums as inclusive
// and the maximums as exclusive.
constexpr BlitClip kFullClip{0, 320, 0, 200};

// Negative coordinates travel as two's-complement words, e.g. -6 becomes FFFAh.
uint16_t w16(int v) { return static_cast<uint16_t>(v); }

struct PortWrite {
  uint16_t port;
  uint8_t value;
  bool operator==(const PortWrite &o) const { return port == o.port && value == o.value; }
};

std::vector<PortWrite> g_port_writes;

// Only calls with a nonzero direction are logged; the tests compare this log with the sequencer
// and CRTC writes they expect.
void record_port(int direction, uint16_t port, uint8_t value) {
  if (direction) g_port_writes.push_back(PortWrite{port, value});
}

// Four pixels share one offset, one in each plane, e.g. page A400h at (5, 2) gives plane 1, offset
// 4000h + 160 + 1 = 40A1h. The 16-bit cast wraps offsets that run past the last page.
uint8_t &page_px(uint16_t page, int x, int y) {
  uint16_t off = static_cast<uint16_t>(((page - kPageA) << 4) + y * 80 + (x >> 2));
  return g_vga.planes[x & 3][off];
}

// First pixel of the page (by default rows 0..209, so that draws past row
// 199 show) that differs from the expectation, or "" when none does.
std::string page_diff(uint16_t page, const std::function<int(int, int)> &expect, int rows = kCheckRows) {
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < kCheckCols; ++x) {
      // expect returns an int so that kBg and pixel values compare against the stored byte without
      // truncation.
      int want = expect(x, y);
      int got = page_px(page, x, y);
      if (want != got) {
        std::ostringstream s;
        s << "pixel (" << x << ", " << y << "): want " << want << ", got " << got;
        return s.str();
      }
    }
  return "";
}

// Only the page's own 200 rows: the next page begins 4.8 rows after them.
bool untouched(uint16_t page) {
  return page_diff(page, [](int, int) { return kBg; }, kPageRows).empty();
}

// Values run from 1 to 250 and are never 0, so a patterned sprite has transparent pixels only
// where with_holes puts them.
uint8_t pattern(int c, int r) { return static_cast<uint8_t>(1 + (c * 7 + r * 13) % 250); }

struct TestSprite {
  int w, h;
  std::vector<uint8_t> px;
  int at(int c, int r) const { return px[size_t(r) * w + c]; }
};

TestSprite patterned(int w, int h, bool with_holes = false) {
  TestSprite s{w, h, {}};
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) s.px.push_back(with_holes && (c + r) % 5 == 0 ? 0 : pattern(c, r));
  return s;
}

void put_sprite(const TestSprite &s) {
  // The 11-byte entry holds the width word, the height word, three zero bytes, then the pixel
  // data's far pointer as offset and segment, both little-endian, starting at byte 7.
  kit_poke(kEntrySeg, kEntryOff,
           {uint8_t(s.w), uint8_t(s.w >> 8), uint8_t(s.h), uint8_t(s.h >> 8), 0, 0, 0, uint8_t(kPixelOff),
            uint8_t(kPixelOff >> 8), uint8_t(kPixelSeg), uint8_t(kPixelSeg >> 8)});
  kit_poke(kPixelSeg, kPixelOff, s.px);
}

void put_glyph(const std::vector<uint8_t> &bits) { kit_poke(kGlyphSeg, kGlyphOff, bits); }

class BlitTest : public testing::Test {
 protected:
  void SetUp() override {
    // kit_reset runs first so that the plane fill, the registration and the blitter variables are
    // all set on fresh state. The trace is hooked last, so the setup's own writes never reach the
    // log.
    kit_reset();
    vga_kez_set_mode_y(&g_vga);
    std::memset(g_vga.planes, kBg, sizeof g_vga.planes);
    blit_10a7_register();
    blit_set_draw_page(kPageB);
    blit_set_clip(kFullClip);
    blit_set_draw_mode(0);
    g_port_writes.clear();
    g_io.trace = record_port;
  }

  // Calls an entry as translated code does and checks that it returns as
  // RETF would, every register kept.
  void call(uint16_t entry, std::initializer_list<uint16_t> args) {
    // The whole CPU state is copied and then compared byte for byte, so a change to any register
    // or flag fails the test.
    CpuState before = g_cpu;
    kit_call(kBlitImageSeg, entry, args);
    EXPECT_EQ(0, std::memcmp(&before, &g_cpu, sizeof before)) << "registers changed by entry " << entry;
  }

  // Arguments go in the order x, y, then the sprite entry's offset and segment.
  void call_sprite(uint16_t entry, int x, int y) { call(entry, {w16(x), w16(y), kEntryOff, kEntrySeg}); }
};

// ---- sprite_centred through blit_sprite -------------------------------------

struct ClipCase {
  const char *name;
  int w, h;
  int x, y;
  BlitClip clip;
};

// The top-left corner is (x - w/2, y - h/2). For example, "left edge cuts 4 columns" gives left =
// 4 - 8 = -4, so source columns 0..3 are dropped, and "right edge keeps 10 columns" gives left =
// 310, so columns 310..319 remain. The cases at y_max, y_min, x_max and x_min sit exactly one edge
// outside and must draw nothing.
const ClipCase kClipCases[] = {
    {"inside", 16, 16, 160, 100, kFullClip},
    {"left edge cuts 4 columns", 16, 16, 4, 100, kFullClip},
    {"right edge keeps 10 columns", 16, 16, 318, 100, kFullClip},
    {"top edge", 16, 16, 100, 3, kFullClip},
    {"bottom edge", 16, 16, 100, 197, kFullClip},
    {"top-left corner", 16, 16, -6, -6, kFullClip},
    {"bottom-right corner of a narrow band", 16, 16, 279, 165, {40, 280, 30, 170}},
    {"top-left corner of a narrow band", 16, 16, 42, 31, {40, 280, 30, 170}},
    {"odd size halves truncate", 5, 3, 1, 10, kFullClip},
    {"wide sprite cut at the top and left", 24, 10, 5, 2, kFullClip},
    {"tall sprite cut at the top and right", 6, 20, 318, 4, kFullClip},
    {"wide sprite cut by a band", 30, 7, 45, 31, {40, 280, 30, 170}},
    {"top edge at y_max", 16, 16, 100, 208, kFullClip},
    {"bottom edge at y_min", 16, 16, 100, -8, kFullClip},
    {"left edge at x_max", 16, 16, 328, 100, kFullClip},
    {"right edge at x_min", 16, 16, -8, 100, kFullClip},
    {"below a narrow band", 16, 16, 100, 178, {40, 280, 30, 170}},
    {"empty sprite", 0, 0, 100, 100, kFullClip},
};

TEST_F(BlitTest, SpriteIsCentredAndClippedAtEveryEdge) {
  for (const ClipCase &k : kClipCases) {
    SCOPED_TRACE(k.name);
    // The fixture already ran SetUp once; calling it again for each case restores the background,
    // the draw page, the mode and an empty port log.
    SetUp();
    blit_set_clip(k.clip);
    TestSprite s = patterned(k.w, k.h);
    put_sprite(s);
    call_sprite(kEntSprite, k.x, k.y);
    // Integer halving truncates: a 5x3 sprite at (1, 10) starts at (-1, 9).
    int left = k.x - k.w / 2, top = k.y - k.h / 2;
    EXPECT_EQ("", page_diff(kPageB, [&](int x, int y) {
                bool inside = x >= k.clip.x_min && x < k.clip.x_max && y >= k.clip.y_min && y < k.clip.y_max;
                bool on = x >= left && x < left + k.w && y >= top && y < top + k.h;
                return inside && on ? s.at(x - left, y - top) : kBg;
              }));
    EXPECT_TRUE(untouched(kPageA));
  }
}

TEST_F(BlitTest, LeftCutStartsAtSourceColumnFourInPlaneZero) {
  TestSprite s = patterned(16, 16);
  put_sprite(s);
  call_sprite(kEntSprite, 4, 100);
  // At x = 4 the sprite starts at (-4, 92). Screen column 0 is plane 0, byte 0 of row 92 on page
  // B, and it holds source column 4. Source column 15 lands on x = 11, which is plane 3, byte 2.
  // Byte 3 of plane 0 is x = 12, one past the sprite.
  EXPECT_EQ(g_vga.planes[0][0x4000 + 92 * 80], s.at(4, 0));
  EXPECT_EQ(g_vga.planes[3][0x4000 + 92 * 80 + 2], s.at(15, 0));
  EXPECT_EQ(g_vga.planes[0][0x4000 + 92 * 80 + 3], kBg);
}

TEST_F(BlitTest, SpriteSelectsThePlaneOnlyForOpaquePixels) {
  put_sprite(TestSprite{3, 1, {5, 0, 7}});
  call_sprite(kEntSprite, 3, 0);  // left 2: planes 2, 3, then 0 of the next byte
  // The index register is written once, then one mask for each opaque pixel and none for the
  // transparent one. The last mask stays in the sequencer afterwards.
  std::vector<PortWrite> want{{0x3C4, 2}, {0x3C5, 0x44}, {0x3C5, 0x11}};
  EXPECT_EQ(g_port_writes, want);
  EXPECT_EQ(page_px(kPageB, 2, 0), 5);
  EXPECT_EQ(page_px(kPageB, 3, 0), kBg);
  EXPECT_EQ(page_px(kPageB, 4, 0), 7);
  EXPECT_EQ(g_vga.seq_index, 2);
  EXPECT_EQ(g_vga.seq[2], 0x11);
}

TEST_F(BlitTest, SpriteOutsideTheClipTouchesNoPort) {
  put_sprite(patterned(16, 16));
  // The sprite starts at row 200, entirely below the clip, so not even the index write happens.
  call_sprite(kEntSprite, 100, 208);
  EXPECT_TRUE(g_port_writes.empty());
}

struct ColourCase {
  const char *name;
  uint16_t entry;
  uint8_t mode;
  uint8_t pixel;
  int want;  // kBg: nothing stored
};

// Each case draws a single pixel at (50, 60) and reads back the byte. For example, with mode 7 the
// pixel 3Bh keeps none of bits 44h, yet it still overwrites the background with 0.
const ColourCase kColourCases[] = {
    {"stored as is", kEntSprite, 0, 0x45, 0x45},
    {"flash colour", kEntSprite, 100, 0x45, 1},
    {"dimmed keeps bits 44h", kEntSprite, 7, 0x45, 0x44},
    {"dimmed to 0 is still stored", kEntSprite, 7, 0x3B, 0},
    {"source 0 is transparent", kEntSprite, 0, 0, kBg},
    {"source 0 stays transparent when flashing", kEntSprite, 100, 0, kBg},
    {"mono in colour 0", kEntMono, 0, 0x45, 0},
    {"mono in draw_mode", kEntMono, 9, 0x45, 9},
    {"mono keeps 0 transparent", kEntMono, 9, 0, kBg},
};

TEST_F(BlitTest, DrawModeColourRule) {
  for (const ColourCase &k : kColourCases) {
    SCOPED_TRACE(k.name);
    SetUp();
    blit_set_draw_mode(k.mode);
    put_sprite(TestSprite{1, 1, {k.pixel}});
    call_sprite(k.entry, 50, 60);
    EXPECT_EQ(page_px(kPageB, 50, 60), k.want);
  }
}

TEST_F(BlitTest, SpriteDrawsIntoTheChosenPage) {
  blit_set_draw_page(kBackPage);
  TestSprite s = patterned(8, 8);
  put_sprite(s);
  call_sprite(kEntSprite, 10, 10);
  // An 8x8 sprite centred at (10, 10) has its corner at (6, 6).
  EXPECT_EQ(page_px(kBackPage, 6, 6), s.at(0, 0));
  EXPECT_TRUE(untouched(kPageB));
}

// ---- blit_sprite_opaque --------------------------------------------------------

TEST_F(BlitTest, OpaqueSpriteWritesEveryPixelFromItsCornerUnclipped) {
  // The clip band excludes (13, 7), and the sprite is placed by its top-left corner rather than
  // centred; both facts must be ignored for this test to pass.
  blit_set_clip({40, 280, 30, 170});
  TestSprite s = patterned(5, 3, true);
  put_sprite(s);
  call_sprite(kEntOpaque, 13, 7);
  EXPECT_EQ("", page_diff(kPageB, [&](int x, int y) {
              bool on = x >= 13 && x < 18 && y >= 7 && y < 10;
              return on ? s.at(x - 13, y - 7) : kBg;
            }));
  // One index write plus one mask for each of the 5 x 3 pixels, including the holes, which are
  // stored as 0 instead of being skipped.
  EXPECT_EQ(g_port_writes.size(), 1u + 15u);
}

TEST_F(BlitTest, OpaqueSpriteOfNoWidthOrHeightDrawsNothing) {
  // A zero width with a nonzero height, and the reverse, must each leave both the port log and the
  // page untouched.
  for (TestSprite s : {TestSprite{0, 4, {}}, TestSprite{4, 0, {}}}) {
    SetUp();
    put_sprite(s);
    call_sprite(kEntOpaque, 100, 100);
    EXPECT_TRUE(g_port_writes.empty());
    EXPECT_TRUE(untouched(kPageB));
  }
}

// ---- glyphs ---------------------------------------------------------------------

std::vector<uint8_t> glyph16_bits() {
  std::vector<uint8_t> g;
  for (int r = 0; r < 16; ++r) {
    // Each row takes two bytes, left half first. The XOR with row multiples gives every row a
    // different bit pattern.
    g.push_back(static_cast<uint8_t>(0x81 ^ (r * 0x11)));
    g.push_back(static_cast<uint8_t>(0x3C ^ (r * 0x0B)));
  }
  return g;
}

bool glyph16_bit(const std::vector<uint8_t> &g, int col, int row) {
  // The most significant bit is the leftmost column of each half.
  uint8_t b = g[size_t(row) * 2 + (col >= 8)];
  return b & (0x80 >> (col & 7));
}

struct GlyphClipCase {
  const char *name;
  int16_t y_min, y_max;
  int y;
  int first, rows;  // glyph rows drawn
};

// Examples: y = 196 with y_max 200 keeps rows 196..199. y = 37 with y_min 40 skips 3 rows and
// keeps 13. y = 46 in the band 50..58 skips 4 rows and keeps 8.
const GlyphClipCase kGlyphClipCases[] = {
    {"inside", 0, 200, 50, 0, 16},
    {"four rows above y_max", 0, 200, 196, 0, 4},
    {"at y_max", 40, 160, 160, 0, 0},
    {"16 rows above y_min", 40, 160, 24, 0, 0},
    {"3 rows cut at the top", 40, 160, 37, 3, 13},
    {"band of 8 rows", 50, 58, 46, 4, 8},
    {"empty band", 50, 50, 40, 0, 0},
    {"inverted band", 60, 55, 48, 0, 0},
};

TEST_F(BlitTest, Glyph16ClipsTopAndBottom) {
  const int x = 5;  // not on a plane boundary: both halves rotate their masks
  std::vector<uint8_t> g = glyph16_bits();
  for (const GlyphClipCase &k : kGlyphClipCases) {
    SCOPED_TRACE(k.name);
    SetUp();
    blit_set_clip({0, 320, k.y_min, k.y_max});
    put_glyph(g);
    // Arguments are x, y, the colour word, and the glyph bits' offset and segment.
    call(kEntGlyph16, {x, w16(k.y), 0x1234, kGlyphOff, kGlyphSeg});
    int top = k.y + k.first;
    EXPECT_EQ("", page_diff(kPageB, [&](int px, int py) {
                bool on = px >= x && px < x + 16 && py >= top && py < top + k.rows;
                // Only the colour word's low byte, 34h, is stored, and only for set bits; clear
                // bits leave the background.
                return on && glyph16_bit(g, px - x, py - k.y) ? 0x34 : kBg;
              }));
    if (k.rows == 0) {
      EXPECT_TRUE(g_port_writes.empty());
    }
  }
}

const uint8_t kGlyph8[16] = {0x80, 0x41, 0x22, 0x14, 0x08, 0xFF, 0x00, 0xAA,
                             0x55, 0x0F, 0xF0, 0x3C, 0xC3, 0x18, 0x81, 0x7E};

struct Glyph8Case {
  const char *name;
  uint16_t entry;
  uint16_t colour;
  int16_t y_min, y_max;
  int y;
  int first, rows;
};

// Cases with a high colour byte of 1 paint clear bits with 0, while a high byte of 0 leaves clear
// bits alone. The 8x8 cases draw all 8 rows even outside the band. "Cut at the top" starts at y =
// 35 against y_min 40, which skips 5 rows.
const Glyph8Case kGlyph8Cases[] = {
    {"8x16 solid cell", kEntGlyph8x16, 0x010F, 0, 200, 50, 0, 16},
    {"8x16 set bits only", kEntGlyph8x16, 0x000F, 0, 200, 50, 0, 16},
    {"8x16 colour word 0100h paints the cell 0", kEntGlyph8x16, 0x0100, 0, 200, 50, 0, 16},
    {"8x16 colour word 00FFh", kEntGlyph8x16, 0x00FF, 0, 200, 50, 0, 16},
    {"8x16 four rows above y_max", kEntGlyph8x16, 0x010F, 0, 200, 196, 0, 4},
    {"8x16 cut at the top", kEntGlyph8x16, 0x000F, 40, 160, 35, 5, 11},
    {"8x16 empty band", kEntGlyph8x16, 0x010F, 50, 50, 40, 0, 0},
    {"8x8 is never clipped", kEntGlyph8x8, 0x010F, 0, 200, 196, 0, 8},
    {"8x8 above the band", kEntGlyph8x8, 0x000F, 40, 160, 30, 0, 8},
};

TEST_F(BlitTest, Glyph8BackgroundRuleAndClipping) {
  const int x = 6;
  for (const Glyph8Case &k : kGlyph8Cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    blit_set_clip({0, 320, k.y_min, k.y_max});
    put_glyph(std::vector<uint8_t>(kGlyph8, kGlyph8 + 16));
    call(k.entry, {x, w16(k.y), k.colour, kGlyphOff, kGlyphSeg});
    int top = k.y + k.first;
    EXPECT_EQ("", page_diff(kPageB, [&](int px, int py) {
                if (px < x || px >= x + 8 || py < top || py >= top + k.rows) return int(kBg);
                // Rows are indexed from y itself, so a top cut also skips the matching glyph rows.
                bool set = kGlyph8[py - k.y] & (0x80 >> (px - x));
                if (set) return k.colour & 0xFF;
                return k.colour >= 0x100 ? 0 : int(kBg);
              }));
  }
}

TEST_F(BlitTest, GlyphSelectsThePlaneForEveryColumn) {
  put_glyph(std::vector<uint8_t>(kGlyph8, kGlyph8 + 16));
  call(kEntGlyph8x8, {1, 0, 0x000F, kGlyphOff, kGlyphSeg});
  size_t masks = 0;
  for (const PortWrite &p : g_port_writes) masks += p.port == 0x3C5;
  // 8 rows x 8 columns gives 64 masks, one for every glyph pixel whether its bit is set or not.
  EXPECT_EQ(masks, 64u);
  EXPECT_EQ(g_port_writes.front(), (PortWrite{0x3C4, 2}));
  // The first column, x = 1, falls in plane 1.
  EXPECT_EQ(g_port_writes[1], (PortWrite{0x3C5, 0x22}));
}

// ---- blit_sprite_shrunk ---------------------------------------------------------

struct ShrinkCase {
  const char *name;
  uint16_t factor;
  int dw, dh;  // 0: nothing drawn
};

// The drawn size is the sprite's 64x32 divided by the factor's low byte, truncated: factor 3 gives
// 21x10. A factor of 0, or one that leaves a zero width or height (33 for the height, 65 for the
// width), draws nothing.
const ShrinkCase kShrinkCases[] = {
    {"factor 2", 2, 32, 16},
    {"factor from the low byte", 0x0103, 21, 10},
    {"factor 1 is full size", 1, 64, 32},
    {"factor 0", 0, 0, 0},
    {"factor 0 in the low byte", 0x0100, 0, 0},
    {"factor over the height", 33, 0, 0},
    {"factor over the width", 65, 0, 0},
};

TEST_F(BlitTest, ShrunkSpriteSamplesEveryFactorthPixelUnclipped) {
  const int x = 150, y = 100;
  TestSprite s = patterned(64, 32, true);
  for (const ShrinkCase &k : kShrinkCases) {
    SCOPED_TRACE(k.name);
    SetUp();
    // The clip is a single pixel, yet the whole shrunk image is expected, so the entry must not
    // clip.
    blit_set_clip({150, 151, 100, 101});
    put_sprite(s);
    call(kEntShrunk, {x, y, k.factor, kEntryOff, kEntrySeg});
    int f = k.factor & 0xFF;
    int left = x - k.dw / 2, top = y - k.dh / 2;
    EXPECT_EQ("", page_diff(kPageB, [&](int px, int py) {
                if (px < left || px >= left + k.dw || py < top || py >= top + k.dh) return int(kBg);
                // Every f-th column and row is sampled from the sprite's corner, and zero source
                // pixels stay transparent.
                int p = s.at((px - left) * f, (py - top) * f);
                return p ? p : int(kBg);
              }));
    if (k.dw == 0) {
      EXPECT_TRUE(g_port_writes.empty());
    }
  }
}

TEST_F(BlitTest, ShrunkSpriteNeedsAtMost255ColumnsAndRows) {
  struct Case {
    int w, h;
    uint16_t factor;
    int dw, dh;  // 0: nothing drawn
  } cases[] = {
      {255, 1, 1, 255, 1}, {256, 1, 1, 0, 0}, {1, 255, 1, 1, 255},
      {1, 256, 1, 0, 0},   {511, 2, 2, 255, 1}, {512, 2, 2, 0, 0},
      // The row stride takes the width's low byte: 300 steps 2 x 44.
      {300, 4, 2, 150, 2},
  };
  const int x = 160, y = 127;
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << " by " << k.factor);
    SetUp();
    TestSprite s = patterned(k.w, k.h);
    put_sprite(s);
    call(kEntShrunk, {x, y, k.factor, kEntryOff, kEntrySeg});
    // The sprite has no holes, so each drawn pixel costs exactly one mask on top of the single
    // index write.
    EXPECT_EQ(g_port_writes.size(), k.dw ? 1u + size_t(k.dw) * k.dh : 0u);
    int left = x - k.dw / 2, top = y - k.dh / 2;
    EXPECT_EQ("", page_diff(kPageB, [&](int px, int py) {
                bool on = px >= left && px < left + k.dw && py >= top && py < top + k.dh;
                // Rows step by the width's low byte times the factor: 300 & FFh = 44, so each
                // output row skips 88 source bytes.
                int at = (py - top) * ((k.w & 0xFF) * k.factor) + (px - left) * k.factor;
                return on ? s.px[size_t(at)] : kBg;
              }, 255));
  }
}

// ---- blit_scale_sprite ----------------------------------------------------------

constexpr uint16_t kScaleSeg = 0x5000;
constexpr uint16_t kScaleOff = 0xFFF0;  // the output wraps within its segment

TEST_F(BlitTest, ScaleDoublesA4x4SpriteTo8x8) {
  TestSprite s{4, 4, {1, 2, 3, 4, 5, 0, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
  put_sprite(s);
  // Arguments are the output width and height, the source entry's offset and segment, then the
  // output buffer's offset and segment.
  call(kEntScale, {8, 8, kEntryOff, kEntrySeg, kScaleOff, kScaleSeg});
  std::vector<uint8_t> want;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) want.push_back(static_cast<uint8_t>(s.at(c / 2, r / 2)));
  // The first 16 output bytes sit at FFF0h..FFFFh and the remaining 48 wrap to 0000h..002Fh.
  std::vector<uint8_t> got = kit_peek(kScaleSeg, 0xFFF0, 16);
  std::vector<uint8_t> rest = kit_peek(kScaleSeg, 0x0000, 48);
  got.insert(got.end(), rest.begin(), rest.end());
  EXPECT_EQ(got, want);
  // The byte after the 64 output bytes must still hold 0, so nothing is written beyond dw x dh.
  EXPECT_EQ(rd8(kScaleSeg, 48), 0);
  EXPECT_TRUE(untouched(kPageB));
}

// Rows are picked by the height and columns by the width: a sprite of
// another width than height shows a swap that a square one hides.
TEST_F(BlitTest, ScaleSamplesRowsByHeightAndColumnsByWidth) {
  // Pixel (c, r) holds 10h * r + c + 1.
  auto sprite = [](int w, int h) {
    TestSprite s{w, h, {}};
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) s.px.push_back(static_cast<uint8_t>(0x10 * r + c + 1));
    return s;
  };
  // Each expected output matches source index = output index x source size / output size,
  // truncated. For example, a 3-row source stretched to 5 rows samples rows 0, 0, 1, 1, 2.
  struct Case {
    int w, h, dw, dh;
    std::vector<uint8_t> out;
  } cases[] = {
      {4, 4, 2, 2, {0x01, 0x03, 0x21, 0x23}},
      // Rows 0, 0, 1, 1, 2 of 3; columns 0, 1, 3, 4 of 6.
      {6, 3, 4, 5, {0x01, 0x02, 0x04, 0x05, 0x01, 0x02, 0x04, 0x05, 0x11, 0x12,
                    0x14, 0x15, 0x11, 0x12, 0x14, 0x15, 0x21, 0x22, 0x24, 0x25}},
      // Rows 0, 2, 4 of 6; columns 0, 0, 1, 1, 2 of 3.
      {3, 6, 5, 3, {0x01, 0x01, 0x02, 0x02, 0x03, 0x21, 0x21, 0x22, 0x22, 0x23, 0x41, 0x41, 0x42, 0x42, 0x43}},
      // Shrinking a wide sprite to one column and one row keeps pixel (0, 0).
      {7, 2, 1, 1, {0x01}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << " to " << k.dw << "x" << k.dh);
    SetUp();
    put_sprite(sprite(k.w, k.h));
    // The buffer is prefilled with kBg so that a write past dw x dh shows up in the extra expected
    // byte.
    kit_poke(kScaleSeg, 0x0100, std::vector<uint8_t>(64, kBg));
    call(kEntScale, {w16(k.dw), w16(k.dh), kEntryOff, kEntrySeg, 0x0100, kScaleSeg});
    std::vector<uint8_t> want = k.out;
    want.push_back(kBg);
    EXPECT_EQ(kit_peek(kScaleSeg, 0x0100, want.size()), want);
  }
}

TEST_F(BlitTest, ScaleToNoWidthOrHeightWritesNothing) {
  put_sprite(patterned(4, 4));
  call(kEntScale, {0, 8, kEntryOff, kEntrySeg, 0x0100, kScaleSeg});
  call(kEntScale, {8, 0, kEntryOff, kEntrySeg, 0x0100, kScaleSeg});
  // Both zero-size calls must leave the buffer at the zero it held after kit_reset.
  EXPECT_EQ(kit_peek(kScaleSeg, 0x0100, 64), std::vector<uint8_t>(64, 0));
}

// ---- blit_scroll_strip ----------------------------------------------------------

constexpr int kBandY = 10;
constexpr int kBandRows = 3;

// Every plane, row and column gets a different byte, so a byte moved to the wrong place is
// detected.
uint8_t band_byte(int plane, int row, int col) { return static_cast<uint8_t>(col + 100 * plane + row); }

void fill_band(uint16_t page) {
  for (int p = 0; p < 4; ++p)
    for (int k = 0; k < kBandRows; ++k)
      for (int col = 0; col < 80; ++col) {
        uint16_t off = static_cast<uint16_t>(((page - kPageA) << 4) + (kBandY + k) * 80 + col);
        g_vga.planes[p][off] = band_byte(p, k, col);
      }
}

uint8_t plane_byte(uint16_t page, int p, int row, int col) {
  return g_vga.planes[p][static_cast<uint16_t>(((page - kPageA) << 4) + row * 80 + col)];
}

TEST_F(BlitTest, ScrollStripRotatesTheBandLeft) {
  fill_band(kBackPage);
  // Write mode 3 beforehand: both low bits must be replaced, bit 6 kept.
  g_vga.gc[5] = 0x43;
  // Arguments are the first row, the row count, the amount in bytes, and the page to scroll.
  call(kEntScroll, {kBandY, kBandRows, 2, kBackPage});
  for (int p = 0; p < 4; ++p)
    for (int k = 0; k < kBandRows; ++k)
      for (int col = 0; col < 80; ++col) {
        SCOPED_TRACE(testing::Message() << "plane " << p << " row " << k << " column " << col);
        // Each band row of the given page shifts left by 2 bytes in every plane, and the 2 bytes
        // pushed out re-enter at columns 78 and 79.
        EXPECT_EQ(plane_byte(kBackPage, p, kBandY + k, col), band_byte(p, k, (col + 2) % 80));
        uint8_t shown = plane_byte(kPageB, p, kBandY + k, col);
        // The draw page receives only the bytes that wrapped: columns 78 and 79 get the old
        // columns 0 and 1, and everything else keeps the background.
        EXPECT_EQ(shown, col >= 78 ? band_byte(p, k, col - 78) : kBg);
      }
  for (int p = 0; p < 4; ++p) {
    // The bytes just outside the band, before it, after it and on the draw page, prove that the
    // copy stays within the given rows.
    EXPECT_EQ(plane_byte(kBackPage, p, kBandY - 1, 79), kBg);
    EXPECT_EQ(plane_byte(kBackPage, p, kBandY + kBandRows, 0), kBg);
    EXPECT_EQ(plane_byte(kPageB, p, kBandY + kBandRows, 78), kBg);
  }
  // Afterwards all four planes are enabled and the write mode bits read 1, with bit 6 of the old
  // value kept: 43h becomes 41h.
  EXPECT_EQ(g_vga.seq[2], 0x0F);
  EXPECT_EQ(g_vga.gc[5], 0x41);
}

TEST_F(BlitTest, ScrollStripByNothingLeavesTheDrawPage) {
  fill_band(kBackPage);
  // An amount of 0 must leave the band in place and write nothing to the draw page, but it still
  // switches the write mode to 1.
  call(kEntScroll, {kBandY, kBandRows, 0, kBackPage});
  EXPECT_EQ(plane_byte(kBackPage, 2, kBandY + 1, 5), band_byte(2, 1, 5));
  EXPECT_TRUE(untouched(kPageB));
  EXPECT_EQ(g_vga.gc[5] & 3, 1);
}

// ---- blit_show_page ---------------------------------------------------------------

TEST_F(BlitTest, ShowPageSetsTheStartAddressHighByte) {
  // The high start byte is the page's plane offset divided by 256: A400h gives 4000h, so 40h.
  const struct {
    uint16_t page;
    uint8_t start_high;
  } cases[] = {{0xA000, 0x00}, {0xA400, 0x40}, {0xA800, 0x80}, {0xAC00, 0xC0}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.page);
    SetUp();
    // A sentinel in the low start register shows that the entry writes only register 0Ch.
    g_vga.crtc[0x0D] = 0x5A;
    blit_set_draw_page(k.page);
    call(kEntShowPage, {});
    std::vector<PortWrite> want{{0x3D4, 0x0C}, {0x3D5, k.start_high}};
    EXPECT_EQ(g_port_writes, want);
    EXPECT_EQ(g_vga.crtc[0x0C], k.start_high);
    EXPECT_EQ(g_vga.crtc[0x0D], 0x5A);
  }
}

TEST_F(BlitTest, ShowPageUsesTheBiosCrtcPort) {
  // The entry reads its CRTC port from the word at 0040:0063, so 3B4h here replaces 3D4h. The draw
  // page is still B, which gives 40h.
  wr16(0x0040, 0x0063, 0x03B4);
  call(kEntShowPage, {});
  std::vector<PortWrite> want{{0x3B4, 0x0C}, {0x3B5, 0x40}};
  EXPECT_EQ(g_port_writes, want);
}

// ---- registration --------------------------------------------------------------

TEST_F(BlitTest, EntriesAreRegisteredUnderTheirNames) {
  const struct {
    uint16_t off;
    const char *name;
  } entries[] = {{0x002D, "blit_sprite"},        {0x01A7, "blit_sprite_mono"},  {0x030D, "blit_sprite_opaque"},
                 {0x0390, "blit_glyph16"},       {0x0466, "blit_glyph8x16"},    {0x056C, "blit_glyph8x8"},
                 {0x061C, "blit_sprite_shrunk"}, {0x070C, "blit_show_page"},    {0x0721, "blit_scroll_strip"},
                 {0x07AE, "blit_scale_sprite"}};
  for (const auto &e : entries) {
    const char *name = nullptr;
    // Both outputs are seeded with values the lookup must overwrite, so a lookup that writes
    // nothing fails the checks.
    uint32_t flags = 1;
    EXPECT_NE(far_lookup_ex(static_cast<uint16_t>(g_load_seg + kBlitImageSeg), e.off, &flags, &name), nullptr);
    EXPECT_STREQ(name, e.name);
    EXPECT_EQ(flags, 0u);
  }
}

TEST_F(BlitTest, VariablesLiveInTheBlitterSegment) {
  blit_set_draw_page(0xA800);
  blit_set_clip({-3, 300, 20, 180});
  blit_set_draw_mode(100);
  // The same base as the mz_load call below plus the blitter's registered segment.
  uint16_t seg = static_cast<uint16_t>(0x0800 + 0x10A7);
  EXPECT_EQ(kit_peek(seg, 0x000A, 11),
            (std::vector<uint8_t>{0x00, 0xA8, 0xFD, 0xFF, 0x2C, 0x01, 20, 0, 180, 0, 100}));
  BlitClip clip = blit_clip();
  EXPECT_EQ(clip.x_min, -3);
  EXPECT_EQ(clip.y_max, 180);
}

TEST_F(BlitTest, BuiltInImageGivesTheVariablesTheirFirstValues) {
  // With memory reset and the image reloaded, the variables come only from the built-in image;
  // they must equal the values SetUp would otherwise set.
  mem_reset();
  ASSERT_EQ(mz_load(nullptr, 0x0800, nullptr, nullptr), 0);
  EXPECT_EQ(blit_draw_page(), kPageB);
  BlitClip clip = blit_clip();
  EXPECT_EQ(clip.x_min, 0);
  EXPECT_EQ(clip.x_max, 320);
  EXPECT_EQ(clip.y_min, 0);
  EXPECT_EQ(clip.y_max, 200);
  EXPECT_EQ(blit_draw_mode(), 0);
}

}  // namespace

// The drawing kit, pixel by pixel on small buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "launcher/draw.h"

namespace {

constexpr uint32_t kPaper = 0x12345678;
constexpr uint32_t kInk = 0xFFFFFFFF;
constexpr uint32_t kShadow = 0xFF000000;

struct Buffer {
  int w, h;
  std::vector<uint32_t> px;
  Buffer(int width, int height) : w(width), h(height), px(width * height + 16, kPaper) {}
  uint32_t at(int x, int y) const { return px[y * w + x]; }
  int count(uint32_t c) const {
    int n = 0;
    for (int i = 0; i < w * h; ++i) n += px[i] == c;
    return n;
  }
  // Guard words past the end stay untouched.
  bool guard_intact() const {
    for (int i = w * h; i < w * h + 16; ++i)
      if (px[i] != kPaper) return false;
    return true;
  }
};

const uint8_t *glyph(char c) { return g_retro_font_ascii + (c - 32) * kRetroGlyphRows; }

int ink_count(char c) {
  int n = 0;
  for (int r = 0; r < kRetroGlyphRows; ++r) n += __builtin_popcount(glyph(c)[r]);
  return n;
}

// The glyph's ink as it should land with its cell at (x, y).
void expect_glyph(const Buffer &b, int x, int y, char c, uint32_t fg, uint32_t bg) {
  for (int r = 0; r < 16; ++r)
    for (int col = 0; col < 8; ++col) {
      bool ink = glyph(c)[r] & (0x80 >> col);
      ASSERT_EQ(b.at(x + col, y + r), ink ? fg : bg) << c << " row " << r << " col " << col;
    }
}

TEST(Font, GivenGlyphsAndMetrics) {
  const uint8_t a[16] = {0, 0, 0x0E, 0x0E, 0x1E, 0x1E, 0x36, 0x36, 0x66, 0x7E, 0xC6, 0xC6, 0, 0, 0, 0};
  const uint8_t zero[16] = {0, 0, 0, 0, 0x1C, 0x66, 0x66, 0xC6, 0xCC, 0xCC, 0x70, 0, 0, 0, 0, 0};
  const uint8_t slash[16] = {0, 0, 0, 0x01, 0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x80, 0, 0, 0, 0};
  const uint8_t g[16] = {0, 0, 0, 0, 0, 0x1B, 0x66, 0x66, 0xC6, 0xCC, 0xCC, 0x7C, 0x0C, 0x0C, 0xD8, 0x70};
  EXPECT_EQ(std::memcmp(glyph('A'), a, 16), 0);
  EXPECT_EQ(std::memcmp(glyph('0'), zero, 16), 0);
  EXPECT_EQ(std::memcmp(glyph('/'), slash, 16), 0);
  EXPECT_EQ(std::memcmp(glyph('g'), g, 16), 0);
  EXPECT_EQ(ink_count(' '), 0);
  for (char c = 33; c < 127; ++c) {
    EXPECT_EQ(glyph(c)[0], 0) << c;
    EXPECT_GT(ink_count(c), 0) << c;
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      for (int r = 12; r < 16; ++r) EXPECT_EQ(glyph(c)[r], 0) << c << " row " << r;
    }
  }
  // Every glyph is its own shape.
  for (char c = 32; c < 127; ++c)
    for (char d = c + 1; d < 127; ++d) EXPECT_NE(std::memcmp(glyph(c), glyph(d), 16), 0) << c << d;
}

TEST(DrawChar, OpaqueAndTransparentCells) {
  Buffer b(16, 16);
  retro_draw_char(b.px.data(), 16, 16, 0, 0, 'A', kInk, 0xFF0000FF);
  expect_glyph(b, 0, 0, 'A', kInk, 0xFF0000FF);
  EXPECT_EQ(b.at(8, 0), kPaper);
  Buffer t(16, 16);
  retro_draw_char(t.px.data(), 16, 16, 8, 0, 'g', kInk, 0);
  expect_glyph(t, 8, 0, 'g', kInk, kPaper);
  EXPECT_EQ(t.count(kInk), ink_count('g'));
}

TEST(DrawChar, CodesOutsideTheFontDrawTheBlank) {
  for (int code : {9, 31, 127, 200, -56}) {
    Buffer b(8, 16);
    retro_draw_char(b.px.data(), 8, 16, 0, 0, code, kInk, 0xFF00FF00);
    EXPECT_EQ(b.count(0xFF00FF00), 128) << code;
  }
}

TEST(DrawChar, GlyphsThatDoNotFitWhollyAreSkipped) {
  Buffer b(640, 20);
  const int positions[][2] = {{633, 0}, {-1, 0}, {0, -1}, {0, 5}};
  for (const auto &p : positions) retro_draw_char(b.px.data(), 640, 20, p[0], p[1], 'A', kInk, kShadow);
  EXPECT_EQ(b.count(kPaper), 640 * 20);
  retro_draw_char(b.px.data(), 640, 20, 632, 4, 'A', kInk, kShadow);
  expect_glyph(b, 632, 4, 'A', kInk, kShadow);
  EXPECT_TRUE(b.guard_intact());
}

TEST(DrawText, SkippedGlyphStillAdvancesThePen) {
  Buffer b(660, 16);
  // At 633 the 'A' does not fit a 640-wide picture; the 'B' lands at 641 of
  // a wider one only if the pen moved on.
  retro_draw_text(b.px.data(), 640, 16, 633, 0, "AB", kInk, 0);
  EXPECT_EQ(b.count(kInk), 0);
  Buffer wide(660, 16);
  retro_draw_text(wide.px.data(), 660, 16, 633, 0, "AB", kInk, kShadow);
  expect_glyph(wide, 641, 0, 'B', kInk, kShadow);
}

TEST(DrawText, LineFeedReturnsToTheStartColumn) {
  Buffer b(40, 60);
  retro_draw_text(b.px.data(), 40, 60, 10, 10, "A\nB", kInk, kShadow);
  expect_glyph(b, 10, 10, 'A', kInk, kShadow);
  expect_glyph(b, 10, 28, 'B', kInk, kShadow);
  EXPECT_EQ(b.count(kShadow) + b.count(kInk), 256);
  retro_draw_text(b.px.data(), 40, 60, 0, 0, nullptr, kInk, kShadow);
}

TEST(DrawText, ShadowLiesOnePixelDownRightUnderTheText) {
  Buffer b(20, 20);
  retro_draw_text_shadow(b.px.data(), 20, 20, 2, 2, "/", kInk, kShadow);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 8; ++c) {
      bool text = glyph('/')[r] & (0x80 >> c);
      bool shade = r > 0 && c > 0 && (glyph('/')[r - 1] & (0x80 >> (c - 1)));
      EXPECT_EQ(b.at(2 + c, 2 + r), text ? kInk : shade ? kShadow : kPaper) << r << "," << c;
    }
}

TEST(DrawText2x, BlocksAndShadow) {
  Buffer b(40, 40);
  retro_draw_text_2x(b.px.data(), 40, 40, 0, 0, "/", kInk, kShadow);
  // Row 11 of '/' is 0x80: its block at (0, 22); its shadow at (2, 24).
  EXPECT_EQ(b.at(0, 22), kInk);
  EXPECT_EQ(b.at(1, 23), kInk);
  EXPECT_EQ(b.at(2, 24), kShadow);
  EXPECT_EQ(b.at(3, 25), kShadow);
  // Row 3 is 0x01: column 7 at x 14; the shadow of row 3 under row 4's text.
  EXPECT_EQ(b.at(14, 6), kInk);
  EXPECT_EQ(b.at(16, 8), kShadow);
  EXPECT_EQ(b.count(kInk), 4 * ink_count('/'));
  Buffer n(40, 40);
  retro_draw_text_2x(n.px.data(), 40, 40, 0, 0, "/", kInk, 0);
  EXPECT_EQ(n.count(kInk), 4 * ink_count('/'));
  EXPECT_EQ(n.count(kPaper), 1600 - 4 * ink_count('/'));
  retro_draw_text_2x(n.px.data(), 40, 40, 0, 0, "", kInk, kShadow);
  retro_draw_text_2x(n.px.data(), 40, 40, 0, 0, nullptr, kInk, kShadow);
  EXPECT_EQ(n.count(kShadow), 0);
}

TEST(DrawText2x, BlocksAtTheEdgeAreDroppedWhole) {
  // '/' row 3 ink is column 7: at pen x 25 its block would cover x 39-40.
  Buffer b(40, 40);
  retro_draw_text_2x(b.px.data(), 40, 40, 25, 0, "/", kInk, kShadow);
  for (int y = 0; y < 40; ++y) EXPECT_NE(b.at(39, y), kInk) << y;
  EXPECT_EQ(b.at(37, 8), kInk);  // row 4 (0x03), column 6
  EXPECT_TRUE(b.guard_intact());
  // Bottom edge: rows whose blocks pass y 39 are missing, nothing wraps.
  Buffer c(40, 20);
  retro_draw_text_2x(c.px.data(), 40, 20, 0, 0, "A", kInk, kShadow);
  EXPECT_EQ(c.at(4, 18), kInk);    // row 9 (0x7E)
  EXPECT_EQ(c.at(20, 18), kPaper);  // its shadow would cover row 20
  EXPECT_TRUE(c.guard_intact());
  // A line feed is one more blank character.
  Buffer d(64, 32);
  retro_draw_text_2x(d.px.data(), 64, 32, 0, 0, "\nA", kInk, 0);
  EXPECT_EQ(d.at(16 + 2 * 4, 4), kInk);  // 'A' row 2 (0x0E), column 4
}

TEST(FillRect, ClipsToTheBuffer) {
  Buffer b(10, 10);
  retro_fill_rect(b.px.data(), 10, 10, -5, -5, 10, 10, kInk);
  EXPECT_EQ(b.count(kInk), 25);
  EXPECT_EQ(b.at(4, 4), kInk);
  EXPECT_EQ(b.at(5, 4), kPaper);
  Buffer c(10, 10);
  retro_fill_rect(c.px.data(), 10, 10, 8, 8, 100, 100, kInk);
  EXPECT_EQ(c.count(kInk), 4);
  const int empty[][4] = {{0, 0, 0, 5}, {0, 0, 5, 0}, {0, 0, -1, 5}, {10, 0, 5, 5}, {-5, 0, 5, 5}};
  for (const auto &r : empty) retro_fill_rect(c.px.data(), 10, 10, r[0], r[1], r[2], r[3], kShadow);
  EXPECT_EQ(c.count(kShadow), 0);
  retro_fill_rect(c.px.data(), 10, 10, INT32_MAX - 1, 0, INT32_MAX, 5, kShadow);
  EXPECT_EQ(c.count(kShadow), 0);
  EXPECT_TRUE(c.guard_intact());
}

TEST(Panel, ZeroFillAndFrame) {
  Buffer b(12, 12);
  retro_draw_panel(b.px.data(), 12, 12, 1, 1, 5, 4, kInk, 0);
  EXPECT_EQ(b.at(3, 2), 0u);  // interior set to 0, covering the paper
  for (int x = 1; x <= 5; ++x) EXPECT_TRUE(b.at(x, 1) == kInk && b.at(x, 4) == kInk) << x;
  for (int y = 1; y <= 4; ++y) EXPECT_TRUE(b.at(1, y) == kInk && b.at(5, y) == kInk) << y;
  EXPECT_EQ(b.count(kInk), 14);
  EXPECT_EQ(b.count(0), 6);
  Buffer line(12, 12);
  retro_draw_panel(line.px.data(), 12, 12, 0, 3, 4, 1, kInk, kShadow);
  EXPECT_EQ(line.count(kInk), 4);
  Buffer edge(12, 12);
  retro_draw_panel(edge.px.data(), 12, 12, -2, -2, 20, 20, kInk, kShadow);
  EXPECT_EQ(edge.count(kInk), 0);  // the whole frame lies outside
  EXPECT_EQ(edge.count(kShadow), 144);
}

TEST(Button, ColourSetsAndCentredLabel) {
  struct Case {
    int hovered, selected;
    uint32_t frame, fill, label;
  } cases[] = {
      {0, 0, 0xFF006699, 0xFF001122, 0xFF88CCEE},
      {1, 0, 0xFF00FFFF, 0xFF002244, 0xFFFFFFFF},
      {0, 5, 0xFFFFAA00, 0xFF003366, 0xFFFFFF00},
      {7, 1, 0xFFFFAA00, 0xFF003366, 0xFFFFFF00},
  };
  for (const Case &c : cases) {
    Buffer b(60, 30);
    retro_draw_button(b.px.data(), 60, 30, 0, 0, 40, 20, "A", c.hovered, c.selected);
    EXPECT_EQ(b.at(0, 0), c.frame);
    EXPECT_EQ(b.at(1, 1), c.fill);
    // (40 - 8) / 2 = 16, (20 - 16) / 2 = 2: 'A' row 2 is 0x0E, columns 4-6.
    EXPECT_EQ(b.at(16 + 4, 2 + 2), c.label);
    EXPECT_EQ(b.at(16 + 3, 2 + 2), c.fill);
    EXPECT_EQ(b.at(16 + 7, 2 + 3), kShadow);  // row 2, column 6's shadow beside row 3's ink
  }
}

TEST(Button, LongLabelStartsLeftOfTheButtonAndClips) {
  Buffer b(200, 40);
  const char *label = "ABCDEFGHIJKLMNOPQRST";  // 20 characters on 140 pixels: starts 10 left
  retro_draw_button(b.px.data(), 200, 40, 5, 10, 140, 20, label, 0, 0);
  // The first glyph would start at x -5 and is skipped; 'B' lands at x 3.
  Buffer ref(200, 40);
  retro_draw_char(ref.px.data(), 200, 40, 3, 12, 'B', 0xFF88CCEE, 0);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 8; ++c)
      if (ref.at(3 + c, 12 + r) == 0xFF88CCEE) {
        EXPECT_EQ(b.at(3 + c, 12 + r), 0xFF88CCEE);
      }
  EXPECT_EQ(b.at(0, 12), kPaper);
  EXPECT_TRUE(b.guard_intact());
}

}  // namespace


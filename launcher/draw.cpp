// The launcher's drawing primitives. They keep no state and allocate
// nothing; every call clips to the buffer it is given.
#include <algorithm>
#include <cstring>

#include "launcher/draw.h"

namespace {

// The font covers codes 32 to 126, which is 95 glyphs and matches kRetroFontGlyphs.
constexpr int kFirstCode = 32;
constexpr int kLastCode = 126;
// Two pixels more than the 16-row glyph, leaving a gap between lines.
constexpr int kLineAdvance = 18;
// Twice the normal 8-pixel advance, for the doubled glyphs.
constexpr int kAdvance2x = 16;
constexpr uint32_t kLabelShadow = 0xFF000000;

struct ButtonColours {
  uint32_t frame, fill, label;
};
constexpr ButtonColours kSelected = {0xFFFFAA00, 0xFF003366, 0xFFFFFF00};
constexpr ButtonColours kHovered = {0xFF00FFFF, 0xFF002244, 0xFFFFFFFF};
constexpr ButtonColours kPlain = {0xFF006699, 0xFF001122, 0xFF88CCEE};

// Codes outside the font draw the blank.
const uint8_t *glyph_of(int ch) {
  // Masking with 0xFF maps negative char values into 0..255. Any code outside the font takes index
  // 0, which is code 32. Example: 'A' (65) gives index 33 and byte offset 33 * 16 = 528.
  int code = ch & 0xFF;
  int index = (code >= kFirstCode && code <= kLastCode) ? code - kFirstCode : 0;
  return g_retro_font_ascii + index * kRetroGlyphRows;
}

// Column 0 is the row byte's top bit (0x80) and column 7 is its lowest bit (0x01).
bool ink(const uint8_t *glyph, int row, int col) { return (glyph[row] & (0x80 >> col)) != 0; }

// Coordinates are long long, so callers' sums such as right and bottom edges cannot wrap, and the
// index is computed wide.
void put_pixel(uint32_t *buf, int width, int height, long long x, long long y, uint32_t colour) {
  if (x >= 0 && y >= 0 && x < width && y < height) buf[y * width + x] = colour;
}

// A 2x2 block, drawn only when it lies wholly inside the buffer.
void put_block(uint32_t *buf, int width, int height, long long x, long long y, uint32_t colour) {
  // The test x + 1 >= width also rejects a block whose second column or row would fall outside.
  if (x < 0 || y < 0 || x + 1 >= width || y + 1 >= height) return;
  uint32_t *p = buf + y * width + x;
  p[0] = p[1] = p[width] = p[width + 1] = colour;
}

// Each ink pixel becomes a 2x2 block. A shadow block lands on the cell of the next row and column,
// which the loop draws later, so later ink covers the shadow and no shadow hides ink already
// drawn.
void draw_glyph_2x(uint32_t *buf, int width, int height, long long x, long long y, int ch,
                   uint32_t colour, uint32_t shadow) {
  const uint8_t *glyph = glyph_of(ch);
  for (int r = 0; r < kRetroGlyphRows; ++r)
    for (int c = 0; c < kRetroGlyphWidth; ++c) {
      if (!ink(glyph, r, c)) continue;
      long long px = x + 2 * c, py = y + 2 * r;
      if (shadow != 0) put_block(buf, width, height, px + 2, py + 2, shadow);
      put_block(buf, width, height, px, py, colour);
    }
}

// Pen positions are kept wide so that long texts near the edge cannot
// overflow; a glyph whose cell leaves the buffer is skipped.
void draw_text_at(uint32_t *buf, int width, int height, long long x, long long y, const char *text,
                  uint32_t fg, uint32_t bg) {
  if (!text) return;
  long long pen_x = x, pen_y = y;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    if (*p == '\n') {
      pen_y += kLineAdvance;
      pen_x = x;
      continue;
    }
    // This loose bound only keeps the pen within int range for the cast. retro_draw_char applies
    // the exact cell test: with width 640, pen_x 636 passes here but is rejected there, since 636
    // > 632.
    if (pen_x >= 0 && pen_y >= 0 && pen_x <= width && pen_y <= height)
      retro_draw_char(buf, width, height, static_cast<int>(pen_x), static_cast<int>(pen_y), *p, fg, bg);
    // The pen advances even for skipped glyphs, so the visible ones keep their places.
    pen_x += kRetroGlyphWidth;
  }
}

}  // namespace

void retro_draw_char(uint32_t *buf, int width, int height, int x, int y, int ch, uint32_t fg,
                     uint32_t bg) {
  // The whole 8x16 cell must fit: x may go up to width - 8 and y up to height - 16.
  if (x < 0 || y < 0 || x > width - kRetroGlyphWidth || y > height - kRetroGlyphRows) return;
  const uint8_t *glyph = glyph_of(ch);
  for (int r = 0; r < kRetroGlyphRows; ++r) {
    // The row offset is computed in long long so it cannot overflow int on large buffers.
    uint32_t *row = buf + static_cast<long long>(y + r) * width + x;
    for (int c = 0; c < kRetroGlyphWidth; ++c) {
      if (ink(glyph, r, c))
        row[c] = fg;
      else if (bg != 0)
        row[c] = bg;
    }
  }
}

void retro_draw_text(uint32_t *buf, int width, int height, int x, int y, const char *text,
                     uint32_t fg, uint32_t bg) {
  draw_text_at(buf, width, height, x, y, text, fg, bg);
}

void retro_draw_text_shadow(uint32_t *buf, int width, int height, int x, int y, const char *text,
                            uint32_t colour, uint32_t shadow) {
  // The shadow is drawn first with bg 0 so the main text lands on top. 1LL keeps x + 1 from
  // overflowing.
  draw_text_at(buf, width, height, x + 1LL, y + 1LL, text, shadow, 0);
  draw_text_at(buf, width, height, x, y, text, colour, 0);
}

void retro_draw_text_2x(uint32_t *buf, int width, int height, int x, int y, const char *text,
                        uint32_t colour, uint32_t shadow) {
  // This path has no line-feed handling: code 10 maps to the blank glyph and only advances the pen
  // 16 pixels.
  if (!text) return;
  long long pen_x = x;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    draw_glyph_2x(buf, width, height, pen_x, y, *p, colour, shadow);
    pen_x += kAdvance2x;
  }
}

void retro_fill_rect(uint32_t *buf, int width, int height, int x, int y, int w, int h,
                     uint32_t colour) {
  // The rectangle is clipped in long long. Example: x = -5, w = 10 gives columns 0 to 4. A
  // negative w or h gives x1 <= x0 or y1 <= y0, so nothing is drawn.
  long long x0 = std::max<long long>(x, 0), y0 = std::max<long long>(y, 0);
  long long x1 = std::min<long long>(static_cast<long long>(x) + w, width);
  long long y1 = std::min<long long>(static_cast<long long>(y) + h, height);
  if (x1 <= x0 || y1 <= y0) return;
  for (long long row = y0; row < y1; ++row) std::fill(buf + row * width + x0, buf + row * width + x1, colour);
}

void retro_draw_panel(uint32_t *buf, int width, int height, int x, int y, int w, int h,
                      uint32_t frame, uint32_t fill) {
  // The fill goes first so the frame drawn after it stays visible.
  retro_fill_rect(buf, width, height, x, y, w, h, fill);
  long long right = static_cast<long long>(x) + w - 1, bottom = static_cast<long long>(y) + h - 1;
  // The loop bounds stay inside the buffer, and put_pixel clips the fixed row or column. The w > 0
  // and h > 0 tests stop a zero-sized panel from drawing any frame.
  for (long long i = std::max<long long>(x, 0); w > 0 && i <= std::min<long long>(right, width - 1); ++i) {
    put_pixel(buf, width, height, i, y, frame);
    put_pixel(buf, width, height, i, bottom, frame);
  }
  for (long long j = std::max<long long>(y, 0); h > 0 && j <= std::min<long long>(bottom, height - 1); ++j) {
    // When w is 1, right equals x and the same column is simply drawn twice.
    put_pixel(buf, width, height, x, j, frame);
    put_pixel(buf, width, height, right, j, frame);
  }
}

void retro_draw_button(uint32_t *buf, int width, int height, int x, int y, int w, int h,
                       const char *label, int hovered, int selected) {
  const ButtonColours &set = selected ? kSelected : hovered ? kHovered : kPlain;
  retro_draw_panel(buf, width, height, x, y, w, h, set.frame, set.fill);
  if (!label) return;
  int n = static_cast<int>(std::strlen(label));
  // The label is centred at 8 pixels per character. Example: w = 130 with 13 characters gives (130
  // - 104) / 2 = 13, and h = 20 gives 2. A label wider than the button starts left of it and is
  // clipped glyph by glyph.
  retro_draw_text_shadow(buf, width, height, x + (w - 8 * n) / 2, y + (h - kRetroGlyphRows) / 2,
                         label, set.label, kLabelShadow);
}

/*
 * Draws sprites, glyphs and scroll strips into the planar VGA memory of an emulated DOS program
 * and registers each routine as a far-call handler. Every planar writer keeps a Pen of page
 * segment, byte offset and plane mask: select_map_mask points the sequencer index at the map mask
 * once, then each pixel writes only the data port before its byte store. The clip rectangle, draw
 * page and draw mode are read from the program's own variables, so the DOS code and this code
 * share them. The a-prefixed wrappers read word and far-pointer arguments from CpuState, call the
 * drawing routine and pop the far return address.
 */
#include "runtime/blit.h"

#include "runtime/cpu.h"
#include "runtime/ports.h"
#include "runtime/registry.h"

namespace {

constexpr uint16_t kSeqIndexPort = 0x3C4;
constexpr uint16_t kSeqDataPort = 0x3C5;
constexpr uint16_t kGcIndexPort = 0x3CE;
constexpr uint16_t kGcDataPort = 0x3CF;
constexpr uint8_t kSeqMapMask = 2;
// A word out puts the low byte on the index port and the high byte on the data port, selecting and
// setting the map mask at once.
constexpr uint16_t kMapMaskAllPlanes = 0x0F02;  // index 2 and value 0Fh in one word
constexpr uint8_t kGcMode = 5;
constexpr uint8_t kGcWriteModeBits = 0x03;
constexpr uint8_t kGcWriteMode1 = 0x01;
constexpr uint8_t kCrtcStartHigh = 0x0C;
constexpr uint16_t kBiosDataSeg = 0x0040;
constexpr uint16_t kBiosCrtcPortOff = 0x0063;

constexpr uint16_t kRowBytes = 80;
// Repeating the plane bit in both nibbles makes an 8-bit rotate act as a 4-bit one: 0x88 rotated
// by 1 becomes 0x11, back to plane 0.
constexpr uint8_t kFirstPlaneMask = 0x11;  // plane bit in both nibbles
constexpr uint8_t kLastPlaneMask = 0x88;
constexpr uint8_t kFlashColour = 1;
constexpr uint8_t kDimBits = 0x44;

constexpr uint16_t kSpriteWidthOff = 0;
constexpr uint16_t kSpriteHeightOff = 2;
constexpr uint16_t kSpritePixelsOff = 7;

constexpr int kGlyphRows = 16;
constexpr int kGlyphCols = 8;
constexpr int kGlyph8x8Rows = 8;
constexpr uint16_t kGlyph16RowBytes = 2;
constexpr uint16_t kGlyph16RightHalf = 2;  // eight pixels on: same plane, two bytes
constexpr uint8_t kGlyphLeftBit = 0x80;
constexpr unsigned kGlyphOpaqueFrom = 0x100;
constexpr uint8_t kShrinkLimit = 255;

struct FarAddr {
  uint16_t seg;
  uint16_t off;
};

// The high word is the segment and the low word the offset.
inline FarAddr far_of(uint32_t p) { return FarAddr{static_cast<uint16_t>(p >> 16), static_cast<uint16_t>(p)}; }

struct Sprite {
  uint16_t width;
  uint16_t height;
  FarAddr pixels;
};

// The header holds width at 0 and height at 2, and at 7 a far pointer to the pixels stored offset
// first, then segment.
Sprite sprite_read(uint32_t entry) {
  FarAddr e = far_of(entry);
  uint16_t at = static_cast<uint16_t>(e.off + kSpritePixelsOff);
  return Sprite{rd16(e.seg, static_cast<uint16_t>(e.off + kSpriteWidthOff)),
                rd16(e.seg, static_cast<uint16_t>(e.off + kSpriteHeightOff)),
                FarAddr{rd16(e.seg, static_cast<uint16_t>(at + 2)), rd16(e.seg, at)}};
}

// Where the next pixel goes in mode Y: page, byte offset and plane mask.
struct Pen {
  uint16_t page;
  uint16_t off;
  uint8_t mask;
};

// n is cut to 0-3, and (8 - n) & 7 makes n = 0 a shift of 0 rather than 8; for x = 6, n = 2 turns
// 0x11 into 0x44, plane 2.
inline uint8_t rotate_mask(uint8_t mask, unsigned n) {
  n &= 3;
  return static_cast<uint8_t>((mask << n) | (mask >> ((8 - n) & 7)));
}

// Rows are 80 bytes and each byte address covers four pixels, one per plane: (10, 3) gives 240 + 2
// = 242, in plane 2.
inline uint16_t row_offset(uint16_t x, uint16_t y) { return static_cast<uint16_t>(y * kRowBytes + (x >> 2)); }

inline Pen pen_from(uint16_t page, uint16_t off, uint16_t x) {
  return Pen{page, off, rotate_mask(kFirstPlaneMask, x)};
}

inline Pen pen_at(uint16_t page, uint16_t x, uint16_t y) {
  return pen_from(page, row_offset(x, y), x);
}

// Only the data port is written, so the sequencer index must already be the map mask.
inline void pen_select(const Pen &pen) { port_out8(kSeqDataPort, pen.mask); }

inline void pen_store(const Pen &pen, uint8_t colour) { wr8(pen.page, pen.off, colour); }

inline void pen_plot(const Pen &pen, uint8_t colour) {
  pen_select(pen);
  pen_store(pen, colour);
}

// The byte offset moves only after plane 3, once every four pixels.
inline void pen_advance(Pen *pen) {
  if (pen->mask == kLastPlaneMask) ++pen->off;
  pen->mask = rotate_mask(pen->mask, 1);
}

inline void pen_next_row(Pen *row) { row->off = static_cast<uint16_t>(row->off + kRowBytes); }

inline void select_map_mask() { port_out8(kSeqIndexPort, kSeqMapMask); }

// A mono sprite draws the mode value itself as its colour; otherwise the stored mode keeps the
// pixel, the flash mode uses colour 1, and any other mode keeps only the pixel's 0x44 bits.
inline uint8_t mode_colour(uint8_t p, uint8_t mode, unsigned mono) {
  if (mono) return mode;
  if (mode == kDrawModeStored) return p;
  if (mode == kDrawModeFlash) return kFlashColour;
  return p & kDimBits;
}

// One axis against [lo, hi): the leading cut and what is left (<= 0: nothing).
struct AxisCut {
  uint16_t before;
  int16_t kept;
};

// Signed 16-bit arithmetic: start -5, size 20 against [0, 10) gives before 5, end 15, after 5,
// kept 10.
AxisCut clip_axis(int16_t start, uint16_t size, int16_t lo, int16_t hi) {
  uint16_t before = start < lo ? static_cast<uint16_t>(lo - start) : 0;
  int16_t end = static_cast<int16_t>(start + size);
  uint16_t after = end > hi ? static_cast<uint16_t>(end - hi) : 0;
  return AxisCut{before, static_cast<int16_t>(size - before - after)};
}

void sprite_centred(unsigned x, unsigned y, uint32_t entry, unsigned mono) {
  Sprite s = sprite_read(entry);
  BlitClip clip = blit_clip();
  // The sprite is centred on (x, y) by backing off half its width and height.
  int16_t left = static_cast<int16_t>(x - (s.width >> 1));
  int16_t top = static_cast<int16_t>(y - (s.height >> 1));
  AxisCut cols = clip_axis(left, s.width, clip.x_min, clip.x_max);
  AxisCut rows = clip_axis(top, s.height, clip.y_min, clip.y_max);
  if (cols.kept <= 0 || rows.kept <= 0) return;
  // The source start skips the clipped rows and columns.
  uint16_t src = static_cast<uint16_t>(s.pixels.off + rows.before * s.width + cols.before);
  Pen row = pen_at(blit_draw_page(), static_cast<uint16_t>(left + cols.before),
                   static_cast<uint16_t>(top + rows.before));
  uint8_t mode = blit_draw_mode();
  select_map_mask();
  for (int r = 0; r < rows.kept; ++r) {
    Pen pen = row;
    for (int c = 0; c < cols.kept; ++c) {
      uint8_t p = rd8(s.pixels.seg, static_cast<uint16_t>(src + c));
      // Pixel value 0 is transparent and leaves the screen untouched.
      if (p) pen_plot(pen, mode_colour(p, mode, mono));
      pen_advance(&pen);
    }
    // The source steps a full sprite row, so columns clipped on the right are skipped too.
    src = static_cast<uint16_t>(src + s.width);
    pen_next_row(&row);
  }
}

// Rows of a 16-row glyph at y inside the clip band: the first one and how
// many (<= 0: none). The comparisons are unsigned, as the DOS code made them.
struct GlyphRows {
  uint16_t first;
  int count;
};

// With y_min 10 and y 4, six rows are cut at the top; with y_max 200 and y 190, bottom 206 cuts
// six at the bottom, leaving 10.
GlyphRows glyph_rows(uint16_t y) {
  BlitClip clip = blit_clip();
  uint16_t y_min = static_cast<uint16_t>(clip.y_min);
  uint16_t y_max = static_cast<uint16_t>(clip.y_max);
  uint16_t bottom = static_cast<uint16_t>(y + kGlyphRows);
  uint16_t cut_top = y_min >= y ? static_cast<uint16_t>(y_min - y) : 0;
  uint16_t cut_bottom = bottom >= y_max ? static_cast<uint16_t>(bottom - y_max) : 0;
  if (cut_top >= kGlyphRows || cut_bottom >= kGlyphRows) return GlyphRows{0, 0};
  return GlyphRows{cut_top, kGlyphRows - cut_top - cut_bottom};
}

// A colour of 256 or more is opaque: clear bits write 0 instead of being skipped, and only the low
// byte is the ink. Bits are read from the top bit down, left to right.
void glyph8(uint16_t page, uint16_t dest, uint16_t x, unsigned colour, uint32_t glyph, uint16_t first, int rows) {
  FarAddr g = far_of(glyph);
  bool opaque = colour >= kGlyphOpaqueFrom;
  uint8_t ink = static_cast<uint8_t>(colour);
  Pen row = pen_from(page, dest, x);
  select_map_mask();
  for (int r = 0; r < rows; ++r) {
    uint8_t bits = rd8(g.seg, static_cast<uint16_t>(g.off + first + r));
    Pen pen = row;
    for (int c = 0; c < kGlyphCols; ++c) {
      pen_select(pen);
      if (bits & kGlyphLeftBit)
        pen_store(pen, ink);
      else if (opaque)
        pen_store(pen, 0);
      bits = static_cast<uint8_t>(bits << 1);
      pen_advance(&pen);
    }
    pen_next_row(&row);
  }
}

// Keeps every f-th pixel of every f-th row; the row stride is the low byte of the width times f,
// so width 40 and f 2 step 80 bytes and pick columns 0, 2, 4.
void sprite_shrunk_rows(const Sprite &s, uint8_t f, uint16_t dw, uint16_t dh, Pen row) {
  uint16_t stride = static_cast<uint16_t>((s.width & 0xFF) * f);
  for (uint16_t r = 0; r < dh; ++r) {
    uint16_t src = static_cast<uint16_t>(s.pixels.off + r * stride);
    Pen pen = row;
    for (uint16_t c = 0; c < dw; ++c) {
      uint8_t p = rd8(s.pixels.seg, static_cast<uint16_t>(src + c * f));
      if (p) pen_plot(pen, p);
      pen_advance(&pen);
    }
    pen_next_row(&row);
  }
}

// Byte copies through the VGA window: each read loads the latches that the
// following write stores in write mode 1.
void latch_copy(uint16_t from_seg, uint16_t from, uint16_t to_seg, uint16_t to, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i)
    wr8(to_seg, static_cast<uint16_t>(to + i), rd8(from_seg, static_cast<uint16_t>(from + i)));
}

// Rows lie 80 bytes apart on both sides.
void latch_copy_band(uint16_t from_seg, uint16_t from, uint16_t to_seg, uint16_t to, uint16_t rows,
                     uint16_t w) {
  for (uint16_t k = 0; k < rows; ++k) {
    uint16_t step = static_cast<uint16_t>(k * kRowBytes);
    latch_copy(from_seg, static_cast<uint16_t>(from + step), to_seg, static_cast<uint16_t>(to + step), w);
  }
}

void select_latch_writes() {
  port_out16(kSeqIndexPort, kMapMaskAllPlanes);
  port_out8(kGcIndexPort, kGcMode);
  uint8_t mode = port_in8(kGcDataPort);
  // A read-modify-write keeps the other mode bits and sets write mode 1, which stays set after
  // return.
  port_out8(kGcDataPort, static_cast<uint8_t>((mode & ~kGcWriteModeBits) | kGcWriteMode1));
}

// Pops only the four-byte far return address; the arguments are left on the stack.
inline int retf(CpuState *c) {
  c->sp = static_cast<uint16_t>(c->sp + 4);
  return 0;
}

// A far-pointer argument takes two word slots, which is why the argument after slot 2 in a07AE is
// slot 4.
int a002D(CpuState *c) {
  sprite_centred(farg16(c, 0), farg16(c, 1), farg_ptr(c, 2), 0);
  return retf(c);
}

int a01A7(CpuState *c) {
  sprite_centred(farg16(c, 0), farg16(c, 1), farg_ptr(c, 2), 1);
  return retf(c);
}

int a030D(CpuState *c) {
  blit_sprite_opaque(farg16(c, 0), farg16(c, 1), farg_ptr(c, 2));
  return retf(c);
}

int a0390(CpuState *c) {
  blit_glyph16(farg16(c, 0), farg16(c, 1), farg16(c, 2), farg_ptr(c, 3));
  return retf(c);
}

int a0466(CpuState *c) {
  blit_glyph8x16(farg16(c, 0), farg16(c, 1), farg16(c, 2), farg_ptr(c, 3));
  return retf(c);
}

int a056C(CpuState *c) {
  blit_glyph8x8(farg16(c, 0), farg16(c, 1), farg16(c, 2), farg_ptr(c, 3));
  return retf(c);
}

int a061C(CpuState *c) {
  blit_sprite_shrunk(farg16(c, 0), farg16(c, 1), farg16(c, 2), farg_ptr(c, 3));
  return retf(c);
}

int a070C(CpuState *c) {
  blit_show_page();
  return retf(c);
}

int a0721(CpuState *c) {
  blit_scroll_strip(farg16(c, 0), farg16(c, 1), farg16(c, 2), farg16(c, 3));
  return retf(c);
}

int a07AE(CpuState *c) {
  blit_scale_sprite(farg16(c, 0), farg16(c, 1), farg_ptr(c, 2), farg_ptr(c, 4));
  return retf(c);
}

}  // namespace

// The maxima act as exclusive bounds in clip_axis.
BlitClip blit_clip() {
  uint16_t seg = blit_var_seg();
  return BlitClip{static_cast<int16_t>(rd16(seg, kBlitXMinOff)), static_cast<int16_t>(rd16(seg, kBlitXMaxOff)),
                  static_cast<int16_t>(rd16(seg, kBlitYMinOff)), static_cast<int16_t>(rd16(seg, kBlitYMaxOff))};
}

void blit_set_clip(const BlitClip &clip) {
  uint16_t seg = blit_var_seg();
  wr16(seg, kBlitXMinOff, static_cast<uint16_t>(clip.x_min));
  wr16(seg, kBlitXMaxOff, static_cast<uint16_t>(clip.x_max));
  wr16(seg, kBlitYMinOff, static_cast<uint16_t>(clip.y_min));
  wr16(seg, kBlitYMaxOff, static_cast<uint16_t>(clip.y_max));
}

void blit_sprite(unsigned x, unsigned y, uint32_t sprite) { sprite_centred(x, y, sprite, 0); }

void blit_sprite_mono(unsigned x, unsigned y, uint32_t sprite) { sprite_centred(x, y, sprite, 1); }

// A sprite of no width or height leaves no row or column to draw; the DOS
// down-counters would have drawn 65536 of them.
void blit_sprite_opaque(unsigned x, unsigned y, uint32_t sprite) {
  Sprite s = sprite_read(sprite);
  // This path neither clips nor skips zero pixels: every byte of the sprite is drawn.
  if (!s.width || !s.height) return;
  Pen row = pen_at(blit_draw_page(), static_cast<uint16_t>(x), static_cast<uint16_t>(y));
  uint16_t src = s.pixels.off;
  select_map_mask();
  for (uint16_t r = 0; r < s.height; ++r) {
    Pen pen = row;
    for (uint16_t c = 0; c < s.width; ++c) {
      pen_plot(pen, rd8(s.pixels.seg, src++));
      pen_advance(&pen);
    }
    pen_next_row(&row);
  }
}

void blit_sprite_shrunk(unsigned x, unsigned y, unsigned factor, uint32_t sprite) {
  uint8_t f = static_cast<uint8_t>(factor);
  // Only the low byte is kept, so factor 256 becomes 0 and draws nothing rather than dividing by
  // zero.
  if (!f) return;
  Sprite s = sprite_read(sprite);
  uint16_t dw = s.width / f;
  uint16_t dh = s.height / f;
  // The shrunk size must be 1 to 255 on each axis.
  if (dw < 1 || dw > kShrinkLimit || dh < 1 || dh > kShrinkLimit) return;
  uint16_t left = static_cast<uint16_t>(x - (dw >> 1));
  uint16_t top = static_cast<uint16_t>(y - (dh >> 1));
  Pen row = pen_at(blit_draw_page(), left, top);
  select_map_mask();
  sprite_shrunk_rows(s, f, dw, dh, row);
}

void blit_glyph16(unsigned x, unsigned y, unsigned colour, uint32_t glyph) {
  GlyphRows rows = glyph_rows(static_cast<uint16_t>(y));
  if (rows.count <= 0) return;
  FarAddr g = far_of(glyph);
  // Each glyph row is two bytes, left half then right half.
  uint16_t src = static_cast<uint16_t>(g.off + kGlyph16RowBytes * rows.first);
  uint8_t ink = static_cast<uint8_t>(colour);
  Pen row = pen_at(blit_draw_page(), static_cast<uint16_t>(x), static_cast<uint16_t>(y + rows.first));
  select_map_mask();
  for (int r = 0; r < rows.count; ++r) {
    uint8_t left = rd8(g.seg, src);
    uint8_t right = rd8(g.seg, static_cast<uint16_t>(src + 1));
    Pen pen = row;
    for (int c = 0; c < kGlyphCols; ++c) {
      pen_select(pen);
      if (left & kGlyphLeftBit) pen_store(pen, ink);
      if (right & kGlyphLeftBit)
        pen_store(Pen{pen.page, static_cast<uint16_t>(pen.off + kGlyph16RightHalf), pen.mask}, ink);
      left = static_cast<uint8_t>(left << 1);
      right = static_cast<uint8_t>(right << 1);
      pen_advance(&pen);
    }
    src = static_cast<uint16_t>(src + kGlyph16RowBytes);
    pen_next_row(&row);
  }
}

void blit_glyph8x16(unsigned x, unsigned y, unsigned colour, uint32_t glyph) {
  GlyphRows rows = glyph_rows(static_cast<uint16_t>(y));
  if (rows.count <= 0) return;
  uint16_t x16 = static_cast<uint16_t>(x);
  glyph8(blit_draw_page(), row_offset(x16, static_cast<uint16_t>(y + rows.first)), x16, colour, glyph,
         rows.first, rows.count);
}

// No clip band test is made for the 8-row glyph.
void blit_glyph8x8(unsigned x, unsigned y, unsigned colour, uint32_t glyph) {
  uint16_t x16 = static_cast<uint16_t>(x);
  glyph8(blit_draw_page(), row_offset(x16, static_cast<uint16_t>(y)), x16, colour, glyph, 0, kGlyph8x8Rows);
}

// Rotates each buffer row left by cols bytes: the leading bytes are parked at the page's right
// edge, the whole band shifts left as one block, then the parked bytes return to the buffer's
// right edge. With cols 2, bytes b0..b79 become b2..b79, b0, b1.
void blit_scroll_strip(unsigned y, unsigned rows, unsigned w, unsigned buffer_seg) {
  select_latch_writes();
  uint16_t page = blit_draw_page();
  uint16_t buffer = static_cast<uint16_t>(buffer_seg);
  uint16_t n = static_cast<uint16_t>(rows);
  uint16_t cols = static_cast<uint16_t>(w);
  uint16_t start = static_cast<uint16_t>(y * kRowBytes);
  uint16_t right = static_cast<uint16_t>(start + kRowBytes - cols);
  if (cols) latch_copy_band(buffer, start, page, right, n, cols);
  // Copying forward is what lets the overlapping left shift work; a row's head spills into the
  // previous row's tail, which the third copy then overwrites.
  latch_copy(buffer, static_cast<uint16_t>(start + cols), buffer, start, static_cast<uint16_t>(n * kRowBytes));
  if (cols) latch_copy_band(page, right, buffer, right, n, cols);
}

// Nearest-neighbour scaling into plain linear memory at dest, w bytes per row with no
// transparency; products are taken in 32 bits. A 32-wide sprite drawn 16 wide reads source column
// 2c for output column c.
void blit_scale_sprite(unsigned dw, unsigned dh, uint32_t sprite, uint32_t dest) {
  uint16_t w = static_cast<uint16_t>(dw);
  uint16_t h = static_cast<uint16_t>(dh);
  if (!w || !h) return;
  Sprite s = sprite_read(sprite);
  FarAddr d = far_of(dest);
  for (uint32_t r = 0; r < h; ++r) {
    uint16_t row = static_cast<uint16_t>(s.pixels.off + s.width * (s.height * r / h));
    for (uint32_t c = 0; c < w; ++c) {
      uint16_t src = static_cast<uint16_t>(row + s.width * c / w);
      wr8(d.seg, d.off++, rd8(s.pixels.seg, src));
    }
  }
}

// The CRTC port comes from the BIOS data area. Bits 8-11 of the page segment become the high
// start-address byte: a page at segment A400h gives 4, word 400Ch, start address 4000h.
void blit_show_page() {
  uint16_t port = rd16(kBiosDataSeg, kBiosCrtcPortOff);
  uint16_t page_bank = (blit_draw_page() >> 8) & 0x0F;
  port_out16(port, static_cast<uint16_t>(page_bank << 12 | kCrtcStartHigh));
}

// Binds each handler at its entry offset in the image segment so far calls into it run this code.
void blit_10a7_register() {
  far_register(kBlitImageSeg, kBlitSprite, a002D, "blit_sprite");
  far_register(kBlitImageSeg, kBlitSpriteMono, a01A7, "blit_sprite_mono");
  far_register(kBlitImageSeg, kBlitSpriteOpaque, a030D, "blit_sprite_opaque");
  far_register(kBlitImageSeg, kBlitGlyph16, a0390, "blit_glyph16");
  far_register(kBlitImageSeg, kBlitGlyph8x16, a0466, "blit_glyph8x16");
  far_register(kBlitImageSeg, kBlitGlyph8x8, a056C, "blit_glyph8x8");
  far_register(kBlitImageSeg, kBlitSpriteShrunk, a061C, "blit_sprite_shrunk");
  far_register(kBlitImageSeg, kBlitShowPage, a070C, "blit_show_page");
  far_register(kBlitImageSeg, kBlitScrollStrip, a0721, "blit_scroll_strip");
  far_register(kBlitImageSeg, kBlitScaleSprite, a07AE, "blit_scale_sprite");
}

// The video pages in unchained 320x200: map mask and write mode, copies
// through the latches (four pixels per byte moved), single pixels, clearing
// and flipping the page being drawn.
#include "game/crt_calls.h"
#include "game/system/system.h"
#include "game/system/system_vars.h"
#include "runtime/ports.h"

namespace {

constexpr uint16_t kSeqIndex = 0x3C4;
constexpr uint8_t kSeqMapMask = 0x02;
constexpr uint16_t kGcIndex = 0x3CE;
constexpr uint16_t kGcData = 0x3CF;
constexpr uint8_t kGcMode = 0x05;
constexpr uint8_t kWriteModeBits = 0x03;
constexpr uint8_t kWriteModeLatches = 1;
constexpr uint8_t kAllPlanes = 0x0F;

// 320 pixels over four planes gives 80 bytes per line. 80 × 200 lines gives 16,000 bytes per plane
// for a page.
constexpr uint16_t kLineBytes = 80;
constexpr uint16_t kPageBytes = 16000;
constexpr int16_t kScreenWidth = 320;
// Toggling this bit in the draw-page segment moves between two segments 400h paragraphs (16,384
// bytes) apart, and each holds a 16,000-byte page.
constexpr uint16_t kShownPagesToggle = 0x0400;

// Writes index and data in one 16-bit port write: the map-mask index goes in the low byte and the
// mask in the high byte. Bit n of the mask enables plane n, so 0Fh writes all four planes at once.
void set_map_mask(uint8_t mask) { port_out16(kSeqIndex, static_cast<uint16_t>(kSeqMapMask | mask << 8)); }

// Expects the graphics controller's index at the mode register.
void replace_write_mode(uint8_t mode) {
  // Reads the mode register back so that only the low two write-mode bits change and its other
  // bits survive.
  uint8_t v = port_in8(kGcData);
  port_out8(kGcData, static_cast<uint8_t>((v & ~kWriteModeBits) | mode));
}

void set_write_mode(uint8_t mode) {
  // Selects the mode register first, which replace_write_mode needs before it reads the data port.
  port_out8(kGcIndex, kGcMode);
  replace_write_mode(mode);
}

int retf(CpuState *c) {
  return guest_retf(c);
}

int16_t add_s16(int16_t a, int16_t b) { return static_cast<int16_t>(a + b); }

struct Rect {
  int16_t sx, sy, dx, dy, w, h;
};

// Cuts the destination to blit_clip; false when nothing of it is left.
bool clip_rect(Rect &r) {
  int16_t x_min = sysv::clip_x_min.get(), x_max = sysv::clip_x_max.get();
  int16_t y_min = sysv::clip_y_min.get(), y_max = sysv::clip_y_max.get();
  // x_max and y_max are exclusive. A rectangle wholly left of, right of, above or below the clip
  // is dropped before any cut.
  if (r.dx >= x_max || add_s16(r.dx, r.w) <= x_min || r.dy >= y_max || add_s16(r.dy, r.h) <= y_min) return false;
  // A cut on the left moves the source by the same amount. For example, dx = -10, w = 30 and x_min
  // = 0 give sx + 10, w = 20 and dx = 0.
  if (r.dx < x_min) {
    int16_t cut = static_cast<int16_t>(x_min - r.dx);
    r.sx = add_s16(r.sx, cut);
    r.w = static_cast<int16_t>(r.w - cut);
    r.dx = x_min;
  }
  if (add_s16(r.dx, r.w) > x_max) r.w = static_cast<int16_t>(x_max - r.dx);
  if (r.dy < y_min) {
    int16_t cut = static_cast<int16_t>(y_min - r.dy);
    r.sy = add_s16(r.sy, cut);
    r.h = static_cast<int16_t>(r.h - cut);
    r.dy = y_min;
  }
  if (add_s16(r.dy, r.h) > y_max) r.h = static_cast<int16_t>(y_max - r.dy);
  return true;
}

uint16_t line_start(int16_t y) { return static_cast<uint16_t>(kLineBytes * y); }
// The byte of the 4-pixel column that holds x.
uint16_t column_of(int16_t x) { return static_cast<uint16_t>(x >> 2); }

void copy_columns(CpuState *c, uint16_t seg, const Rect &r) {
  // Rounds the width up to whole 4-pixel columns. For example, w = 13 gives 3 + 1 = 4 bytes per
  // row.
  uint16_t columns = static_cast<uint16_t>((r.w >> 2) + ((r.w & 3) ? 1 : 0));
  uint16_t src = static_cast<uint16_t>(column_of(r.sx) + line_start(r.sy));
  uint16_t dst = static_cast<uint16_t>(column_of(r.dx) + line_start(r.dy));
  uint16_t page = sysv::draw_page.get();
  // Source and destination both step 80 bytes per row, so the source segment is laid out like a
  // page.
  for (int16_t row = 0; row < r.h; ++row) {
    crt_fmemmove(c, FarPtr{dst, page}, FarPtr{src, seg}, columns);
    src = static_cast<uint16_t>(src + kLineBytes);
    dst = static_cast<uint16_t>(dst + kLineBytes);
    rt_poll_tick(c, image_addr(0x04A4, 0x12D6));
  }
}

}  // namespace

int f_04A4_1189(CpuState *c) {
  set_map_mask(lo8(farg16(c, 0)));
  return retf(c);
}

int f_04A4_116C(CpuState *c) {
  set_write_mode(lo8(farg16(c, 0)));
  return retf(c);
}

int f_04A4_1121(CpuState *c) {
  uint16_t seg = farg16(c, 0);
  uint16_t page = sysv::draw_page.get();
  set_map_mask(kAllPlanes);
  // In latch mode each byte moved carries four pixels, one per plane, so 16,000 moves copy the
  // whole page.
  set_write_mode(kWriteModeLatches);
  // Each read loads the latches with a 4-pixel column, each write stores them.
  for (uint16_t off = 0; off < kPageBytes; ++off) wr8(page, off, rd8(seg, off));
  // The graphics index still points at the mode register, set by set_write_mode above. Write mode
  // 0 is restored for later single-plane drawing.
  replace_write_mode(0);
  return retf(c);
}

int f_04A4_12D6(CpuState *c) {
  uint16_t seg = farg16(c, 0);
  Rect r{s16(farg16(c, 1)), s16(farg16(c, 2)), s16(farg16(c, 3)), s16(farg16(c, 4)), s16(farg16(c, 5)),
         s16(farg16(c, 6))};
  if (!clip_rect(r)) return retf(c);
  // Full-width rows are contiguous in both buffers, so one move of 80 × h bytes replaces the row
  // loop.
  if (r.w == kScreenWidth) {
    uint16_t bytes = static_cast<uint16_t>(kLineBytes * r.h);
    crt_fmemmove(c, FarPtr{line_start(r.dy), sysv::draw_page.get()}, FarPtr{line_start(r.sy), seg}, bytes);
  } else {
    copy_columns(c, seg, r);
  }
  return retf(c);
}

int f_04A4_107D(CpuState *c) {
  uint16_t x = farg16(c, 0), y = farg16(c, 1);
  // The plane is x mod 4 and the byte is x / 4. For example, x = 13 writes plane 1 at column 3.
  set_map_mask(static_cast<uint8_t>(1 << (x & 3)));
  // x = -1 is the last pixel of the row above.
  wr8(sysv::draw_page.get(), static_cast<uint16_t>(kLineBytes * y + column_of(s16(x))), lo8(farg16(c, 2)));
  return retf(c);
}

int f_04A4_10D2(CpuState *c) {
  set_map_mask(kAllPlanes);
  // Enabling all planes lets one 16,000-byte fill set every pixel of the draw page to the colour.
  crt_fmemset(c, FarPtr{0, sysv::draw_page.get()}, lo8(farg16(c, 0)), kPageBytes);
  return retf(c);
}

int f_04A4_1107(CpuState *c) {
  // Only the page being drawn changes here. Nothing is written to the display hardware.
  sysv::draw_page.set(sysv::draw_page.get() ^ kShownPagesToggle);
  return retf(c);
}

/*
 * Models the VGA's planar memory and its register ports on one shared VgaState. Guest reads and
 * writes through the window reach vga_read and vga_write. Every access loads the four latches. A
 * write then combines the CPU byte with the latches through the graphics controller's set/reset,
 * rotate, logic function and bit mask, and the sequencer's map mask chooses which planes store the
 * result. Ports use index/data pairs for the sequencer, graphics controller and CRTC, a flip-flop
 * for the attribute controller, and three-step auto-incrementing cycles for the DAC. The renderers
 * read width, height, start address and row offset from the CRTC to turn the planes into host
 * pixels.
 */
#include "runtime/vga.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "runtime/memory.h"
#include "runtime/registry.h"

VgaState g_vga;

namespace {

constexpr uint8_t kSeqMapMask = 2;
constexpr uint8_t kSeqMemMode = 4;
constexpr uint8_t kSeqChain4 = 0x08;

constexpr uint8_t kGcSetReset = 0;
constexpr uint8_t kGcEnableSetReset = 1;
constexpr uint8_t kGcColourCompare = 2;
constexpr uint8_t kGcRotate = 3;
constexpr uint8_t kGcReadMap = 4;
constexpr uint8_t kGcMode = 5;
constexpr uint8_t kGcMisc = 6;
constexpr uint8_t kGcDontCare = 7;
constexpr uint8_t kGcBitMask = 8;
constexpr uint8_t kGcReadMode1 = 0x08;

constexpr uint8_t kCrtcHDispEnd = 0x01;
constexpr uint8_t kCrtcOverflow = 0x07;
constexpr uint8_t kCrtcMaxScan = 0x09;
constexpr uint8_t kCrtcStartHi = 0x0C;
constexpr uint8_t kCrtcStartLo = 0x0D;
constexpr uint8_t kCrtcProtect = 0x11;
constexpr uint8_t kCrtcVDispEnd = 0x12;
constexpr uint8_t kCrtcOffset = 0x13;
constexpr uint8_t kCrtcUnderline = 0x14;
constexpr uint8_t kCrtcModeCtl = 0x17;
constexpr uint8_t kCrtcProtectBit = 0x80;
constexpr uint8_t kCrtcOverflowOpen = 0x10;  // the one bit of 07h left writable
constexpr uint8_t kCrtcDwordMode = 0x40;     // in 14h
constexpr uint8_t kCrtcByteMode = 0x40;      // in 17h
constexpr int kCrtcLastProtected = 7;

constexpr uint8_t kStatusRetrace = 0x09;
constexpr uint8_t kAttrIndexMask = 0x3F;
constexpr uint8_t kAttrRegMask = 0x1F;
constexpr int kMaxHeight = 480;
constexpr int kFallbackHeight = 200;

constexpr uint8_t kMode13Misc = 0x63;
constexpr uint8_t kMode13Seq[kVgaSeqRegs] = {0x03, 0x01, 0x0F, 0x00, 0x0E};
constexpr uint8_t kModeYSeq[kVgaSeqRegs] = {0x03, 0x01, 0x0F, 0x00, 0x06};
constexpr uint8_t kMode13Crtc[kVgaCrtcRegs] = {
    0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
constexpr uint8_t kMode13Gc[kVgaGcRegs] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF};
constexpr uint8_t kMode13AttrMode = 0x41;
constexpr uint8_t kMode13PlaneEnable = 0x0F;

// Four plane bytes packed into one word, plane i in byte i, so the
// graphics controller's logic runs on all planes at once.
constexpr uint32_t kEachPlane = 0x01010101u;

// Spreads each of the four low bits over the whole byte of its plane, so 5 (planes 0 and 2) gives
// 0x00FF00FF.
constexpr uint32_t expand_nibble(unsigned bits) {
  uint32_t r = 0;
  for (int i = 0; i < 4; ++i)
    if (bits & (1u << i)) r |= 0xFFu << (8 * i);
  return r;
}

// Computed at compile time, so set/reset and write mode 2 turn a 4-bit colour into per-plane bytes
// with one lookup.
constexpr uint32_t kExpand[16] = {
    expand_nibble(0),  expand_nibble(1),  expand_nibble(2),  expand_nibble(3),
    expand_nibble(4),  expand_nibble(5),  expand_nibble(6),  expand_nibble(7),
    expand_nibble(8),  expand_nibble(9),  expand_nibble(10), expand_nibble(11),
    expand_nibble(12), expand_nibble(13), expand_nibble(14), expand_nibble(15)};

inline uint32_t packed_latch(const VgaState *s) {
  return s->latch[0] | (uint32_t(s->latch[1]) << 8) | (uint32_t(s->latch[2]) << 16) |
         (uint32_t(s->latch[3]) << 24);
}

// The function arrives as (rotate register >> 3) & 3, so only 0 to 3 reach here: 0 passes the
// data, 1 ANDs, 2 ORs and 3 XORs it with the latches.
inline uint32_t alu(uint32_t d, uint32_t latch, unsigned function) {
  switch (function) {
    case 1: return d & latch;
    case 2: return d | latch;
    case 3: return d ^ latch;
    default: return d;
  }
}

// The same mask applies to every plane: a set bit takes the new data, a clear bit keeps the
// latched bit. Mask 0x0F writes bits 0-3 of each plane and keeps bits 4-7 from the latches.
inline uint32_t bit_masked(uint32_t d, uint32_t latch, uint8_t mask) {
  uint32_t m = mask * kEachPlane;
  return (d & m) | (latch & ~m);
}

// Both shifts stay within 0-7, so a count of 0 (or 8) returns v unchanged.
inline uint8_t rotate_right(uint8_t v, unsigned n) {
  n &= 7;
  return static_cast<uint8_t>((v >> n) | (v << ((8 - n) & 7)));
}

// The four plane bytes a write produces, before the map mask picks planes.
inline uint32_t write_result(const VgaState *s, uint8_t v) {
  const uint8_t *gc = s->gc;
  uint32_t latch = packed_latch(s);
  unsigned function = (gc[kGcRotate] >> 3) & 3;
  uint8_t r = rotate_right(v, gc[kGcRotate]);
  // The write mode is the low two bits of the mode register.
  switch (gc[kGcMode] & 3) {
    // Planes enabled in enable-set/reset take their set/reset bit spread to a byte, and the rest
    // take the rotated CPU byte. With enable 3, set/reset 1 and a rotated byte of 0xAA, the plane
    // bytes are FF, 00, AA, AA before the logic function and bit mask.
    case 0: {
      uint32_t enable = kExpand[gc[kGcEnableSetReset] & 0x0F];
      uint32_t d = (kExpand[gc[kGcSetReset] & 0x0F] & enable) | (r * kEachPlane & ~enable);
      return bit_masked(alu(d, latch, function), latch, gc[kGcBitMask]);
    }
    // Stores the latches unchanged, so one read followed by one write copies a byte in all four
    // planes.
    case 1:
      return latch;
    // The CPU byte's low nibble is the colour spread over the planes; the rotate count is not
    // applied here.
    case 2:
      return bit_masked(alu(kExpand[v & 0x0F], latch, function), latch, gc[kGcBitMask]);
    // The rotated CPU byte ANDed with the bit mask picks the bits that take the set/reset colour;
    // no logic function is used.
    default:
      return bit_masked(kExpand[gc[kGcSetReset] & 0x0F], latch, static_cast<uint8_t>(gc[kGcBitMask] & r));
  }
}

// Loads only the register files and maps attribute entries 0-15 to themselves; planes, DAC,
// latches and indices are left as they were.
void load_mode13_registers(VgaState *s) {
  s->misc = kMode13Misc;
  std::memcpy(s->seq, kMode13Seq, sizeof s->seq);
  std::memcpy(s->crtc, kMode13Crtc, sizeof s->crtc);
  std::memcpy(s->gc, kMode13Gc, sizeof s->gc);
  for (int i = 0; i < 0x10; ++i) s->attr[i] = static_cast<uint8_t>(i);
  s->attr[0x10] = kMode13AttrMode;
  s->attr[0x12] = kMode13PlaneEnable;
}

// An index past the file is dropped. While bit 7 of 11h is set, writes to 00h-07h are ignored
// except bit 4 of 07h, which is merged into the old value; registers 08h and up are always
// written.
void crtc_write(VgaState *s, uint8_t v) {
  uint8_t i = s->crtc_index;
  if (i >= kVgaCrtcRegs) return;
  if (i > kCrtcLastProtected || !(s->crtc[kCrtcProtect] & kCrtcProtectBit)) {
    s->crtc[i] = v;
  } else if (i == kCrtcOverflow) {
    s->crtc[i] = static_cast<uint8_t>((s->crtc[i] & ~kCrtcOverflowOpen) | (v & kCrtcOverflowOpen));
  }
}

// A write with the flip-flop clear sets the index (low six bits). The next write stores data at
// index & 0x1F if that is below 21, and every write toggles the flip-flop. status_read clears it
// again.
void attr_write(VgaState *s, uint8_t v) {
  if (!s->attr_flip) {
    s->attr_index = v & kAttrIndexMask;
  } else {
    unsigned i = s->attr_index & kAttrRegMask;
    if (i < kVgaAttrRegs) s->attr[i] = v;
  }
  s->attr_flip ^= 1;
}

// Keeps 6-bit components. After the third one the entry at the write index is stored and the index
// moves on, wrapping from 255 to 0 as a uint8_t.
void dac_data_write(VgaState *s, uint8_t v) {
  s->dac_staging[s->dac_write_step] = v & 0x3F;
  if (++s->dac_write_step < 3) return;
  std::memcpy(s->dac_palette[s->dac_write_index], s->dac_staging, 3);
  ++s->dac_write_index;
  s->dac_write_step = 0;
}

// Mirrors the write cycle: returns red, green and blue of the read index in turn, then steps to
// the next entry.
uint8_t dac_data_read(VgaState *s) {
  uint8_t v = s->dac_palette[s->dac_read_index][s->dac_read_step];
  if (++s->dac_read_step == 3) {
    s->dac_read_step = 0;
    ++s->dac_read_index;
  }
  return v;
}

// The hook runs first so in_retrace matches the host clock at this read. The read also clears the
// attribute flip-flop, so the next 3C0h write is taken as an index.
uint8_t status_read(VgaState *s) {
  if (s->status_hook) s->status_hook(s);
  s->attr_flip = 0;
  return s->in_retrace ? kStatusRetrace : 0;
}

// An index past its register file reads as FF.
uint8_t indexed_or_ff(const uint8_t *regs, unsigned index, unsigned count) {
  return index < count ? regs[index] : 0xFF;
}

// 6-bit DAC component to 8 bits, so that 63 gives full intensity.
constexpr uint32_t expand_dac(uint8_t c) { return uint32_t(c << 2) | (c >> 4); }

// Clip the programmed frame to the caller's buffer, then visit each row's
// first plane offset; the column loop reads the four planes in turn.
template <typename Pixel, typename Convert>
void render_page(const VgaState *s, Pixel *out, int pitch, int out_w, int out_h, Convert convert) {
  // The width is also capped at the pitch, so a row never spills into the next.
  int w = std::min({vga_width(s), out_w, pitch});
  int h = std::min(vga_height(s), out_h);
  unsigned start = vga_start_addr(s);
  // The offset register counts words. A value of 40 puts rows 80 bytes apart, which is 320 pixels
  // at four planes per byte.
  unsigned row_step = s->crtc[kCrtcOffset] * 2u;
  for (int y = 0; y < h; ++y) {
    Pixel *row = out + static_cast<ptrdiff_t>(y) * pitch;
    unsigned base = start + unsigned(y) * row_step;
    for (int x = 0; x < w; ++x) {
      // Pixel x lies in plane x & 3 at byte x >> 2. The offset wraps at 64 KiB, so a page starting
      // near the end continues at plane offset 0.
      unsigned offset = (base + (unsigned(x) >> 2)) & 0xFFFF;
      row[x] = convert(s->planes[x & 3][offset] & s->dac_mask);
    }
  }
}

}  // namespace

// The window entry points work on g_vga and keep the low 16 bits of the offset.
uint8_t vga_mem_read(uint32_t offset) { return vga_read(&g_vga, static_cast<uint16_t>(offset)); }

void vga_mem_write(uint32_t offset, uint8_t v) { vga_write(&g_vga, static_cast<uint16_t>(offset), v); }

uint8_t vga_read(VgaState *s, uint16_t offset) {
  // In chain-4 the low two address bits pick the plane and the rest picks the byte. All four
  // latches are loaded in either case, for later writes that use them.
  bool chain4 = s->seq[kSeqMemMode] & kSeqChain4;
  unsigned at = chain4 ? offset >> 2 : offset;
  for (int i = 0; i < 4; ++i) s->latch[i] = s->planes[i][at];
  if (chain4) return s->latch[offset & 3];
  // Read mode 0 returns the latch named by the read map select.
  if (!(s->gc[kGcMode] & kGcReadMode1)) return s->latch[s->gc[kGcReadMap] & 3];
  // Read mode 1: each bit is 1 where every plane enabled in colour don't-care matches its
  // colour-compare bit. With no plane enabled the result is FF.
  uint8_t result = 0xFF;
  for (int i = 0; i < 4; ++i) {
    if (!(s->gc[kGcDontCare] & (1 << i))) continue;
    bool want_one = s->gc[kGcColourCompare] & (1 << i);
    result &= want_one ? s->latch[i] : static_cast<uint8_t>(~s->latch[i]);
  }
  return result;
}

void vga_write(VgaState *s, uint16_t offset, uint8_t v) {
  unsigned at = offset;
  unsigned planes = s->seq[kSeqMapMask];
  if (s->seq[kSeqMemMode] & kSeqChain4) {
    at = offset >> 2;
    // In chain-4 the address's low two bits narrow the map mask to one plane. If no plane is left,
    // the write stores nothing.
    planes &= 1u << (offset & 3);
  }
  planes &= 0x0F;
  if (!planes) return;
  uint32_t result = write_result(s, v);
  for (int i = 0; i < 4; ++i)
    if (planes & (1u << i)) s->planes[i][at] = static_cast<uint8_t>(result >> (8 * i));
}

void vga_port_out8(VgaState *s, uint16_t port, uint8_t v) {
  switch (port) {
    // Index writes keep only the low bits; an index still past its file is ignored by the data
    // port.
    case 0x3B4: case 0x3D4: s->crtc_index = v & 0x1F; break;
    case 0x3B5: case 0x3D5: crtc_write(s, v); break;
    case 0x3C0: attr_write(s, v); break;
    case 0x3C2: s->misc = v; break;
    case 0x3C4: s->seq_index = v & 7; break;
    case 0x3C5: if (s->seq_index < kVgaSeqRegs) s->seq[s->seq_index] = v; break;
    case 0x3C6: s->dac_mask = v; break;
    // Setting either DAC index restarts its cycle at red.
    case 0x3C7: s->dac_read_index = v; s->dac_read_step = 0; break;
    case 0x3C8: s->dac_write_index = v; s->dac_write_step = 0; break;
    case 0x3C9: dac_data_write(s, v); break;
    case 0x3CE: s->gc_index = v & 0x0F; break;
    case 0x3CF: if (s->gc_index < kVgaGcRegs) s->gc[s->gc_index] = v; break;
    default: break;
  }
}

// The low byte goes to the port and the high byte to the next one, so 0x0F02 to 3C4h selects index
// 2 and stores 0x0F there.
void vga_port_out16(VgaState *s, uint16_t port, uint16_t v) {
  vga_port_out8(s, port, static_cast<uint8_t>(v));
  vga_port_out8(s, static_cast<uint16_t>(port + 1), static_cast<uint8_t>(v >> 8));
}

uint8_t vga_port_in8(VgaState *s, uint16_t port) {
  switch (port) {
    case 0x3B4: case 0x3D4: return s->crtc_index;
    case 0x3B5: case 0x3D5: return indexed_or_ff(s->crtc, s->crtc_index, kVgaCrtcRegs);
    case 0x3BA: case 0x3DA: return status_read(s);
    case 0x3C0: return s->attr_index;
    case 0x3C1: {
      unsigned i = s->attr_index & kAttrRegMask;
      return i < kVgaAttrRegs ? s->attr[i] : 0x00;
    }
    case 0x3C4: return s->seq_index;
    case 0x3C5: return indexed_or_ff(s->seq, s->seq_index, kVgaSeqRegs);
    case 0x3C6: return s->dac_mask;
    case 0x3C7: return 0x00;
    case 0x3C8: return s->dac_write_index;
    case 0x3C9: return dac_data_read(s);
    case 0x3CC: return s->misc;
    case 0x3CE: return s->gc_index;
    case 0x3CF: return indexed_or_ff(s->gc, s->gc_index, kVgaGcRegs);
    default: return 0xFF;
  }
}

// The hook is saved across the clear so the host need not install it again.
void vga_reset(VgaState *s) {
  void (*hook)(VgaState *) = s->status_hook;
  std::memset(s, 0, sizeof *s);
  s->status_hook = hook;
  s->dac_mask = 0xFF;
  load_mode13_registers(s);
}

// Unlike vga_reset, this keeps the DAC, the hook and the indices, and clears only the planes and
// registers.
void vga_set_mode13(VgaState *s) {
  load_mode13_registers(s);
  std::memset(s->planes, 0, sizeof s->planes);
}

void vga_kez_set_mode_y(VgaState *s) {
  // The game's routine also stores 0 through the window with all four planes
  // enabled; the cleared planes already hold exactly that.
  load_mode13_registers(s);
  std::memset(s->planes, 0, sizeof s->planes);
  // The indices are left where that routine leaves them, so later data-port writes that rely on
  // them land in the same registers.
  s->seq_index = kSeqMapMask;
  // This table differs from the mode 13 one only in the memory mode register, where the chain-4
  // bit is clear.
  std::memcpy(s->seq, kModeYSeq, sizeof s->seq);
  s->gc_index = kGcMisc;
  s->crtc[kCrtcUnderline] &= ~kCrtcDwordMode;
  s->crtc[kCrtcModeCtl] |= kCrtcByteMode;
  s->crtc_index = kCrtcModeCtl;
}

// With 0x4F: (79 + 1) * 4 = 320 pixels.
int vga_width(const VgaState *s) { return (s->crtc[kCrtcHDispEnd] + 1) * 4; }

// Vertical display end plus overflow bits 1 and 6 as bits 8 and 9, plus one, divided by the line
// repeat. Display end 0x8F, overflow 0x1F and max scan 0x41 give 143 + 256 + 1 = 400 lines, a
// repeat of 2, and so 200 rows.
int vga_height(const VgaState *s) {
  const uint8_t *crtc = s->crtc;
  int lines = crtc[kCrtcVDispEnd] + 256 * ((crtc[kCrtcOverflow] >> 1) & 1) +
              512 * ((crtc[kCrtcOverflow] >> 6) & 1) + 1;
  int repeat = ((crtc[kCrtcMaxScan] & 0x1F) + 1) * ((crtc[kCrtcMaxScan] & 0x80) ? 2 : 1);
  // A repeat larger than the line count, or more than 480 rows, falls back to 200.
  if (repeat > lines || lines / repeat > kMaxHeight) return kFallbackHeight;
  return lines / repeat;
}

uint16_t vga_start_addr(const VgaState *s) {
  return static_cast<uint16_t>(s->crtc[kCrtcStartHi] << 8 | s->crtc[kCrtcStartLo]);
}

// The palette is expanded once per frame so each pixel costs one lookup; alpha is always opaque.
void vga_render_argb(const VgaState *s, uint32_t *out, int pitch, int out_w, int out_h) {
  uint32_t colours[256];
  for (int k = 0; k < 256; ++k) {
    const uint8_t *c = s->dac_palette[k];
    colours[k] = 0xFF000000u | expand_dac(c[0]) << 16 | expand_dac(c[1]) << 8 | expand_dac(c[2]);
  }
  render_page(s, out, pitch, out_w, out_h, [&colours](uint8_t index) { return colours[index]; });
}

void vga_render_indexed(const VgaState *s, uint8_t *out, int pitch, int out_w, int out_h) {
  render_page(s, out, pitch, out_w, out_h, [](uint8_t index) { return index; });
}

// Sets the mode, then raises sp by 4 before returning 0.
int n_set_mode_y(CpuState *c) {
  vga_kez_set_mode_y(&g_vga);
  c->sp = static_cast<uint16_t>(c->sp + 4);
  return 0;
}

// Binds n_set_mode_y to that image address in the far-call table.
void natives_register() { far_register(0x04A4, 0x00A2, n_set_mode_y, "set_mode_y"); }

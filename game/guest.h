// What every translated routine of the game shares: the game's segments,
// typed accessors for guest variables at fixed image locations, far
// pointers, and text that a routine builds in its own stack frame.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "runtime/cpu.h"
#include "runtime/memory.h"
#include "runtime/registry.h"

// Image segments of the game's data: DS, the far data segment and the
// blitter's own variables.
constexpr uint16_t kDataSeg = 0x1ADF;
constexpr uint16_t kFarSeg = 0x1682;
constexpr uint16_t kBlitSeg = 0x10A7;

inline uint16_t guest_seg(uint16_t image_seg) { return static_cast<uint16_t>(g_load_seg + image_seg); }

// A far pointer as the guest stores it: offset word, then absolute segment.
struct FarPtr {
  uint16_t off;
  uint16_t seg;
};

// A word as the DOS code reads it: the signed view, and the value it pushes
// or stores (the low 16 bits).
constexpr int16_t s16(int v) { return static_cast<int16_t>(v); }
constexpr uint16_t w16(int v) { return static_cast<uint16_t>(v); }
// A 16-bit add as the DOS code does it: the sum wraps to a signed word.
constexpr int16_t s16_sum(int a, int b) { return s16(a + b); }

// The far return that ends a translated routine: RETF pops IP and CS.
inline int guest_retf(CpuState *c) {
  c->sp = static_cast<uint16_t>(c->sp + 4);
  return 0;
}

inline bool far_is_null(FarPtr p) { return p.off == 0 && p.seg == 0; }
inline FarPtr far_add(FarPtr p, uint16_t n) { return FarPtr{static_cast<uint16_t>(p.off + n), p.seg}; }
inline FarPtr far_from_dxax(const CpuState *c) { return FarPtr{c->ax, c->dx}; }

inline FarPtr rd_far(uint16_t seg, uint16_t off) {
  return FarPtr{rd16(seg, off), rd16(seg, static_cast<uint16_t>(off + 2))};
}
inline void wr_far(uint16_t seg, uint16_t off, FarPtr p) {
  wr16(seg, off, p.off);
  wr16(seg, static_cast<uint16_t>(off + 2), p.seg);
}

// A location in the load image: image segment and offset.
struct GuestLoc {
  uint16_t iseg;
  uint16_t off;
  uint16_t seg() const { return guest_seg(iseg); }
  FarPtr ptr() const { return FarPtr{off, seg()}; }
  constexpr GuestLoc at(uint32_t byte_offset) const { return GuestLoc{iseg, static_cast<uint16_t>(off + byte_offset)}; }
};

struct GuestU8 {
  GuestLoc loc;
  uint8_t get() const { return rd8(loc.seg(), loc.off); }
  void set(uint8_t v) const { wr8(loc.seg(), loc.off, v); }
};

struct GuestU16 {
  GuestLoc loc;
  uint16_t get() const { return rd16(loc.seg(), loc.off); }
  void set(uint16_t v) const { wr16(loc.seg(), loc.off, v); }
};

struct GuestS16 {
  GuestLoc loc;
  int16_t get() const { return static_cast<int16_t>(rd16(loc.seg(), loc.off)); }
  void set(int16_t v) const { wr16(loc.seg(), loc.off, static_cast<uint16_t>(v)); }
};

struct GuestU32 {
  GuestLoc loc;
  uint32_t get() const { return rd32(loc.seg(), loc.off); }
  void set(uint32_t v) const { wr32(loc.seg(), loc.off, v); }
};

struct GuestFar {
  GuestLoc loc;
  FarPtr get() const { return rd_far(loc.seg(), loc.off); }
  void set(FarPtr p) const { wr_far(loc.seg(), loc.off, p); }
};

// A table of fixed-size records at a fixed location.
struct GuestTable {
  GuestLoc loc;
  uint16_t stride;
  GuestLoc row(uint32_t i) const { return loc.at(i * stride); }
};

// A packed record in guest memory; views derive from it and name its fields.
struct GuestRecord {
  GuestLoc loc;
  GuestU8 u8_at(uint16_t off) const { return GuestU8{loc.at(off)}; }
  GuestU16 u16_at(uint16_t off) const { return GuestU16{loc.at(off)}; }
  GuestS16 s16_at(uint16_t off) const { return GuestS16{loc.at(off)}; }
};

// The record at `loc` read through the view `View`.
template <class View>
constexpr View guest_view(GuestLoc loc) {
  View v{};
  v.loc = loc;
  return v;
}

// A fixed array of records read through the view `View`. The DOS code forms
// index × stride in 16 bits, and so does this.
template <class View>
struct GuestArray {
  GuestLoc base;
  uint16_t stride;
  int count;
  constexpr View operator[](int i) const { return guest_view<View>(base.at(static_cast<uint16_t>(i * stride))); }
};

// Text that the DOS program kept as a constant of its own: the routine
// builds it in its stack frame (below SP) and passes a pointer to it. The
// caller restores SP when it no longer needs the text.
FarPtr guest_stack_text(CpuState *c, const char *text);

// Far call of a translated routine or native at image seg:off with word
// arguments, as a `call far` of the routine running now.
inline int game_call(CpuState *c, GuestFn fn, uint16_t seg, uint16_t off,
                     std::initializer_list<uint16_t> args = {}) {
  return rt_call_args(c, fn, seg, off, 0, args);
}

// Far string and memory natives, abs and rand. Offsets wrap within their
// segment as 16-bit code's pointer arithmetic does.
#include <cstdint>

#include "runtime/crt_natives.h"
#include "runtime/memory.h"

namespace {

// A guest string without a NUL must not keep us scanning forever.
constexpr uint32_t kStringScanMax = 0x10000;
// Returned in AX when no NUL turns up in all 65536 bytes of the segment.
constexpr uint16_t kLengthNotFound = 0xFFFF;

// Each rand step is seed*214013+2531011 mod 2^32: from seed 0 the new seed is 0x00269EC3, so DX is
// 0x0026 and rand returns 38.
constexpr uint32_t kRandMul = 214013;
constexpr uint32_t kRandAdd = 2531011;

// The segment never advances: offset 0xFFFF plus 2 wraps to 0x0001.
inline uint16_t wrap(uint16_t off, uint32_t k) { return static_cast<uint16_t>(off + k); }

void copy_byte(uint32_t dst, uint32_t src, uint32_t k) {
  wr8(crt_ptr_seg(dst), wrap(crt_ptr_off(dst), k), rd8(crt_ptr_seg(src), wrap(crt_ptr_off(src), k)));
}

int return_far(CpuState *c, uint32_t p) {
  c->ax = crt_ptr_off(p);
  c->dx = crt_ptr_seg(p);
  return crt_retf(c);
}

// The seed lives in the data image segment relocated by g_load_seg.
uint16_t rand_seg() { return static_cast<uint16_t>(g_load_seg + kCrtDataImageSeg); }

}  // namespace

uint32_t crt_rand_seed() { return rd32(rand_seg(), kRandSeedOff); }

void crt_set_rand_seed(uint32_t seed) { wr32(rand_seg(), kRandSeedOff, seed); }

int s_fstrcpy(CpuState *c) {
  uint32_t dst = farg_ptr(c, 0);
  uint32_t src = farg_ptr(c, 2);
  // The terminator is copied as well; with no NUL in 65536 bytes the copy stops there. The result
  // is dst in DX:AX.
  for (uint32_t k = 0; k < kStringScanMax; ++k) {
    uint8_t b = rd8(crt_ptr_seg(src), wrap(crt_ptr_off(src), k));
    wr8(crt_ptr_seg(dst), wrap(crt_ptr_off(dst), k), b);
    if (b == 0) break;
  }
  return return_far(c, dst);
}

int s_fstrlen(CpuState *c) {
  uint32_t p = farg_ptr(c, 0);
  c->ax = kLengthNotFound;
  for (uint32_t k = 0; k < kStringScanMax; ++k) {
    if (rd8(crt_ptr_seg(p), wrap(crt_ptr_off(p), k)) == 0) {
      c->ax = static_cast<uint16_t>(k);
      break;
    }
  }
  return crt_retf(c);
}

int s_fmemcpy(CpuState *c) {
  uint32_t dst = farg_ptr(c, 0);
  uint32_t src = farg_ptr(c, 2);
  uint16_t count = farg16(c, 4);
  for (uint32_t k = 0; k < count; ++k) copy_byte(dst, src, k);
  return return_far(c, dst);
}

int s_fmemmove(CpuState *c) {
  uint32_t dst = farg_ptr(c, 0);
  uint32_t src = farg_ptr(c, 2);
  uint16_t count = farg16(c, 4);
  // Copies from the top down when the source lies below the destination in linear memory, so
  // overlapping source bytes are read before they are overwritten.
  bool backwards = lin_addr(crt_ptr_seg(src), crt_ptr_off(src)) < lin_addr(crt_ptr_seg(dst), crt_ptr_off(dst));
  if (backwards) {
    for (uint32_t k = count; k-- > 0;) copy_byte(dst, src, k);
  } else {
    for (uint32_t k = 0; k < count; ++k) copy_byte(dst, src, k);
  }
  return return_far(c, dst);
}

int s_fmemset(CpuState *c) {
  uint32_t dst = farg_ptr(c, 0);
  uint8_t value = lo8(farg16(c, 2));
  uint16_t count = farg16(c, 3);
  for (uint32_t k = 0; k < count; ++k) wr8(crt_ptr_seg(dst), wrap(crt_ptr_off(dst), k), value);
  return return_far(c, dst);
}

int s_abs(CpuState *c) {
  uint16_t x = farg16(c, 0);
  // Negates when the sign bit is set; -32768 (0x8000) comes back as 0x8000.
  c->ax = (x & 0x8000) ? static_cast<uint16_t>(0u - x) : x;
  return crt_retf(c);
}

int s_rand(CpuState *c) {
  uint32_t seed = crt_rand_seed() * kRandMul + kRandAdd;
  crt_set_rand_seed(seed);
  c->dx = static_cast<uint16_t>(seed >> 16);
  // DX keeps the seed's full high word; AX drops its top bit, giving 0 to 32767.
  c->ax = c->dx & 0x7FFF;
  return crt_retf(c);
}

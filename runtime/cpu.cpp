/*
 * Implements the 8086's flag-setting arithmetic, shifts and DX:AX division, packs the flags into a
 * FLAGS word and back, and reads and writes the guest stack. The add and subtract helpers compute
 * in 32 bits and take CF, OF and AF from the unmasked result, then set_szp takes ZF, SF and PF
 * from the masked one. Pushes, pops and argument reads all address SS:SP, so farg16 and farg_ptr
 * index from whatever SP holds when they run.
 */
#include "runtime/cpu.h"

#include "runtime/memory.h"
#include "runtime/registry.h"

CpuState g_cpu;

namespace {

// PF is set when the low byte has an even count of one bits, the opposite of the builtin: 0x03 has
// two, so PF is 1.
inline uint8_t parity(uint32_t r) { return static_cast<uint8_t>(!__builtin_parity(r & 0xFF)); }

inline void set_szp(FlagBlock *f, uint32_t r, int bits) {
  uint32_t mask = (1u << bits) - 1;
  f->zf = (r & mask) == 0;
  f->sf = (r >> (bits - 1)) & 1;
  f->pf = parity(r);
}

template <int Bits>
uint32_t add_n(FlagBlock *f, uint32_t a, uint32_t b, uint32_t cin) {
  uint32_t r = a + b + cin;
  uint32_t res = r & ((1u << Bits) - 1);
  f->cf = r >> Bits ? 1 : 0;
  // OF is set when both operands differ in sign from the result: 8-bit 0x7F+0x01 gives 0x80,
  // (0x7F^0x80)&(0x01^0x80) = 0x81, bit 7 set, so OF is 1 and CF 0.
  f->of = (((a ^ r) & (b ^ r)) >> (Bits - 1)) & 1;
  f->af = ((a ^ b ^ r) >> 4) & 1;
  set_szp(f, res, Bits);
  return res;
}

template <int Bits>
uint32_t sub_n(FlagBlock *f, uint32_t a, uint32_t b, uint32_t bin) {
  uint32_t r = a - b - bin;
  uint32_t res = r & ((1u << Bits) - 1);
  // Borrow when b plus the borrow exceeds a; OF when a and b differ in sign and the result differs
  // from a, as in 0x80-0x01 = 0x7F.
  f->cf = a < b + bin;
  f->of = (((a ^ b) & (a ^ r)) >> (Bits - 1)) & 1;
  f->af = ((a ^ b ^ r) >> 4) & 1;
  set_szp(f, res, Bits);
  return res;
}

}  // namespace

uint8_t add8(FlagBlock *f, uint8_t a, uint8_t b) { return static_cast<uint8_t>(add_n<8>(f, a, b, 0)); }

uint16_t add16(FlagBlock *f, uint16_t a, uint16_t b, int carry_in) {
  return static_cast<uint16_t>(add_n<16>(f, a, b, carry_in ? 1 : 0));
}

uint8_t sub8(FlagBlock *f, uint8_t a, uint8_t b) { return static_cast<uint8_t>(sub_n<8>(f, a, b, 0)); }

uint16_t sub16(FlagBlock *f, uint16_t a, uint16_t b, int borrow_in) {
  return static_cast<uint16_t>(sub_n<16>(f, a, b, borrow_in ? 1 : 0));
}

uint16_t neg16(FlagBlock *f, uint16_t a) {
  uint16_t r = static_cast<uint16_t>(0u - a);
  f->cf = a != 0;
  // 0x8000 is the only non-zero value whose negation is itself, so only it sets OF.
  f->of = a == 0x8000;
  f->af = ((a ^ r) >> 4) & 1;
  set_szp(f, r, 16);
  return r;
}

uint16_t shl16(FlagBlock *f, uint16_t a, unsigned count) {
  unsigned n = count & 0x1F;
  if (n == 0) return a;
  uint16_t r = n >= 16 ? 0 : static_cast<uint16_t>(a << n);
  // CF is the last bit shifted out, bit 16-n of a: shifting 0x8001 by 1 takes CF from bit 15.
  f->cf = n <= 16 ? (a >> (16 - n)) & 1 : 0;
  f->of = f->cf ^ (r >> 15);
  set_szp(f, r, 16);
  return r;
}

uint16_t shr16(FlagBlock *f, uint16_t a, unsigned count) {
  unsigned n = count & 0x1F;
  if (n == 0) return a;
  uint16_t r = n >= 16 ? 0 : static_cast<uint16_t>(a >> n);
  f->cf = n <= 16 ? (a >> (n - 1)) & 1 : 0;
  f->of = n == 1 ? a >> 15 : 0;
  set_szp(f, r, 16);
  f->sf = 0;
  return r;
}

uint16_t sar16(FlagBlock *f, uint16_t a, unsigned count) {
  unsigned n = count & 0x1F;
  if (n == 0) return a;
  int32_t s = static_cast<int16_t>(a);
  uint16_t r = static_cast<uint16_t>(s >> (n >= 16 ? 15 : n));
  f->cf = n <= 15 ? (a >> (n - 1)) & 1 : a >> 15;
  f->of = 0;
  set_szp(f, r, 16);
  return r;
}

void div16(CpuState *c, uint16_t divisor, uint32_t at) {
  uint32_t dividend = (uint32_t(c->dx) << 16) | c->ax;
  // A quotient above 0xFFFF faults too: DX:AX = 0001:0000 divided by 1 gives 0x10000.
  if (divisor == 0 || dividend / divisor > 0xFFFF) rt_fault(c, kFaultDivide, at, "div16");
  c->ax = static_cast<uint16_t>(dividend / divisor);
  c->dx = static_cast<uint16_t>(dividend % divisor);
}

void idiv16(CpuState *c, uint16_t divisor, uint32_t at) {
  int32_t dividend = static_cast<int32_t>((uint32_t(c->dx) << 16) | c->ax);
  int32_t d = static_cast<int16_t>(divisor);
  if (d == 0) rt_fault(c, kFaultDivide, at, "idiv16");
  // Done in 64 bits so -2^31 over -1 cannot overflow; C++ truncates toward zero, so the remainder
  // keeps the dividend's sign.
  int64_t q = static_cast<int64_t>(dividend) / d;
  if (q < -32768 || q > 32767) rt_fault(c, kFaultDivide, at, "idiv16");
  c->ax = static_cast<uint16_t>(q);
  c->dx = static_cast<uint16_t>(static_cast<int64_t>(dividend) % d);
}

uint16_t cpu_flags_word(const CpuState *c) {
  // Bit 1 is always set; bits 0, 2, 4, 6, 7, 9, 10 and 11 hold CF, PF, AF, ZF, SF, IF, DF and OF.
  return static_cast<uint16_t>(c->cf | 0x0002 | (c->pf << 2) | (c->af << 4) | (c->zf << 6) |
                               (c->sf << 7) | (c->ifl << 9) | (c->df << 10) | (c->of << 11));
}

void cpu_set_flags_word(CpuState *c, uint16_t w) {
  c->cf = w & 1;
  c->pf = (w >> 2) & 1;
  c->af = (w >> 4) & 1;
  c->zf = (w >> 6) & 1;
  c->sf = (w >> 7) & 1;
  c->ifl = (w >> 9) & 1;
  c->df = (w >> 10) & 1;
  c->of = (w >> 11) & 1;
}

void push16(CpuState *c, uint16_t v) {
  c->sp = static_cast<uint16_t>(c->sp - 2);
  wr16(c->ss, c->sp, v);
}

uint16_t pop16(CpuState *c) {
  uint16_t v = rd16(c->ss, c->sp);
  c->sp = static_cast<uint16_t>(c->sp + 2);
  return v;
}

// The 4 skips the far return address, offset then segment: farg16(c, 1) reads SS:SP+6.
uint16_t farg16(CpuState *c, int i) { return rd16(c->ss, static_cast<uint16_t>(c->sp + 4 + 2 * i)); }

uint32_t farg_ptr(CpuState *c, int i) {
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v |= uint32_t(rd8(c->ss, static_cast<uint16_t>(c->sp + 4 + 2 * i + k))) << (8 * k);
  return v;
}

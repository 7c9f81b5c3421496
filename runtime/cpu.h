// The emulated 8086 register file and the 16-bit primitives that translated
// and native routines use for arithmetic with x86 flags.
#pragma once
#include <cstddef>
#include <cstdint>

// The six arithmetic flags, in the order the primitives write them.
struct FlagBlock {
  uint8_t cf, zf, sf, of, pf, af;
};

struct CpuState {
  uint16_t ax, bx, cx, dx;
  uint16_t si, di, bp, sp;
  uint16_t cs, ds, es, ss;
  uint8_t cf, zf, sf, of, pf, af;
  uint8_t df;
  uint8_t ifl;
};

static_assert(offsetof(CpuState, af) - offsetof(CpuState, cf) == 5, "flags adjacent");

extern CpuState g_cpu;

// The CpuState's own flags seen as a flag block (same layout, same order).
inline FlagBlock *cpu_flags(CpuState *c) { return reinterpret_cast<FlagBlock *>(&c->cf); }

// Byte halves of the general registers.
inline uint8_t lo8(uint16_t r) { return static_cast<uint8_t>(r); }
inline uint8_t hi8(uint16_t r) { return static_cast<uint8_t>(r >> 8); }
inline void set_lo8(uint16_t *r, uint8_t v) { *r = static_cast<uint16_t>((*r & 0xFF00) | v); }
inline void set_hi8(uint16_t *r, uint8_t v) { *r = static_cast<uint16_t>((*r & 0x00FF) | (v << 8)); }

uint8_t add8(FlagBlock *f, uint8_t a, uint8_t b);
uint16_t add16(FlagBlock *f, uint16_t a, uint16_t b, int carry_in);
uint8_t sub8(FlagBlock *f, uint8_t a, uint8_t b);
uint16_t sub16(FlagBlock *f, uint16_t a, uint16_t b, int borrow_in);
uint16_t neg16(FlagBlock *f, uint16_t a);
uint16_t shl16(FlagBlock *f, uint16_t a, unsigned count);
uint16_t shr16(FlagBlock *f, uint16_t a, unsigned count);
uint16_t sar16(FlagBlock *f, uint16_t a, unsigned count);

// DX:AX divided by the divisor; a fault (kind 2) at image address `at` when
// the divisor is 0 or the quotient does not fit.
void div16(CpuState *c, uint16_t divisor, uint32_t at);
void idiv16(CpuState *c, uint16_t divisor, uint32_t at);

// The FLAGS word as PUSHF and interrupt frames see it.
uint16_t cpu_flags_word(const CpuState *c);
void cpu_set_flags_word(CpuState *c, uint16_t w);

void push16(CpuState *c, uint16_t v);
uint16_t pop16(CpuState *c);

// Far pointer formed by argument words i and i+1 of a native routine:
// offset in the low half, segment in the high half.
uint32_t farg_ptr(CpuState *c, int i);
// Argument word i of a native routine (word 0 at SS:SP+4).
uint16_t farg16(CpuState *c, int i);

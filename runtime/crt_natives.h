// Native stand-ins for the run-time library's heap, far memory and string,
// formatting, random, exit, vector, interrupt flag, port and long arithmetic
// routines. Each is called by a translated far call with its arguments on
// the guest stack and returns as RETF does (the long multiply, divide and
// remainder also drop their 8 bytes of arguments).
#pragma once
#include <cstdint>

#include "runtime/cpu.h"

// Far pointer halves as farg_ptr returns them.
inline uint16_t crt_ptr_off(uint32_t p) { return static_cast<uint16_t>(p); }
inline uint16_t crt_ptr_seg(uint32_t p) { return static_cast<uint16_t>(p >> 16); }

// The end of a native: RETF leaves the caller's arguments in place.
inline int crt_retf(CpuState *c) {
  c->sp = static_cast<uint16_t>(c->sp + 4);
  return 0;
}

// The generator's state: a little-endian u32 in the game's data segment.
constexpr uint16_t kCrtDataImageSeg = 0x1ADF;
constexpr uint16_t kRandSeedOff = 0x1518;
uint32_t crt_rand_seed();
void crt_set_rand_seed(uint32_t seed);

// Heap blocks.
int s_fmalloc(CpuState *c);
int s_ffree(CpuState *c);
int s_fmsize(CpuState *c);
int s_dos_allocmem(CpuState *c);

// Far strings and memory.
int s_fstrcpy(CpuState *c);
int s_fstrlen(CpuState *c);
int s_fmemcpy(CpuState *c);
int s_fmemmove(CpuState *c);
int s_fmemset(CpuState *c);
int s_abs(CpuState *c);
int s_rand(CpuState *c);

// Formatting.
int s_sprintf(CpuState *c);
// Formats the guest format text with values from aseg:aoff upward into the
// guest buffer at dseg:doff; returns the length written before the NUL.
int crt_sprintf(uint16_t dseg, uint16_t doff, uint16_t fseg, uint16_t foff, uint16_t aseg, uint16_t aoff);

// Exit, vectors, interrupt flag, ports.
int s_exit(CpuState *c);
int s_getvect(CpuState *c);
int s_setvect(CpuState *c);
int s_disable(CpuState *c);
int s_enable(CpuState *c);
int s_chain_intr(CpuState *c);
int s_inp(CpuState *c);
int s_outp(CpuState *c);

// Mirrors the emulated interrupt flag as the library last set it.
extern int crt_interrupts_enabled;
// Told of every vector the library sets; null unless someone listens.
extern void (*crt_vector_hook)(int vector, uint16_t seg, uint16_t off);

// Long arithmetic.
int s_lmul(CpuState *c);
int s_ldiv(CpuState *c);
int s_lrem(CpuState *c);
int s_lshl(CpuState *c);
int s_lshr(CpuState *c);
// The quotient and remainder of the long natives, with their divide-by-zero
// line and result 0.
int32_t crt_ldiv(int32_t a, int32_t b);
int32_t crt_lrem(int32_t a, int32_t b);

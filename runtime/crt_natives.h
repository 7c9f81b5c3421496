// What the library's natives share: far pointer halves and the return.
#pragma once
#include <cstdint>

#include "runtime/cpu.h"
#include "runtime/crt.h"

// Far pointer halves as farg_ptr returns them.
inline uint16_t crt_ptr_off(uint32_t p) { return static_cast<uint16_t>(p); }
inline uint16_t crt_ptr_seg(uint32_t p) { return static_cast<uint16_t>(p >> 16); }

// The end of a native: RETF leaves the caller's arguments in place.
inline int crt_retf(CpuState *c) {
  c->sp = static_cast<uint16_t>(c->sp + 4);
  return 0;
}

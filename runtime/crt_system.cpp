// Exit, interrupt vectors, the interrupt flag, chaining from an interrupt
// handler, port access and the long arithmetic helpers of 16-bit code.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "runtime/crt_natives.h"
#include "runtime/dos.h"
#include "runtime/memory.h"
#include "runtime/ports.h"
#include "runtime/registry.h"

int crt_interrupts_enabled = 1;
void (*crt_vector_hook)(int vector, uint16_t seg, uint16_t off);

namespace {

constexpr uint16_t kBiosDataSeg = 0x0040;
constexpr uint16_t kBiosTickOff = 0x006C;
constexpr uint16_t kFlagIf = 1u << 9;
constexpr uint16_t kFlagDf = 1u << 10;

// The frame an interrupt handler of the game builds before BP = SP: ES, DS,
// DI, SI, BP, SP, BX, DX, CX, AX, then the interrupted IP, CS and FLAGS.
constexpr uint16_t kFrameEs = 0;
constexpr uint16_t kFrameDs = 2;
constexpr uint16_t kFrameDi = 4;
constexpr uint16_t kFrameSi = 6;
constexpr uint16_t kFrameBp = 8;
constexpr uint16_t kFrameBx = 12;
constexpr uint16_t kFrameDx = 14;
constexpr uint16_t kFrameCx = 16;
constexpr uint16_t kFrameAx = 18;
constexpr uint16_t kFrameIret = 20;

constexpr uint16_t kRetfDrop = 4;
// The long multiply, divide and remainder drop their two longs on return.
constexpr uint16_t kLongArgsRet = kRetfDrop + 8;
constexpr unsigned kLongBits = 32;

uint16_t ivt_off(uint16_t vector) { return static_cast<uint16_t>(lo8(vector) * 4); }

uint16_t frame_word(CpuState *c, uint16_t frame, uint16_t at) { return rd16(c->ss, static_cast<uint16_t>(frame + at)); }

void restore_interrupted(CpuState *c) {
  uint16_t f = c->bp;
  c->es = frame_word(c, f, kFrameEs);
  c->ds = frame_word(c, f, kFrameDs);
  c->di = frame_word(c, f, kFrameDi);
  c->si = frame_word(c, f, kFrameSi);
  c->bp = frame_word(c, f, kFrameBp);
  c->bx = frame_word(c, f, kFrameBx);
  c->dx = frame_word(c, f, kFrameDx);
  c->cx = frame_word(c, f, kFrameCx);
  c->ax = frame_word(c, f, kFrameAx);
  c->sp = static_cast<uint16_t>(f + kFrameIret);
}

// What the BIOS timer handler would have done, for a chain to nowhere:
// count the tick, then IRET restoring only IF and DF.
void bare_iret_with_tick(CpuState *c) {
  wr32(kBiosDataSeg, kBiosTickOff, rd32(kBiosDataSeg, kBiosTickOff) + 1);
  c->sp = static_cast<uint16_t>(c->sp + 4);
  uint16_t flags = pop16(c);
  c->ifl = (flags & kFlagIf) ? 1 : 0;
  c->df = (flags & kFlagDf) ? 1 : 0;
}

int32_t long_arg(CpuState *c, int i) { return static_cast<int32_t>(farg_ptr(c, i)); }

int return_long(CpuState *c, uint32_t v, uint16_t drop) {
  c->ax = static_cast<uint16_t>(v);
  c->dx = static_cast<uint16_t>(v >> 16);
  c->sp = static_cast<uint16_t>(c->sp + drop);
  return 0;
}

uint32_t dx_ax(const CpuState *c) { return (uint32_t(c->dx) << 16) | c->ax; }

}  // namespace

int s_exit(CpuState *c) {
  int status = static_cast<int16_t>(farg16(c, 0));
  if (dos_exit_hook) dos_exit_hook(status);
  std::exit(status);
}

int s_getvect(CpuState *c) {
  uint16_t at = ivt_off(farg16(c, 0));
  c->ax = rd16(0, at);
  c->dx = rd16(0, static_cast<uint16_t>(at + 2));
  return crt_retf(c);
}

int s_setvect(CpuState *c) {
  uint16_t vector = lo8(farg16(c, 0));
  uint32_t h = farg_ptr(c, 1);
  wr16(0, ivt_off(vector), crt_ptr_off(h));
  wr16(0, static_cast<uint16_t>(ivt_off(vector) + 2), crt_ptr_seg(h));
  if (crt_vector_hook) crt_vector_hook(vector, crt_ptr_seg(h), crt_ptr_off(h));
  return crt_retf(c);
}

int s_disable(CpuState *c) {
  c->ifl = 0;
  crt_interrupts_enabled = 0;
  return crt_retf(c);
}

int s_enable(CpuState *c) {
  c->ifl = 1;
  crt_interrupts_enabled = 1;
  return crt_retf(c);
}

int s_chain_intr(CpuState *c) {
  uint32_t h = farg_ptr(c, 0);
  restore_interrupted(c);
  GuestFn next = far_lookup(crt_ptr_seg(h), crt_ptr_off(h));
  if (next) {
    uint16_t kept = c->cs;
    c->cs = crt_ptr_seg(h);
    rt_isr_call(c, next);
    c->cs = kept;
  } else {
    bare_iret_with_tick(c);
  }
  // Abandons the handler that chained; returns only when none runs.
  rt_isr_unwind();
  return crt_retf(c);
}

int s_inp(CpuState *c) {
  c->ax = port_in8(farg16(c, 0));
  return crt_retf(c);
}

int s_outp(CpuState *c) {
  uint8_t v = lo8(farg16(c, 1));
  port_out8(farg16(c, 0), v);
  c->ax = v;
  return crt_retf(c);
}

int32_t crt_ldiv(int32_t a, int32_t b) {
  if (b == 0) {
    std::fputs("_aFldiv: divide by zero\n", stderr);
    return 0;
  }
  if (b == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
  return a / b;
}

int32_t crt_lrem(int32_t a, int32_t b) {
  if (b == 0) {
    std::fputs("_aFlrem: divide by zero\n", stderr);
    return 0;
  }
  if (b == -1) return 0;
  return a % b;
}

int s_lmul(CpuState *c) {
  uint32_t p = static_cast<uint32_t>(long_arg(c, 0)) * static_cast<uint32_t>(long_arg(c, 2));
  return return_long(c, p, kLongArgsRet);
}

int s_ldiv(CpuState *c) {
  return return_long(c, static_cast<uint32_t>(crt_ldiv(long_arg(c, 0), long_arg(c, 2))), kLongArgsRet);
}

int s_lrem(CpuState *c) {
  return return_long(c, static_cast<uint32_t>(crt_lrem(long_arg(c, 0), long_arg(c, 2))), kLongArgsRet);
}

int s_lshl(CpuState *c) {
  unsigned n = lo8(c->cx);
  uint32_t v = n >= kLongBits ? 0 : dx_ax(c) << n;
  c->cx = 0;
  return return_long(c, v, kRetfDrop);
}

int s_lshr(CpuState *c) {
  unsigned n = lo8(c->cx);
  int32_t v = static_cast<int32_t>(dx_ax(c));
  c->cx = 0;
  return return_long(c, static_cast<uint32_t>(v >> (n >= kLongBits ? kLongBits - 1 : n)), kRetfDrop);
}

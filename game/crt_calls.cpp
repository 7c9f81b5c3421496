/*
 * Far calls into the run-time library entries at kCrtSeg, each pushing its arguments as words and
 * returning what the callee leaves in AX or DX:AX. Most go through `crt`, which lets game_call
 * push the list and take the words back off. sprintf pushes its variable words itself before the
 * fixed ones. The long multiply, divide and remainder call rt_call_far directly because the callee
 * drops its own eight bytes. The shifts take registers instead of the stack.
 */
#include "game/crt_calls.h"

#include "runtime/crt.h"

namespace {

using namespace crt_entry;

// game_call's return value is passed through, but every wrapper ignores it and reads the registers
// the callee set.
int crt(CpuState *c, uint16_t off, std::initializer_list<uint16_t> args) {
  return game_call(c, nullptr, kCrtSeg, off, args);
}

uint16_t lo(int32_t v) { return static_cast<uint16_t>(v); }
// The shift is done unsigned, so a negative value keeps its sign bits in the high word: -1 gives
// 0xFFFF and 0xFFFF.
uint16_t hi(int32_t v) { return static_cast<uint16_t>(static_cast<uint32_t>(v) >> 16); }

}  // namespace

void crt_exit(CpuState *c, int16_t status) { crt(c, kExit, {static_cast<uint16_t>(status)}); }

FarPtr crt_fopen(CpuState *c, FarPtr name, FarPtr mode) {
  crt(c, kFopen, {name.off, name.seg, mode.off, mode.seg});
  return far_from_dxax(c);
}

uint16_t crt_fread(CpuState *c, FarPtr buf, uint16_t size, uint16_t count, FarPtr file) {
  crt(c, kFread, {buf.off, buf.seg, size, count, file.off, file.seg});
  return c->ax;
}

uint16_t crt_fwrite(CpuState *c, FarPtr buf, uint16_t size, uint16_t count, FarPtr file) {
  crt(c, kFwrite, {buf.off, buf.seg, size, count, file.off, file.seg});
  return c->ax;
}

uint16_t crt_fseek(CpuState *c, FarPtr file, int32_t offset, uint16_t origin) {
  // The 32-bit offset travels as two words, the low one listed before the high one.
  crt(c, kFseek, {file.off, file.seg, lo(offset), hi(offset), origin});
  return c->ax;
}

uint16_t crt_fclose(CpuState *c, FarPtr file) {
  crt(c, kFclose, {file.off, file.seg});
  return c->ax;
}

void crt_puts(CpuState *c, FarPtr text) { crt(c, kPuts, {text.off, text.seg}); }

FarPtr crt_fmalloc(CpuState *c, uint16_t size) {
  crt(c, kFmalloc, {size});
  return far_from_dxax(c);
}

void crt_ffree(CpuState *c, FarPtr p) { crt(c, kFfree, {p.off, p.seg}); }

uint16_t crt_fmsize(CpuState *c, FarPtr p) {
  crt(c, kFmsize, {p.off, p.seg});
  return c->ax;
}

FarPtr crt_fstrcpy(CpuState *c, FarPtr dst, FarPtr src) {
  crt(c, kFstrcpy, {dst.off, dst.seg, src.off, src.seg});
  return far_from_dxax(c);
}

uint16_t crt_fstrlen(CpuState *c, FarPtr text) {
  crt(c, kFstrlen, {text.off, text.seg});
  return c->ax;
}

FarPtr crt_fmemmove(CpuState *c, FarPtr dst, FarPtr src, uint16_t count) {
  crt(c, kFmemmove, {dst.off, dst.seg, src.off, src.seg, count});
  return far_from_dxax(c);
}

FarPtr crt_fmemset(CpuState *c, FarPtr dst, uint8_t value, uint16_t count) {
  crt(c, kFmemset, {dst.off, dst.seg, value, count});
  return far_from_dxax(c);
}

uint16_t crt_dos_allocmem(CpuState *c, uint16_t paras, FarPtr seg_out) {
  crt(c, kDosAllocmem, {paras, seg_out.off, seg_out.seg});
  return c->ax;
}

uint16_t crt_findfirst(CpuState *c, FarPtr path, uint16_t attributes, FarPtr find_data) {
  crt(c, kFindfirst, {path.off, path.seg, attributes, find_data.off, find_data.seg});
  return c->ax;
}

void crt_outp(CpuState *c, uint16_t port, uint8_t value) { crt(c, kOutp, {port, value}); }

int16_t crt_abs(CpuState *c, int16_t v) {
  crt(c, kAbs, {static_cast<uint16_t>(v)});
  return static_cast<int16_t>(c->ax);
}

int16_t crt_rand(CpuState *c) {
  crt(c, kRand, {});
  return static_cast<int16_t>(c->ax);
}

uint16_t crt_sprintf(CpuState *c, FarPtr dst, FarPtr fmt, std::initializer_list<uint16_t> values) {
  // Pushed last to first, so the first value lies nearest the fixed words above it, as a C caller
  // would lay out variable arguments.
  for (auto it = values.end(); it != values.begin();) push16(c, *--it);
  crt(c, kSprintf, {dst.off, dst.seg, fmt.off, fmt.seg});
  // game_call removes only the four fixed words, so the value words are dropped here: with values
  // {3, 7}, SP rises by 4.
  c->sp = static_cast<uint16_t>(c->sp + 2 * values.size());
  return c->ax;
}

namespace {

// The long helpers remove their own eight bytes of arguments.
int32_t crt_long(CpuState *c, uint16_t off, int32_t a, int32_t b) {
  // b's words go on first and a's low word last, so a's low word ends up on top of the stack.
  for (uint16_t w : {hi(b), lo(b), hi(a), lo(a)}) push16(c, w);
  rt_call_far(c, nullptr, kCrtSeg, off, c->cs, 0);
  // The 32-bit result is rebuilt from DX (high) and AX (low).
  return static_cast<int32_t>((uint32_t(c->dx) << 16) | c->ax);
}

}  // namespace

int32_t crt_lmul(CpuState *c, int32_t a, int32_t b) { return crt_long(c, kLmul, a, b); }

namespace {

// The long shifts take the value in DX:AX and the count in CL.
int32_t crt_long_shift(CpuState *c, uint16_t off, int32_t v, uint8_t n) {
  c->ax = lo(v);
  c->dx = hi(v);
  // This sets all of CX, so CH is cleared, unlike the unsigned overload below.
  c->cx = n;
  rt_call_far(c, nullptr, kCrtSeg, off, c->cs, 0);
  return static_cast<int32_t>((uint32_t(c->dx) << 16) | c->ax);
}

}  // namespace

int32_t crt_lshl(CpuState *c, int32_t v, uint8_t n) { return crt_long_shift(c, kLshl, v, n); }
int32_t crt_lshr(CpuState *c, int32_t v, uint8_t n) { return crt_long_shift(c, kLshr, v, n); }
int32_t crt_long_div(CpuState *c, int32_t a, int32_t b) { return crt_long(c, kLdiv, a, b); }
int32_t crt_long_rem(CpuState *c, int32_t a, int32_t b) { return crt_long(c, kLrem, a, b); }

uint32_t crt_lshl(CpuState *c, uint32_t v, uint8_t count) {
  c->ax = lo(static_cast<int32_t>(v));
  c->dx = hi(static_cast<int32_t>(v));
  // Only CL takes the count; CH keeps whatever the caller had in it.
  c->cx = static_cast<uint16_t>((c->cx & 0xFF00) | count);
  rt_call_far(c, nullptr, kCrtSeg, kLshl, c->cs, 0);
  return (uint32_t(c->dx) << 16) | c->ax;
}

FarPtr crt_getvect(CpuState *c, uint8_t vector) {
  crt(c, kGetvect, {vector});
  return far_from_dxax(c);
}

void crt_setvect(CpuState *c, uint8_t vector, FarPtr handler) { crt(c, kSetvect, {vector, handler.off, handler.seg}); }

void crt_chain_intr(CpuState *c, FarPtr handler) { crt(c, kChainIntr, {handler.off, handler.seg}); }

void crt_disable(CpuState *c) { crt(c, kDisable, {}); }

void crt_enable(CpuState *c) { crt(c, kEnable, {}); }

uint8_t crt_inp(CpuState *c, uint16_t port) {
  crt(c, kInp, {port});
  // Only the low byte of AX carries the port's value.
  return lo8(c->ax);
}


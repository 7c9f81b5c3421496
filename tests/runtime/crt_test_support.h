// Calling run-time library natives the way translated code does.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/cpu.h"
#include "runtime/crt_natives.h"
#include "runtime/memory.h"
#include "runtime/registry.h"

constexpr uint16_t kCrtSeg = 0x134D;

inline void crt_test_register() {
  struct Row {
    uint16_t off;
    GuestFn fn;
    const char *name;
  };
  static const Row rows[] = {
      {0x19CC, s_fmalloc, "_fmalloc"},   {0x19D2, s_ffree, "_ffree"},
      {0x1C92, s_fmsize, "_fmsize"},     {0x1CE6, s_fstrcpy, "_fstrcpy"},
      {0x1D1C, s_fstrlen, "_fstrlen"},   {0x1F98, s_sprintf, "sprintf"},
      {0x2020, s_fmemmove, "_fmemmove"}, {0x2148, s_fmemset, "_fmemset"},
      {0x21F4, s_abs, "abs"},            {0x2214, s_rand, "rand"},
      {0x2004, s_inp, "inp"},           {0x2012, s_outp, "outp"},
      {0x224C, s_dos_allocmem, "_dos_allocmem"},
      {0x2266, s_chain_intr, "_chain_intr"},
      {0x2282, s_getvect, "_dos_getvect"},
      {0x22D2, s_setvect, "_dos_setvect"},
      {0x22E8, s_disable, "_disable"},   {0x22EA, s_enable, "_enable"},
      {0x22EC, s_ldiv, "_aFldiv"},       {0x2386, s_lmul, "_aFlmul"},
      {0x23B8, s_lrem, "_aFlrem"},       {0x2458, s_lshl, "_aFlshl"},
      {0x2464, s_lshr, "_aFlshr"},       {0x2470, s_fmemcpy, "_fmemcpy"},
      {0x24CE, s_fmemset, "_fmemset2"},
  };
  for (const Row &r : rows) far_register(kCrtSeg, r.off, r.fn, r.name);
}

// Pushes the argument words (first lowest), far-calls the native at
// 134D:off through the dispatcher, then removes what the callee left, as the
// caller does. Returns the bytes of arguments the callee removed itself;
// `writes` receives the guest bytes the callee stored.
inline int crt_test_call(uint16_t off, const std::vector<uint16_t> &args, uint32_t *writes = nullptr) {
  uint32_t before = g_mem_writes;
  for (auto it = args.rbegin(); it != args.rend(); ++it) push16(&g_cpu, *it);
  uint16_t pushed = g_cpu.sp;
  rt_call_far(&g_cpu, nullptr, kCrtSeg, off, g_cpu.cs, 0x0000);
  int removed = static_cast<uint16_t>(g_cpu.sp - pushed);
  // The pushed arguments and return address are the caller's stores.
  if (writes) *writes = g_mem_writes - before - static_cast<uint32_t>(2 * args.size() + 4);
  g_cpu.sp = static_cast<uint16_t>(pushed + 2 * args.size());
  return removed;
}

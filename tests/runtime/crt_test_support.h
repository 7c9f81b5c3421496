// Calling run-time library natives the way translated code does.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/cpu.h"
#include "runtime/crt.h"
#include "runtime/memory.h"
#include "runtime/registry.h"

// Pushes the argument words (first lowest), far-calls the native at
// 134D:off through the dispatcher, then removes what the callee left, as the
// caller does. Returns the bytes of arguments the callee removed itself;
// `writes` receives the guest bytes the callee stored.
inline int crt_test_call(uint16_t off, const std::vector<uint16_t> &args, uint32_t *writes = nullptr) {
  uint32_t before = g_mem_writes;
  for (auto it = args.rbegin(); it != args.rend(); ++it) push16(&g_cpu, *it);
  uint16_t pushed = g_cpu.sp;
  rt_call_far(&g_cpu, nullptr, kCrtCodeSeg, off, g_cpu.cs, 0x0000);
  int removed = static_cast<uint16_t>(g_cpu.sp - pushed);
  // The pushed arguments and return address are the caller's stores.
  if (writes) *writes = g_mem_writes - before - static_cast<uint32_t>(2 * args.size() + 4);
  g_cpu.sp = static_cast<uint16_t>(pushed + 2 * args.size());
  return removed;
}

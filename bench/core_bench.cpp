/*
 * Times the guest memory accessors at one segment, and compares a far call routed through the
 * dispatcher with a direct call through a function pointer. setup_call_machine fills the far table
 * and resets the stack that both call benchmarks use.
 */
#include <benchmark/benchmark.h>

#include "runtime/memory.h"
#include "runtime/registry.h"

namespace {

void BM_ByteReads(benchmark::State &state) {
  mem_reset();
  uint32_t sum = 0;
  uint16_t off = 0;
  for (auto _ : state) {
    // The 16-bit offset wraps after 65535, so reads stay inside segment 0x2000.
    sum += rd8(0x2000, off++);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ByteReads);

void BM_ByteWrites(benchmark::State &state) {
  mem_reset();
  uint16_t off = 0;
  for (auto _ : state) {
    wr8(0x2000, off, uint8_t(off));
    ++off;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ByteWrites);

void BM_WordReads(benchmark::State &state) {
  mem_reset();
  uint32_t sum = 0;
  uint16_t off = 0;
  for (auto _ : state) {
    sum += rd16(0x2000, off);
    // Steps by 2 so every word is aligned, wrapping at 65536 like the byte offset.
    off = uint16_t(off + 2);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_WordReads);

void BM_WordWrites(benchmark::State &state) {
  mem_reset();
  uint16_t off = 0;
  for (auto _ : state) {
    wr16(0x2000, off, off);
    off = uint16_t(off + 2);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WordWrites);

// Drops the 4 bytes of return offset and segment that a far call pushed, and returns 0.
int retf_routine(CpuState *c) {
  c->sp = uint16_t(c->sp + 4);
  return 0;
}

void setup_call_machine() {
  mem_reset();
  g_load_seg = 0x0800;
  far_clear();
  // 235 filler entries at i*0x10 : i*3 give the lookup a populated table; 0x04A4 is not a multiple
  // of 0x10, so no filler shares the target's segment.
  for (uint16_t i = 0; i < 235; ++i) far_register(uint16_t(i * 0x10), uint16_t(i * 3), retf_routine, "r");
  far_register(0x04A4, 0x0B74, retf_routine, "target");
  g_cpu = CpuState{};
  g_cpu.ss = 0x7000;
  g_cpu.sp = 0xFFF0;
}

void BM_DispatchedFarCall(benchmark::State &state) {
  setup_call_machine();
  for (auto _ : state) benchmark::DoNotOptimize(rt_call_far(&g_cpu, nullptr, 0x04A4, 0x0B74, 0x0800, 0x0100));
}
BENCHMARK(BM_DispatchedFarCall);

void BM_DirectCallThroughPointer(benchmark::State &state) {
  setup_call_machine();
  // volatile keeps the compiler from seeing through the pointer and inlining the routine.
  GuestFn volatile fn = retf_routine;
  for (auto _ : state) {
    // The same two words the dispatched call gets as its return address, so each pass leaves sp
    // where it started.
    push16(&g_cpu, 0x0800);
    push16(&g_cpu, 0x0100);
    benchmark::DoNotOptimize(fn(&g_cpu));
  }
}
BENCHMARK(BM_DirectCallThroughPointer);

}  // namespace

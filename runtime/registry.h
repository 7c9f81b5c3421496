// The table of routines by image address, the far-call dispatcher, faults,
// interrupt-handler nesting and the poll budget.
#pragma once
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include "runtime/cpu.h"
#include "runtime/memory.h"

using GuestFn = int (*)(CpuState *);

struct FarEntry {
  uint32_t key;
  GuestFn routine;
  const char *name;
  uint32_t flags;
};

constexpr int kFarSlots = 4096;
constexpr uint32_t kFarEmpty = 0xFFFFFFFFu;
constexpr uint32_t kFarIsr = 1;

extern FarEntry g_far[kFarSlots];
extern uint8_t g_far_init;

// Hooks the host and start-up install; all null by default.
extern int (*rt_call_hook)(CpuState *c, int kind, uint16_t seg, uint16_t off);
extern void (*rt_call_log)(CpuState *c, uint16_t seg, uint16_t off, const char *name);
extern void (*rt_poll_fn)(CpuState *c, uint32_t at);
// Escape for faults; when set, faults call it with their kind instead of
// printing and aborting. It must not return (tests throw from it).
extern void (*rt_trap)(int kind);
// Microseconds of the host clock, for the call trace; the host sets it.
extern uint64_t (*rt_clock_us)();
extern FILE *g_trace_file;
// Runs once when a fault is about to end the process, after the call trace
// has been flushed: the host finishes the files it writes. Null for none.
extern void (*rt_fault_hook)();

extern int rt_poll_countdown;
constexpr int rt_poll_interval = 1024;
// A native block copy (a page copy is one REP MOVSB, 16,000 bytes) holds no
// backward jump, yet the machine took interrupts all through it. So the
// poll also comes at the first backward jump after this many guest bytes
// were written, which keeps interrupts paced through copy-heavy loops.
constexpr uint32_t rt_poll_write_budget = 4096;
// g_mem_writes as the last poll left it.
extern uint32_t rt_poll_write_mark;

// Fault kinds.
constexpr int kFaultDivide = 2;
constexpr int kFaultSwitch = 4;
constexpr int kFaultNoTarget = 6;

void far_register(uint16_t seg, uint16_t off, GuestFn fn, const char *name);
void far_register_flags(uint16_t seg, uint16_t off, GuestFn fn, const char *name, uint32_t flags);
void far_register_abs(uint16_t abs_seg, uint16_t off, GuestFn fn, const char *name, uint32_t flags);
GuestFn far_lookup(uint16_t abs_seg, uint16_t off);
GuestFn far_lookup_ex(uint16_t abs_seg, uint16_t off, uint32_t *flags, const char **name);
// Empties the table (tests and a fresh start-up only).
void far_clear();

void far_call(CpuState *c, uint16_t abs_seg, uint16_t off, uint16_t retseg, uint16_t retoff);
int rt_call_far(CpuState *c, GuestFn fn, uint16_t seg, uint16_t off, uint16_t retseg, uint16_t retoff);
int rt_call_far_ptr(CpuState *c, uint16_t abs_seg, uint16_t off, uint16_t retseg, uint16_t retoff);
int rt_call_near(CpuState *c, GuestFn fn, uint16_t seg, uint16_t off, uint16_t retoff);

[[noreturn]] void rt_fault(CpuState *c, int kind, uint32_t at, const char *name);

int rt_isr_call(CpuState *c, GuestFn handler);
int rt_isr_depth();
void rt_isr_unwind();
// Back to no handler running (a fresh machine).
void rt_isr_reset();

void rt_poll_slow(CpuState *c, uint32_t at);

// The poll budget at a backward jump or a jump through a table.
inline void rt_poll_tick(CpuState *c, uint32_t at) {
  int v = rt_poll_countdown;
  rt_poll_countdown = v - 1;
  if (v <= 1 || g_mem_writes - rt_poll_write_mark >= rt_poll_write_budget) rt_poll_slow(c, at);
}

void log_call(CpuState *c, uint16_t seg, uint16_t off, const char *name);

// A far call as translated code makes it: push the argument words (first
// argument lowest), call the routine at image seg:off returning to the
// caller's cs:retoff, then remove the arguments as the caller does.
int rt_call_args(CpuState *c, GuestFn fn, uint16_t seg, uint16_t off, uint16_t retoff,
                 std::initializer_list<uint16_t> args);

// Image address of seg:off, for faults and poll points.
constexpr uint32_t image_addr(uint16_t seg, uint16_t off) { return (uint32_t(seg) << 4) + off; }

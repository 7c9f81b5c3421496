/*
 * Binds guest addresses to native routines and carries out guest calls through them. Routines sit
 * in g_far, an open-addressing table keyed by image_addr of an image-relative segment and offset.
 * Lookups by absolute segment first subtract the g_load_seg then in force. The call helpers push
 * the return address and set CS to the callee's segment around the routine. Entries flagged
 * kFarIsr run through rt_isr_call, which counts nesting so rt_isr_unwind can abandon the innermost
 * handler.
 */
#include "runtime/registry.h"

#include <cstdlib>

#include "runtime/memory.h"
#include "runtime/unwind.h"

FarEntry g_far[kFarSlots];
uint8_t g_far_init;

int (*rt_call_hook)(CpuState *, int, uint16_t, uint16_t);
void (*rt_call_log)(CpuState *, uint16_t, uint16_t, const char *);
void (*rt_poll_fn)(CpuState *, uint32_t);
void (*rt_trap)(int);
uint64_t (*rt_clock_us)();
FILE *g_trace_file;
void (*rt_fault_hook)();
int rt_poll_countdown = rt_poll_interval;
uint32_t rt_poll_write_mark;

namespace {

constexpr int kMaxIsrDepth = 16;
int isr_depth;

// Keeps the top 12 bits of the 32-bit product, a start slot below 4096.
inline uint32_t far_hash(uint32_t key) { return (key * 0x9E3779B1u) >> 20; }

inline uint16_t image_seg_of(uint16_t abs_seg) { return static_cast<uint16_t>(abs_seg - g_load_seg); }

const FarEntry *far_find(uint32_t key) {
  // Bit 0 of g_far_init marks the table as cleared; before that nothing is found.
  if (!(g_far_init & 1)) return nullptr;
  uint32_t idx = far_hash(key);
  for (int n = 0; n < kFarSlots; ++n) {
    const FarEntry &e = g_far[idx];
    if (e.key == key) return &e;
    if (e.key == kFarEmpty) return nullptr;
    // The mask wraps the probe and needs kFarSlots to be a power of two.
    idx = (idx + 1) & (kFarSlots - 1);
  }
  return nullptr;
}

void far_insert(uint32_t key, GuestFn fn, const char *name, uint32_t flags) {
  if (!(g_far_init & 1)) far_clear();
  uint32_t idx = far_hash(key);
  for (int n = 0; n < kFarSlots; ++n) {
    FarEntry &e = g_far[idx];
    // A key already present keeps its first routine, name and flags.
    if (e.key == key) return;
    if (e.key == kFarEmpty) {
      e = FarEntry{key, fn, name, flags};
      return;
    }
    idx = (idx + 1) & (kFarSlots - 1);
  }
  std::fputs("far_register: table full\n", stderr);
  std::exit(1);
}

// An abort skips the stdio flush and every clean-up: the trace would be
// cut mid-line and the WAV dump left with an empty header.
[[noreturn]] void fault_end() {
  if (g_trace_file) std::fflush(g_trace_file);
  if (void (*hook)() = rt_fault_hook) {
    // Cleared before the call, so a fault inside the hook reaches abort without running it again.
    rt_fault_hook = nullptr;
    hook();
  }
  std::abort();
}

[[noreturn]] void no_target(uint16_t seg, uint16_t off) {
  if (rt_trap) rt_trap(kFaultNoTarget);
  std::fprintf(stderr, "call to %04X:%04X: no recompiled or native function\n", seg, off);
  fault_end();
}

}  // namespace

void far_clear() {
  for (FarEntry &e : g_far) e = FarEntry{kFarEmpty, nullptr, nullptr, 0};
  g_far_init = 1;
}

void far_register(uint16_t seg, uint16_t off, GuestFn fn, const char *name) {
  far_insert(image_addr(seg, off), fn, name, 0);
}

void far_register_flags(uint16_t seg, uint16_t off, GuestFn fn, const char *name, uint32_t flags) {
  far_insert(image_addr(seg, off), fn, name, flags);
}

void far_register_abs(uint16_t abs_seg, uint16_t off, GuestFn fn, const char *name, uint32_t flags) {
  far_insert(image_addr(image_seg_of(abs_seg), off), fn, name, flags);
}

GuestFn far_lookup(uint16_t abs_seg, uint16_t off) { return far_lookup_ex(abs_seg, off, nullptr, nullptr); }

GuestFn far_lookup_ex(uint16_t abs_seg, uint16_t off, uint32_t *flags, const char **name) {
  const FarEntry *e = far_find(image_addr(image_seg_of(abs_seg), off));
  if (!e) return nullptr;
  if (flags) *flags = e->flags;
  if (name) *name = e->name;
  return e->routine;
}

void far_call(CpuState *c, uint16_t abs_seg, uint16_t off, uint16_t retseg, uint16_t retoff) {
  GuestFn fn = far_lookup(abs_seg, off);
  if (!fn) {
    uint16_t iseg = image_seg_of(abs_seg);
    std::fprintf(stderr, "far_call: no function at %04X:%04X (image %04X:%04X)\n", abs_seg, off, iseg, off);
    fault_end();
  }
  // Segment pushed first, then offset, so the far return address has its offset at the lower
  // address.
  push16(c, retseg);
  push16(c, retoff);
  uint16_t kept = c->cs;
  c->cs = abs_seg;
  fn(c);
  c->cs = kept;
}

int rt_call_far(CpuState *c, GuestFn fn, uint16_t seg, uint16_t off, uint16_t retseg, uint16_t retoff) {
  push16(c, retseg);
  push16(c, retoff);
  if (rt_call_hook) {
    int r = rt_call_hook(c, 1, seg, off);
    // The hook sees the return address already pushed; a nonzero result ends the call without
    // running any routine.
    if (r) return r;
  }
  uint16_t abs_seg = static_cast<uint16_t>(g_load_seg + seg);
  uint32_t flags = 0;
  const char *name = nullptr;
  GuestFn found = far_lookup_ex(abs_seg, off, &flags, &name);
  if (rt_call_log) rt_call_log(c, seg, off, name);
  // An explicit fn overrides the registered routine, but the flags still come from the address, so
  // at an ISR-flagged address fn runs through rt_isr_call.
  GuestFn target = fn ? fn : found;
  if (!target) no_target(seg, off);
  uint16_t kept = c->cs;
  c->cs = abs_seg;
  int r = (flags & kFarIsr) ? rt_isr_call(c, target) : target(c);
  c->cs = kept;
  return r;
}

int rt_call_far_ptr(CpuState *c, uint16_t abs_seg, uint16_t off, uint16_t retseg, uint16_t retoff) {
  // Made image-relative here; rt_call_far adds g_load_seg back.
  return rt_call_far(c, nullptr, image_seg_of(abs_seg), off, retseg, retoff);
}

int rt_call_near(CpuState *c, GuestFn fn, uint16_t seg, uint16_t off, uint16_t retoff) {
  // A near call pushes only the offset, leaves CS unchanged and never goes through rt_isr_call.
  push16(c, retoff);
  if (rt_call_hook) {
    int r = rt_call_hook(c, 0, seg, off);
    if (r) return r;
  }
  GuestFn target = fn ? fn : far_lookup(static_cast<uint16_t>(g_load_seg + seg), off);
  if (!target) no_target(seg, off);
  return target(c);
}

int rt_call_args(CpuState *c, GuestFn fn, uint16_t seg, uint16_t off, uint16_t retoff,
                 std::initializer_list<uint16_t> args) {
  // Pushes the last argument first so the first lies lowest: for {a, b}, b then a.
  for (auto it = args.end(); it != args.begin();) push16(c, *--it);
  int r = rt_call_far(c, fn, seg, off, c->cs, retoff);
  // The caller pops the arguments: three words raise SP by 6.
  c->sp = static_cast<uint16_t>(c->sp + 2 * args.size());
  return r;
}

void rt_fault(CpuState *, int kind, uint32_t at, const char *name) {
  if (rt_trap) rt_trap(kind);
  std::fprintf(stderr, "recomp fault %d (%s) at image %05X\n", kind, name, at);
  fault_end();
}

int rt_isr_call(CpuState *c, GuestFn handler) {
  if (isr_depth >= kMaxIsrDepth) {
    std::fputs("interrupt nesting too deep\n", stderr);
    fault_end();
  }
  int depth = ++isr_depth;
  int r;
  try {
    r = handler(c);
  } catch (const RtIsrAbandon &a) {
    // Only the rt_isr_call at the depth the throw named takes it and returns 1; any other rethrows
    // it outward.
    if (a.depth != depth) throw;
    r = 1;
  }
  --isr_depth;
  return r;
}

int rt_isr_depth() { return isr_depth; }

void rt_isr_unwind() {
  // Outside any handler nothing is thrown.
  if (isr_depth >= 1) throw RtIsrAbandon{isr_depth};
}

void rt_isr_reset() { isr_depth = 0; }

void rt_poll_slow(CpuState *c, uint32_t at) {
  rt_poll_countdown = rt_poll_interval;
  rt_poll_write_mark = g_mem_writes;
  if (rt_poll_fn) rt_poll_fn(c, at);
}

void log_call(CpuState *, uint16_t seg, uint16_t off, const char *name) {
  if (!g_trace_file) return;
  // Seconds from the microsecond clock, 0 without one: 1500000 µs prints 1.5000.
  double secs = rt_clock_us ? static_cast<double>(rt_clock_us()) / 1e6 : 0.0;
  std::fprintf(g_trace_file, "%9.4f %04X:%04X %s\n", secs, seg, off, name ? name : "?");
}

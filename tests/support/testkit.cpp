/*
 * Supplies a machine in a known state for each test. kit_reset returns memory, VGA, ports, CPU and
 * every run-time hook to that state, and kit_load_all adds the image and the registered routines
 * on top. Fakes live as slots in one deque: kit_fake binds slot N to the trampoline fake_tramp<N>
 * through the registry, while kit_intercept binds a slot to an image address that kit_hook looks
 * up. Both routes record the call in fake_run. kit_set_poll counts polls against a limit.
 */
#include "tests/support/testkit.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <map>
#include <memory>

#include "app/program.h"
#include "game/system/system_vars.h"
#include "runtime/crt.h"
#include "runtime/loader.h"
#include "runtime/memory.h"
#include "runtime/ports.h"
#include "runtime/unwind.h"
#include "runtime/vga.h"
#include "tests/support/capture.h"

namespace {

// Only this many trampolines exist, one per slot index, so kit_fake refuses any further fake;
// kit_intercept needs no trampoline and does not check this limit.
constexpr int kMaxFakes = 128;

struct FakeSlot {
  KitFake fake;
  int nargs = 0;
};

// A deque, so adding a slot keeps valid the KitFake references that tests already hold.
std::deque<FakeSlot> g_fakes;
// Calls taken over through the call hook: image address -> fake index.
std::map<uint32_t, int> g_intercepts;
std::function<void(CpuState *, uint32_t)> g_poll;
int g_poll_limit;
int g_poll_count;

// Reads `nargs` argument words with farg16, copies the registers and ISR depth, and applies AX and
// the action in that order. It then pops the 4-byte far return address as RETF would, so the
// pushed arguments stay for the caller to remove.
int fake_run(int index, CpuState *c) {
  FakeSlot &slot = g_fakes[index];
  KitCall call;
  for (int i = 0; i < slot.nargs; ++i) call.args.push_back(farg16(c, i));
  call.cpu = *c;
  call.isr_depth = rt_isr_depth();
  slot.fake.calls.push_back(call);
  if (slot.fake.set_ax) c->ax = slot.fake.ax;
  if (slot.fake.action) slot.fake.action(c);
  c->sp = static_cast<uint16_t>(c->sp + 4);
  return 0;
}

// One function per slot index, so a plain GuestFn pointer can carry which fake it belongs to.
template <int N>
int fake_tramp(CpuState *c) {
  return fake_run(N, c);
}

template <int... I>
constexpr std::array<GuestFn, sizeof...(I)> make_tramps(std::integer_sequence<int, I...>) {
  return {&fake_tramp<I>...};
}

// kTramps[i] is fake_tramp<i> for i from 0 to kMaxFakes - 1.
const auto kTramps = make_tramps(std::make_integer_sequence<int, kMaxFakes>{});

[[noreturn]] void kit_trap(int kind) { throw KitTrap{kind}; }

// The port state is never reset in a run; each test starts from power-on.
void kit_reset_ports() {
  for (auto &reload : g_io.pit_reload) reload = 0;
  g_io.port61 = 0;
  std::memset(g_io.pit_hilo, 0, sizeof g_io.pit_hilo);
  std::memset(g_io.pit_mode, 0, sizeof g_io.pit_mode);
  g_io.pic_mask = g_io.kbd_data = 0;
  g_io.opl_index = 0;
  g_io.unhandled = 0;
  g_io.trace = nullptr;
}

// Counts every poll before running the script. With limit 100, the 101st poll throws KitPollLimit.
void kit_poll(CpuState *c, uint32_t at) {
  if (++g_poll_count > g_poll_limit) throw KitPollLimit{};
  if (g_poll) g_poll(c, at);
}

}  // namespace

// g_mem_writes is zeroed before rt_poll_write_mark copies it, and the CPU is zeroed before its
// segments, SP and IF are set. rt_trap is pointed at kit_trap, so faults become KitTrap
// exceptions.
void kit_reset() {
  program_install();
  mem_reset();
  g_vga.status_hook = nullptr;
  vga_reset(&g_vga);
  kit_reset_ports();
  g_mem_writes = 0;
  g_load_seg = 0x0800;
  g_far_init = 0;
  g_fakes.clear();
  g_intercepts.clear();
  g_poll = nullptr;
  g_poll_count = 0;
  g_poll_limit = 0;
  rt_call_hook = nullptr;
  rt_call_log = nullptr;
  rt_poll_fn = nullptr;
  rt_trap = kit_trap;
  rt_fault_hook = nullptr;
  rt_poll_countdown = rt_poll_interval;
  rt_poll_write_mark = g_mem_writes;
  rt_isr_reset();
  std::memset(&g_cpu, 0, sizeof g_cpu);
  g_cpu.ss = kKitStackSeg;
  g_cpu.sp = kKitStackTop;
  g_cpu.ds = g_cpu.es = kKitDataSeg;
  g_cpu.cs = g_load_seg;
  g_cpu.ifl = 1;
}

void kit_load_all() {
  kit_reset();
  ASSERT_EQ(mz_load(nullptr, 0x0800, nullptr, nullptr), 0);
  crt_register();
  recomp_register_all();
}

void kit_sprite_size(int id, uint16_t w, uint16_t h) {
  GuestLoc e = sysv::sprite_entry(id);
  wr16(e.seg(), e.off, w);
  wr16(e.seg(), e.at(2).off, h);
}

// The slot index is also the trampoline index. Slots are numbered in registration order and are
// cleared only by kit_reset.
KitFake &kit_fake(uint16_t seg, uint16_t off, int nargs, uint32_t flags, const char *name) {
  int index = static_cast<int>(g_fakes.size());
  if (index >= kMaxFakes) throw std::runtime_error("too many fakes");
  g_fakes.emplace_back();
  g_fakes.back().nargs = nargs;
  far_register_flags(seg, off, kTramps[index], name, flags);
  return g_fakes.back().fake;
}

namespace {

// Returns 1 after running the fake for an intercepted address and 0 for any other address.
int kit_hook(CpuState *c, int, uint16_t seg, uint16_t off) {
  auto it = g_intercepts.find(image_addr(seg, off));
  if (it == g_intercepts.end()) return 0;
  fake_run(it->second, c);
  return 1;
}

}  // namespace

// Intercepting the same address again points it at the new slot; the earlier fake keeps its
// recorded calls but gets no more.
KitFake &kit_intercept(uint16_t seg, uint16_t off, int nargs) {
  int index = static_cast<int>(g_fakes.size());
  g_fakes.emplace_back();
  g_fakes.back().nargs = nargs;
  g_intercepts[image_addr(seg, off)] = index;
  rt_call_hook = kit_hook;
  return g_fakes.back().fake;
}

int kit_call(uint16_t seg, uint16_t off, std::initializer_list<uint16_t> args) {
  return rt_call_args(&g_cpu, nullptr, seg, off, 0x0000, args);
}

// Resets the count, so the limit counts from this call on.
void kit_set_poll(std::function<void(CpuState *, uint32_t)> fn, int limit) {
  g_poll = std::move(fn);
  g_poll_limit = limit;
  g_poll_count = 0;
  rt_poll_fn = kit_poll;
}

int kit_poll_count() { return g_poll_count; }

// On an exception the capture is still ended, which restores stderr before the exception is
// rethrown.
std::string kit_stderr_of(const std::function<void()> &fn) {
  kit_capture_stderr();
  try {
    fn();
  } catch (...) {
    kit_captured_stderr();
    throw;
  }
  return kit_captured_stderr();
}

// The offset is cut to 16 bits, so bytes past FFFFh wrap to offset 0 of the same segment.
void kit_poke(uint16_t seg, uint16_t off, const std::vector<uint8_t> &bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) wr8(seg, static_cast<uint16_t>(off + i), bytes[i]);
}

std::vector<uint8_t> kit_peek(uint16_t seg, uint16_t off, size_t n) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = rd8(seg, static_cast<uint16_t>(off + i));
  return out;
}

void kit_poke_str(uint16_t seg, uint16_t off, const std::string &s) {
  std::vector<uint8_t> b(s.begin(), s.end());
  b.push_back(0);
  kit_poke(seg, off, b);
}

// Stops at the first zero byte or after `max` bytes; the zero is not included in the result.
std::string kit_peek_str(uint16_t seg, uint16_t off, size_t max) {
  std::string s;
  for (size_t i = 0; i < max; ++i) {
    uint8_t b = rd8(seg, static_cast<uint16_t>(off + i));
    if (!b) break;
    s.push_back(static_cast<char>(b));
  }
  return s;
}

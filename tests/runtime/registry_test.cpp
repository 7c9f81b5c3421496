/*
 * Tests the far-call registry and the call runtime built on it: registration keyed by image
 * address, lookup by runtime segment, far, near and far-pointer calls with their stack frames, the
 * call hook and trace, interrupt-handler nesting and unwinding, back-edge polling and faults.
 * Registration and kit calls take image segments. Lookups, far_call and far_register_abs take
 * runtime segments, which are the load segment 0800h plus the image segment. Each fixture test
 * starts from kit_reset. Death tests call it inside the death statement and clear rt_trap, so that
 * a fault ends the process with its message instead of throwing KitTrap. The kit's fakes record
 * the CPU state, arguments and handler depth of each call they take.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/memory.h"
#include "runtime/registry.h"
#include "tests/support/scratch.h"
#include "tests/support/testkit.h"

namespace {

class RegistryTest : public testing::Test {
 protected:
  // Resets all runtime and kit state, so registrations, hooks and counters from one test never
  // reach the next.
  void SetUp() override { kit_reset(); }
};

// Acts as a registered routine. It pops the four-byte far return address (offset and segment) as a
// far return would, and returns a value the tests can tell apart from ret_two's.
int ret_one(CpuState *c) {
  c->sp = uint16_t(c->sp + 4);
  return 1;
}
int ret_two(CpuState *c) {
  c->sp = uint16_t(c->sp + 4);
  return 2;
}

TEST_F(RegistryTest, LookupBeforeAnyRegistrationFindsNothing) {
  EXPECT_EQ(far_lookup(0x0800, 0x0175), nullptr);
}

TEST_F(RegistryTest, FirstRegistrationOfAnAddressWins) {
  far_register_flags(0x0000, 0x0175, ret_one, "first", 0);
  far_register_flags(0x0000, 0x0175, ret_two, "second", 1);
  // Both outputs are preset to values the lookup must overwrite, so the checks prove far_lookup_ex
  // fills them.
  uint32_t flags = 99;
  const char *name = nullptr;
  EXPECT_EQ(far_lookup_ex(0x0800, 0x0175, &flags, &name), ret_one);
  EXPECT_STREQ(name, "first");
  EXPECT_EQ(flags, 0u);
}

TEST_F(RegistryTest, SegmentOffsetPairsWithOneImageAddressAreOneEntry) {
  // 0001:0165 and 0000:0175 both give image address 10h + 165h = 175h. The runtime lookup
  // 0800:0175 finds this entry, and the later registration under 0000:0175 changes nothing.
  far_register(0x0001, 0x0165, ret_one, "alias");
  EXPECT_EQ(far_lookup(0x0800, 0x0175), ret_one);
  far_register(0x0000, 0x0175, ret_two, "ignored");
  EXPECT_EQ(far_lookup(0x0801, 0x0165), ret_one);
}

TEST_F(RegistryTest, AbsoluteRegistrationKeysFromTheLoadSegment) {
  far_register_abs(0xF000, 0xFEA5, ret_one, "bios", 1);
  // (F000h - 0800h) * 16 + FEA5h = F7EA5h, the image address F7EA:0005.
  EXPECT_EQ(far_lookup(uint16_t(0xF7EA + 0x0800), 0x0005), ret_one);
  uint32_t flags = 0;
  EXPECT_EQ(far_lookup_ex(0xF000, 0xFEA5, &flags, nullptr), ret_one);
  EXPECT_EQ(flags, 1u);
}

TEST_F(RegistryTest, ManyRegistrationsAllFound) {
  // Image segment 1000h + 3i is runtime segment 1800h + 3i. Entry i sits at image address 10000h +
  // 48i + 7i = 10000h + 55i, so no entry lands on 10001h and the final lookup returns null.
  for (uint16_t i = 0; i < 300; ++i) far_register(uint16_t(0x1000 + i * 3), uint16_t(i * 7), ret_one, "n");
  for (uint16_t i = 0; i < 300; ++i) EXPECT_EQ(far_lookup(uint16_t(0x1800 + i * 3), uint16_t(i * 7)), ret_one);
  EXPECT_EQ(far_lookup(0x1800, 0x0001), nullptr);
}

TEST_F(RegistryTest, CallSetsCsForTheCalleeAndRestoresIt) {
  KitFake &f = kit_fake(0x04A4, 0x000E, 2);
  // The callee must see a different cs, and this caller segment must come back after the call.
  g_cpu.cs = 0x1234;
  uint16_t sp = g_cpu.sp;
  kit_call(0x04A4, 0x000E, {0x1111, 0x2222});
  ASSERT_EQ(f.calls.size(), 1u);
  // The callee runs with cs set to the runtime segment, 0800h plus image segment 04A4h.
  EXPECT_EQ(f.calls[0].cpu.cs, 0x0800 + 0x04A4);
  EXPECT_EQ(f.calls[0].args, (std::vector<uint16_t>{0x1111, 0x2222}));
  EXPECT_EQ(f.calls[0].isr_depth, 0);
  EXPECT_EQ(g_cpu.cs, 0x1234);
  EXPECT_EQ(g_cpu.sp, sp);
  // The return address lies just below the arguments: offset, then the caller's segment.
  EXPECT_EQ(rd16(g_cpu.ss, uint16_t(sp - 8)), 0x0000);
  EXPECT_EQ(rd16(g_cpu.ss, uint16_t(sp - 6)), 0x1234);
}

TEST_F(RegistryTest, InterruptHandlerEntryRunsNestedAndRestoresCs) {
  // kFarIsr marks the entry as an interrupt handler, so the call runs one handler level deep and
  // the depth returns to 0 afterwards.
  KitFake &f = kit_fake(0x0C6A, 0x0139, 0, kFarIsr);
  g_cpu.cs = 0x4321;
  kit_call(0x0C6A, 0x0139);
  ASSERT_EQ(f.calls.size(), 1u);
  EXPECT_EQ(f.calls[0].isr_depth, 1);
  EXPECT_EQ(f.calls[0].cpu.cs, 0x0800 + 0x0C6A);
  EXPECT_EQ(g_cpu.cs, 0x4321);
  EXPECT_EQ(rt_isr_depth(), 0);
}

TEST_F(RegistryTest, GivenRoutineStillTakesTheEntrysHandlerFlag) {
  kit_fake(0x0E0C, 0x016A, 0, kFarIsr);
  // Static because a lambda with no captures, which is what converts to a plain function pointer,
  // can only reach state outside itself.
  static int depth_seen;
  depth_seen = -1;
  auto direct = [](CpuState *c) {
    depth_seen = rt_isr_depth();
    c->sp = uint16_t(c->sp + 4);
    return 5;
  };
  // The routine is passed in directly, yet the flags still come from the registry entry at image
  // 0E0C:016A, so the handler depth seen inside is 1.
  EXPECT_EQ(rt_call_far(&g_cpu, direct, 0x0E0C, 0x016A, g_cpu.cs, 0), 5);
  EXPECT_EQ(depth_seen, 1);
}

std::string g_trace;
// Trace callback. It appends one "SEG:OFF name" line per call and writes "?" when no name is
// known.
void record_trace(CpuState *, uint16_t seg, uint16_t off, const char *name) {
  char line[64];
  std::snprintf(line, sizeof line, "%04X:%04X %s\n", seg, off, name ? name : "?");
  g_trace += line;
}

TEST_F(RegistryTest, HookTakeoverSkipsLookupTraceAndCall) {
  KitFake &f = kit_fake(0x1337, 0x0021, 0, 0, "song");
  g_trace.clear();
  rt_call_log = record_trace;
  // A nonzero return takes the call over. No lookup, trace or fake call follows, and the value
  // becomes the call's result. The hook therefore pops the far return address itself. It claims
  // only kind-1 calls to segment 1337h.
  rt_call_hook = [](CpuState *c, int kind, uint16_t seg, uint16_t) {
    if (kind != 1 || seg != 0x1337) return 0;
    c->sp = uint16_t(c->sp + 4);
    return 1;
  };
  uint16_t sp = g_cpu.sp;
  EXPECT_EQ(kit_call(0x1337, 0x0021), 1);
  EXPECT_TRUE(f.calls.empty());
  EXPECT_EQ(g_trace, "");
  EXPECT_EQ(g_cpu.sp, sp);
  // A hook that returns 0 declines the call, so the lookup, the trace and the fake's call all
  // happen.
  rt_call_hook = [](CpuState *, int, uint16_t, uint16_t) { return 0; };
  kit_call(0x1337, 0x0021);
  EXPECT_EQ(f.calls.size(), 1u);
  // The trace shows the image segment the kit was given.
  EXPECT_EQ(g_trace, "1337:0021 song\n");
}

TEST_F(RegistryTest, MissingTargetTracesThenTraps) {
  g_trace.clear();
  rt_call_log = record_trace;
  int kind = 0;
  try {
    // Nothing is registered at 0D81:0002. The trace line with "?" is written before the kit's trap
    // throws.
    kit_call(0x0D81, 0x0002);
  } catch (const KitTrap &t) {
    kind = t.kind;
  }
  EXPECT_EQ(kind, kFaultNoTarget);
  EXPECT_EQ(g_trace, "0D81:0002 ?\n");
}

// With rt_trap cleared, the call ends the process. log_call writes its trace line to g_trace_file,
// here stderr, ahead of the fault line, and the pattern needs both lines in that order.
TEST(RegistryDeath, MissingTargetWritesTraceLineThenFaultLine) {
  EXPECT_DEATH(
      {
        kit_reset();
        rt_trap = nullptr;
        g_trace_file = stderr;
        rt_call_log = log_call;
        kit_call(0x0D81, 0x0002);
      },
      "0D81:0002 \\?\ncall to 0D81:0002: no recompiled or native function");
}

// The message names both the runtime address and the image address, 0800:0175 becoming 0000:0175.
// Unlike the other death tests, this one leaves rt_trap as kit_reset set it.
TEST(RegistryDeath, StartupCallWithoutFunction) {
  EXPECT_DEATH(
      {
        kit_reset();
        far_call(&g_cpu, 0x0800, 0x0175, 0, 0);
      },
      "far_call: no function at 0800:0175 \\(image 0000:0175\\)");
}

TEST_F(RegistryTest, FarCallPushesReturnAndSetsCs) {
  KitFake &f = kit_fake(0x0000, 0x0175, 0);
  // The hook throws if it is ever offered a call, which proves far_call never consults
  // rt_call_hook.
  rt_call_hook = [](CpuState *, int, uint16_t, uint16_t) -> int { throw std::logic_error("hook offered"); };
  uint16_t sp = g_cpu.sp;
  far_call(&g_cpu, 0x0800, 0x0175, 0, 0);
  ASSERT_EQ(f.calls.size(), 1u);
  EXPECT_EQ(f.calls[0].cpu.cs, 0x0800);
  // far_call pushed a segment and an offset as the return address, so the callee sees sp four
  // bytes lower.
  EXPECT_EQ(f.calls[0].cpu.sp, uint16_t(sp - 4));
}

int g_nest_target;
// Recurses through rt_isr_call, one handler level per call, until the depth reaches g_nest_target.
// Sixteen levels run, and a seventeenth ends the process.
int nest(CpuState *c) {
  if (rt_isr_depth() < g_nest_target) rt_isr_call(c, nest);
  return 0;
}

TEST_F(RegistryTest, SixteenNestedHandlersAllowed) {
  g_nest_target = 16;
  rt_isr_call(&g_cpu, nest);
  EXPECT_EQ(rt_isr_depth(), 0);
}

TEST(RegistryDeath, SeventeenthNestedHandlerStops) {
  EXPECT_DEATH(
      {
        kit_reset();
        g_nest_target = 17;
        rt_isr_call(&g_cpu, nest);
      },
      "interrupt nesting too deep");
}

int g_after_unwind;
// rt_isr_unwind abandons the handler it runs in. The store after it never happens, and the
// rt_isr_call that started this handler returns 1.
int abandon_inner(CpuState *) {
  rt_isr_unwind();
  g_after_unwind = 1;
  return 0;
}
// Runs at depth 2. Its lambda runs at depth 3 and calls abandon_inner at depth 4. The unwind ends
// only that innermost level, so the lambda receives 1 and this handler goes on to return 7.
int outer_handler(CpuState *c) {
  EXPECT_EQ(rt_isr_depth(), 2);
  int r = rt_isr_call(c, [](CpuState *c2) {
    EXPECT_EQ(rt_isr_depth(), 3);
    return rt_isr_call(c2, abandon_inner);
  });
  EXPECT_EQ(r, 1) << "the middle handler passed on the abandoned call's 1";
  EXPECT_EQ(rt_isr_depth(), 2);
  return 7;
}

TEST_F(RegistryTest, UnwindAbandonsOnlyTheInnermostHandler) {
  g_after_unwind = 0;
  int r = rt_isr_call(&g_cpu, [](CpuState *c) { return rt_isr_call(c, outer_handler); });
  EXPECT_EQ(r, 7);
  EXPECT_EQ(g_after_unwind, 0);
  EXPECT_EQ(rt_isr_depth(), 0);
  EXPECT_EQ(rt_isr_call(&g_cpu, abandon_inner), 1) << "an abandoned handler's call returns 1";
}

TEST_F(RegistryTest, UnwindWithoutHandlerDoesNothing) {
  // With no handler active the unwind has nothing to abandon, and the depth stays zero.
  rt_isr_unwind();
  EXPECT_EQ(rt_isr_depth(), 0);
}

TEST_F(RegistryTest, EveryThousandTwentyFourthBackEdgePolls) {
  std::vector<uint32_t> at;
  kit_set_poll([&](CpuState *, uint32_t a) { at.push_back(a); });
  // rt_poll_tick counts down from rt_poll_interval. The 1024th tick calls the poll callback with
  // the tick's address and reloads the countdown, so 2048 more ticks poll twice more, three times
  // in all.
  for (int i = 1; i <= 1023; ++i) rt_poll_tick(&g_cpu, 0x1234);
  EXPECT_TRUE(at.empty());
  rt_poll_tick(&g_cpu, 0x4567);
  EXPECT_EQ(at, std::vector<uint32_t>{0x4567});
  EXPECT_EQ(rt_poll_countdown, rt_poll_interval);
  for (int i = 0; i < 2048; ++i) rt_poll_tick(&g_cpu, 0x1);
  EXPECT_EQ(at.size(), 3u);
}

// A long block copy holds no backward jump: the next one after 4096 bytes
// written polls, and the count starts again from that poll.
TEST_F(RegistryTest, BackEdgeAfterManyWritesPollsEarly) {
  std::vector<uint32_t> at;
  kit_set_poll([&](CpuState *, uint32_t a) { at.push_back(a); });
  // Bytes written through wr8 count toward an early poll, but only a tick can poll.
  for (int i = 0; i < 4095; ++i) wr8(0x2000, static_cast<uint16_t>(i), 1);
  rt_poll_tick(&g_cpu, 0x1);
  EXPECT_TRUE(at.empty()) << "4095 bytes are not enough";
  wr8(0x2000, 0, 1);
  EXPECT_TRUE(at.empty()) << "a write alone never polls";
  rt_poll_tick(&g_cpu, 0x2);
  EXPECT_EQ(at, std::vector<uint32_t>{0x2});
  EXPECT_EQ(rt_poll_countdown, rt_poll_interval);
  rt_poll_tick(&g_cpu, 0x3);
  EXPECT_EQ(at.size(), 1u) << "the count restarts at the poll";
}

TEST_F(RegistryTest, FarPointerCallReachesImageAddress) {
  KitFake &f = kit_fake(0x030C, 0x0FC8, 0);
  // The segment is given at runtime, 0800h + 030Ch, and still reaches the fake registered at image
  // segment 030Ch.
  rt_call_far_ptr(&g_cpu, 0x0800 + 0x030C, 0x0FC8, g_cpu.cs, 0x10);
  EXPECT_EQ(f.calls.size(), 1u);
}

TEST_F(RegistryTest, NearCallPushesOneWordAndKeepsCs) {
  static uint16_t seen_cs, seen_ret;
  g_cpu.cs = 0x0ABC;
  // A near call pushes only the return offset. The target pops two bytes and sees the caller's cs
  // unchanged, and 0042h is on top of its stack.
  auto target = [](CpuState *c) {
    seen_cs = c->cs;
    seen_ret = rd16(c->ss, c->sp);
    c->sp = uint16_t(c->sp + 2);
    return 3;
  };
  uint16_t sp = g_cpu.sp;
  EXPECT_EQ(rt_call_near(&g_cpu, target, 0x0000, 0x0200, 0x0042), 3);
  EXPECT_EQ(seen_cs, 0x0ABC);
  EXPECT_EQ(seen_ret, 0x0042);
  EXPECT_EQ(g_cpu.sp, sp);
}

TEST_F(RegistryTest, FaultTrapsWithItsKind) {
  int kind = 0;
  try {
    // With the kit's trap installed, rt_fault throws KitTrap carrying its kind instead of ending
    // the process.
    rt_fault(&g_cpu, kFaultSwitch, 0x12345, "switch");
  } catch (const KitTrap &t) {
    kind = t.kind;
  }
  EXPECT_EQ(kind, kFaultSwitch);
}

// The trace's stream buffer and the host's files die with an abort; a
// fault flushes the one and runs the host's hook for the others first.
TEST(RegistryDeath, FaultFlushesTheTraceAndRunsTheHook) {
  std::string path = scratch_path("trace.txt");
  EXPECT_DEATH(
      {
        kit_reset();
        rt_trap = nullptr;
        g_trace_file = std::fopen(path.c_str(), "w");
        rt_call_log = log_call;
        rt_fault_hook = [] { std::fputs("hook ran\n", stderr); };
        kit_call(0x0D81, 0x0002);
      },
      "no recompiled or native function\nhook ran\n");
  // After the death, the file holds the line log_call wrote, so the fault flushed the stream.
  // log_call puts a fixed-width column ahead of the address.
  FILE *f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char line[64] = "";
  EXPECT_NE(std::fgets(line, sizeof line, f), nullptr);
  std::fclose(f);
  EXPECT_STREQ(line, "   0.0000 0D81:0002 ?\n");
}

TEST(RegistryDeath, SwitchFaultLine) {
  // The fault line gives the kind, its name in parentheses and the image address in five hex
  // digits.
  EXPECT_DEATH(
      {
        kit_reset();
        rt_trap = nullptr;
        rt_fault(&g_cpu, 4, 0x0A1B2, "switch");
      },
      "recomp fault 4 \\(switch\\) at image 0A1B2");
}

}  // namespace

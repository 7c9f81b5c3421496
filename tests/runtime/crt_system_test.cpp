/*
 * Tests the run-time library natives the way translated code calls them. Most tests go through
 * crt_test_call, which pushes the argument words, far-calls the native in the CRT code segment and
 * returns how many argument bytes the callee removed itself. The tests cover registration at fixed
 * offsets, exit, interrupt vectors, the interrupt flag, port I/O, 32-bit arithmetic and shifts,
 * and _chain_intr from nested interrupt handlers. SetUp rebuilds the kit and re-registers the
 * natives before each test. crt_vector_hook is cleared on both sides of each test, so a recording
 * hook never carries over.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/crt.h"
#include "runtime/dos.h"
#include "runtime/memory.h"
#include "runtime/ports.h"
#include "runtime/registry.h"
#include "runtime/unwind.h"
#include "tests/runtime/crt_test_support.h"
#include "tests/support/testkit.h"

namespace {

using namespace crt_entry;

// On a PC, port 21h is the master PIC's mask register; writes to it show up in g_io.pic_mask.
constexpr uint16_t kPicMaskPort = 0x21;

class CrtSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    kit_reset();
    crt_register();
    crt_vector_hook = nullptr;
  }
  void TearDown() override { crt_vector_hook = nullptr; }
};

// Each offset is looked up in the CRT segment as relocated by g_load_seg. _fmemset is expected at
// two offsets under two names, so one native can sit at more than one address.
TEST_F(CrtSystemTest, NativesAreRegisteredAtTheirAddresses) {
  const struct {
    uint16_t off;
    GuestFn fn;
    const char *name;
  } rows[] = {
      {0x01DF, s_exit, "exit"},
      {0x19CC, s_fmalloc, "_fmalloc"},
      {0x19D2, s_ffree, "_ffree"},
      {0x1C92, s_fmsize, "_fmsize"},
      {0x1CE6, s_fstrcpy, "_fstrcpy"},
      {0x1D1C, s_fstrlen, "_fstrlen"},
      {0x1F98, s_sprintf, "sprintf"},
      {0x2004, s_inp, "inp"},
      {0x2012, s_outp, "outp"},
      {0x2020, s_fmemmove, "_fmemmove"},
      {0x2148, s_fmemset, "_fmemset"},
      {0x21F4, s_abs, "abs"},
      {0x2214, s_rand, "rand"},
      {0x224C, s_dos_allocmem, "_dos_allocmem"},
      {0x2266, s_chain_intr, "_chain_intr"},
      {0x2282, s_getvect, "_dos_getvect"},
      {0x22D2, s_setvect, "_dos_setvect"},
      {0x22E8, s_disable, "_disable"},
      {0x22EA, s_enable, "_enable"},
      {0x22EC, s_ldiv, "_aFldiv"},
      {0x2386, s_lmul, "_aFlmul"},
      {0x23B8, s_lrem, "_aFlrem"},
      {0x2458, s_lshl, "_aFlshl"},
      {0x2464, s_lshr, "_aFlshr"},
      {0x2470, s_fmemcpy, "_fmemcpy"},
      {0x24CE, s_fmemset, "_fmemset2"},
  };
  for (const auto &r : rows) {
    const char *name = nullptr;
    EXPECT_EQ(far_lookup_ex(uint16_t(g_load_seg + kCrtCodeSeg), r.off, nullptr, &name), r.fn) << r.name;
    EXPECT_STREQ(name, r.name);
  }
}

// ---- exit ----

TEST_F(CrtSystemTest, ExitHandsTheSignedStatusToTheHook) {
  // The hook throws, so the call unwinds back into the test instead of ending the process. The
  // argument word 0xFFFF must arrive as the signed status -1.
  dos_exit_hook = [](int status) { throw RtExitRequest{status}; };
  int status = 0;
  try {
    crt_test_call(kExit, {0xFFFF});
  } catch (const RtExitRequest &e) {
    status = e.status;
  }
  dos_exit_hook = nullptr;
  EXPECT_EQ(status, -1);
}

TEST_F(CrtSystemTest, ExitWithoutAHookEndsTheProcessWithTheLowByte) {
  dos_exit_hook = nullptr;
  // EXPECT_EXIT runs each call in a child process. Only the low byte of the status becomes the
  // exit code, so 0xFFFF ends with 255.
  EXPECT_EXIT(crt_test_call(kExit, {0xFFFF}), testing::ExitedWithCode(255), "");
  EXPECT_EXIT(crt_test_call(kExit, {3}), testing::ExitedWithCode(3), "");
}

// ---- vectors, interrupt flag, ports ----

struct HookCall {
  int vector;
  uint16_t seg, off;
};
// Holds one entry for every call of crt_vector_hook; the test that installs record_hook clears it
// first.
std::vector<HookCall> g_hook_calls;
void record_hook(int vector, uint16_t seg, uint16_t off) { g_hook_calls.push_back({vector, seg, off}); }

TEST_F(CrtSystemTest, SetvectThenGetvectUsesTheLowByteOfTheVector) {
  g_hook_calls.clear();
  crt_vector_hook = record_hook;
  uint32_t writes = 0;
  // The first word 0x0108 selects vector 8 by its low byte alone. The entry therefore lands at
  // 0000:0020 as offset 0139h and segment 1497h. The 4 counted writes are just those two words,
  // and 0 means the caller, not the native, pops the arguments.
  EXPECT_EQ(crt_test_call(kSetvect, {0x0108, 0x0139, 0x1497}, &writes), 0);
  EXPECT_EQ(writes, 4u);
  EXPECT_EQ(rd16(0, 8 * 4), 0x0139);
  EXPECT_EQ(rd16(0, 8 * 4 + 2), 0x1497);
  ASSERT_EQ(g_hook_calls.size(), 1u);
  EXPECT_EQ(g_hook_calls[0].vector, 8);
  EXPECT_EQ(g_hook_calls[0].seg, 0x1497);
  EXPECT_EQ(g_hook_calls[0].off, 0x0139);

  // 0xFF08 reads back the same entry as 0x0008, because the high byte is ignored. The vector comes
  // back in DX:AX as segment:offset.
  for (uint16_t vector : {0x0008, 0xFF08}) {
    // Cleared first, so a value left from the set call cannot pass the check.
    g_cpu.ax = g_cpu.dx = 0;
    EXPECT_EQ(crt_test_call(kGetvect, {vector}), 0);
    EXPECT_EQ(g_cpu.ax, 0x0139) << std::hex << vector;
    EXPECT_EQ(g_cpu.dx, 0x1497) << std::hex << vector;
  }
}

// The native must update both the CPU's IF and the crt_interrupts_enabled mirror.
TEST_F(CrtSystemTest, DisableAndEnableSwitchTheInterruptFlag) {
  crt_test_call(kDisable, {});
  EXPECT_EQ(g_cpu.ifl, 0);
  EXPECT_EQ(crt_interrupts_enabled, 0);
  crt_test_call(kEnable, {});
  EXPECT_EQ(g_cpu.ifl, 1);
  EXPECT_EQ(crt_interrupts_enabled, 1);
}

TEST_F(CrtSystemTest, OutpSendsTheLowByteAndInpReadsIt) {
  // The mask is restored at the end so later tests see the port as before.
  uint8_t kept = g_io.pic_mask;
  // Only the low byte 34h of 1234h reaches the port, and AX is left holding that byte.
  EXPECT_EQ(crt_test_call(kOutp, {kPicMaskPort, 0x1234}), 0);
  EXPECT_EQ(g_cpu.ax, 0x0034);
  EXPECT_EQ(g_io.pic_mask, 0x34);
  // AX is preset to all ones, so the read has to clear the high byte as well.
  g_cpu.ax = 0xFFFF;
  EXPECT_EQ(crt_test_call(kInp, {kPicMaskPort}), 0);
  EXPECT_EQ(g_cpu.ax, 0x0034);
  g_io.pic_mask = kept;
}

// ---- long arithmetic ----

struct LongCase {
  // a and b are 64-bit so that both signed values and unsigned ones such as 0x80000000 fit. result
  // is the expected DX:AX, and err is the exact text expected on stderr, empty when none.
  uint16_t native;
  int64_t a, b;
  uint32_t result;
  const char *err;
};

// The cases show that division truncates toward zero: 1193180/65536 is 18, -7/2 is -3 and -7%2 is
// -1. 0x80000000/-1 gives 0x80000000 with remainder 0 instead of trapping. A zero divisor gives 0
// plus a message. Multiplication keeps only the low 32 bits, so 0x10000*0x10000 is 0.
TEST_F(CrtSystemTest, LongMultiplyDivideRemainderDropTheirArguments) {
  const char *ldiv0 = "_aFldiv: divide by zero\n";
  const char *lrem0 = "_aFlrem: divide by zero\n";
  const LongCase cases[] = {
      {kLdiv, 1193180, 65536, 18, ""},         {kLdiv, 1193180, 440, 2711, ""},
      {kLdiv, -7, 2, uint32_t(-3), ""},        {kLdiv, 7, -2, uint32_t(-3), ""},
      {kLdiv, 0x80000000, -1, 0x80000000, ""}, {kLdiv, 12345, 0, 0, ldiv0},
      {kLrem, -7, 2, uint32_t(-1), ""},        {kLrem, 7, -2, 1, ""},
      {kLrem, 0x80000000, -1, 0, ""},          {kLrem, 0x80000000, 0, 0, lrem0},
      {kLmul, 0x10000, 0x10000, 0, ""},        {kLmul, -1, -1, 1, ""},
      {kLmul, 0x7FFFFFFF, 2, 0xFFFFFFFE, ""},  {kLmul, 12345, -3, uint32_t(-37035), ""},
  };
  for (const LongCase &k : cases) {
    // BX and CX are seeded so the checks below prove the natives preserve them.
    g_cpu.bx = 0x1111;
    g_cpu.cx = 0x2222;
    uint16_t sp = g_cpu.sp;
    // Each 32-bit operand goes in as low word then high word. crt_test_call pushes the first word
    // lowest, so each operand sits in memory in little-endian order.
    std::vector<uint16_t> args{uint16_t(k.a), uint16_t(uint64_t(k.a) >> 16), uint16_t(k.b),
                               uint16_t(uint64_t(k.b) >> 16)};
    int removed = -1;
    std::string err = kit_stderr_of([&] { removed = crt_test_call(k.native, args); });
    std::string what = std::to_string(k.native) + " " + std::to_string(k.a) + " " + std::to_string(k.b);
    // Each long native pops its own 8 bytes (two dwords). SP matching the start checks
    // crt_test_call's stack restore.
    EXPECT_EQ(removed, 8) << what;
    EXPECT_EQ(g_cpu.sp, sp) << what;
    EXPECT_EQ((uint32_t(g_cpu.dx) << 16) | g_cpu.ax, k.result) << what;
    EXPECT_EQ(err, k.err) << what;
    EXPECT_EQ(g_cpu.bx, 0x1111) << what;
    EXPECT_EQ(g_cpu.cx, 0x2222) << what;
  }
}

// The host-side helpers give the same truncation, INT32_MIN results and divide-by-zero messages as
// the natives.
TEST_F(CrtSystemTest, HostDivisionMatchesTheNatives) {
  EXPECT_EQ(crt_ldiv(-7, 2), -3);
  EXPECT_EQ(crt_lrem(-7, 2), -1);
  EXPECT_EQ(crt_ldiv(INT32_MIN, -1), INT32_MIN);
  EXPECT_EQ(crt_lrem(INT32_MIN, -1), 0);
  EXPECT_EQ(kit_stderr_of([] { EXPECT_EQ(crt_ldiv(5, 0), 0); }), "_aFldiv: divide by zero\n");
  EXPECT_EQ(kit_stderr_of([] { EXPECT_EQ(crt_lrem(5, 0), 0); }), "_aFlrem: divide by zero\n");
}

// value is passed in DX:AX and the count in CX; no stack arguments are used.
struct ShiftCase {
  uint16_t native;
  uint32_t value;
  uint16_t cx;
  uint32_t result;
};

// The cases show that a count of 32 or more shifts everything out: left gives 0, and right fills
// with the sign. Only CL counts, so 0x0104 shifts by 4 and 1 becomes 0x10. Right shifts are
// arithmetic, so 0x80000000 by 4 gives 0xF8000000.
TEST_F(CrtSystemTest, LongShiftsTakeRegistersAndClearCx) {
  const ShiftCase cases[] = {
      {kLshl, 1, 31, 0x80000000},
      {kLshl, 1, 32, 0},
      {kLshl, 0x12345678, 0, 0x12345678},
      {kLshl, 0x0000FFFF, 8, 0x00FFFF00},
      {kLshl, 1, 255, 0},
      {kLshl, 1, 0x0104, 0x10},
      {kLshr, 0x80000000, 4, 0xF8000000},
      {kLshr, 0x80000000, 32, 0xFFFFFFFF},
      {kLshr, 0x40000000, 32, 0},
      {kLshr, 0x80000000, 40, 0xFFFFFFFF},
      {kLshr, 0x40000000, 40, 0},
      {kLshr, 0x40000000, 32, 0},
      {kLshr, 0xC0000000, 32, 0xFFFFFFFF},
      {kLshl, 0x80000001, 33, 0},
      {kLshr, 0x12345678, 8, 0x00123456},
      {kLshr, 0x80000000, 31, 0xFFFFFFFF},
      {kLshr, 0x00010000, 1, 0x00008000},
  };
  for (const ShiftCase &k : cases) {
    g_cpu.dx = uint16_t(k.value >> 16);
    g_cpu.ax = uint16_t(k.value);
    g_cpu.cx = k.cx;
    g_cpu.bx = 0x3333;
    // Register-only natives remove no stack bytes.
    EXPECT_EQ(crt_test_call(k.native, {}), 0);
    EXPECT_EQ((uint32_t(g_cpu.dx) << 16) | g_cpu.ax, k.result) << std::hex << k.value << " by " << k.cx;
    EXPECT_EQ(g_cpu.cx, 0);
    EXPECT_EQ(g_cpu.bx, 0x3333);
  }
}

// ---- chaining from an interrupt handler ----

constexpr uint16_t kBiosSeg = 0xF000;
// chained_handler is registered at F000:FEA5 in the first chaining test. Nothing is registered at
// kNowhereSeg.
constexpr uint16_t kBiosTimerOff = 0xFEA5;
constexpr uint16_t kNowhereSeg = 0x9000;
// IF (0200h) and DF (0400h) set, plus bit 1, which is always set in an x86 FLAGS word.
constexpr uint16_t kFlagsIfDf = 0x0602;
constexpr uint16_t kGameHandlerSeg = 0x1497;

// Registers of the code the interrupt breaks into.
CpuState interrupted_regs() {
  // The copy starts from g_cpu so that SS, SP, CS and the flags stay those of the test CPU. Only
  // the general and data registers get recognisable values.
  CpuState c = g_cpu;
  c.ax = 0xA1A1;
  c.bx = 0xB2B2;
  c.cx = 0xC3C3;
  c.dx = 0xD4D4;
  c.si = 0x5151;
  c.di = 0xD1D1;
  c.bp = 0xBEBE;
  c.ds = 0x1D51;
  c.es = 0x1E51;
  return c;
}

// rest_ran records whether control came back past the chain call. chained_depth and chained_entry
// hold the handler depth and registers the chain target saw on entry.
struct ChainState {
  uint16_t target_seg, target_off;
  bool rest_ran;
  int chained_depth;
  CpuState chained_entry;
};
ChainState g_chain;

// The game's handler as translated code has it: push the frame, BP = SP,
// change registers, chain; what follows must never run.
int game_handler(CpuState *c) {
  // SP is captured before the pushes, in PUSHA order followed by DS and ES. The handler then
  // overwrites every register with 0xDEAD, so the interrupted values can only come back from this
  // frame via BP.
  uint16_t sp = c->sp;
  for (uint16_t r : {c->ax, c->cx, c->dx, c->bx, sp, c->bp, c->si, c->di, c->ds, c->es}) push16(c, r);
  c->bp = c->sp;
  c->ax = c->bx = c->cx = c->dx = c->si = c->di = 0xDEAD;
  c->ds = c->es = kKitDataSeg;
  // The far call pushes the target offset first and the segment above it, with 0100h as the return
  // offset.
  rt_call_args(c, nullptr, kCrtCodeSeg, kChainIntr, 0x0100, {g_chain.target_off, g_chain.target_seg});
  g_chain.rest_ran = true;
  return 0;
}

// The BIOS timer handler as the chain target: records, then IRET.
int chained_handler(CpuState *c) {
  // The expected depth is 3: the outer handler, the game handler and this target.
  g_chain.chained_depth = rt_isr_depth();
  g_chain.chained_entry = *c;
  // This skips IP and CS, then pops FLAGS: an IRET whose jump is replaced by the host function
  // return.
  c->sp = static_cast<uint16_t>(c->sp + 4);
  cpu_set_flags_word(c, pop16(c));
  return 0;
}

// What the host's interrupt delivery does; it keeps CS itself, as the
// abandoned handler never restores it.
void deliver(CpuState *c, uint16_t flags) {
  // These pushes build a hardware interrupt frame with 0xFFFF as a marker IP, and IF is cleared as
  // on interrupt entry.
  push16(c, flags);
  push16(c, c->cs);
  push16(c, 0xFFFF);
  c->ifl = 0;
  uint16_t kept = c->cs;
  c->cs = kGameHandlerSeg;
  rt_isr_call(c, game_handler);
  c->cs = kept;
}

void expect_interrupted_back(const CpuState &want, const CpuState &got) {
  EXPECT_EQ(got.ax, want.ax);
  EXPECT_EQ(got.bx, want.bx);
  EXPECT_EQ(got.cx, want.cx);
  EXPECT_EQ(got.dx, want.dx);
  EXPECT_EQ(got.si, want.si);
  EXPECT_EQ(got.di, want.di);
  EXPECT_EQ(got.bp, want.bp);
  EXPECT_EQ(got.ds, want.ds);
  EXPECT_EQ(got.es, want.es);
  EXPECT_EQ(got.sp, want.sp);
}

// The outer handler runs at depth 1 and deliver enters the game handler at depth 2. The chain must
// run the target nested and then drop the game handler's remaining code. The interrupted registers
// and the pushed flags must come back.
TEST_F(CrtSystemTest, ChainFromANestedHandlerRunsTheTargetAndAbandonsTheRest) {
  g_chain = ChainState{kBiosSeg, kBiosTimerOff, false, -1, {}};
  far_register_abs(kBiosSeg, kBiosTimerOff, chained_handler, "bios_int08", kFarIsr);
  // These are static because the lambda captures nothing and still has to reach them.
  static CpuState want;
  static int depth_after = -1;
  // An outer handler runs, and the timer interrupt arrives inside it.
  auto outer = [](CpuState *c) {
    want = interrupted_regs();
    *c = want;
    deliver(c, kFlagsIfDf);
    depth_after = rt_isr_depth();
    // The IRET restores FLAGS 0602h, so IF and DF both end up 1.
    want.ifl = 1;
    want.df = 1;
    expect_interrupted_back(want, *c);
    EXPECT_EQ(c->ifl, 1);
    EXPECT_EQ(c->df, 1);
    EXPECT_EQ(c->cs, want.cs);
    return 0;
  };
  rt_isr_call(&g_cpu, outer);
  EXPECT_FALSE(g_chain.rest_ran);
  EXPECT_EQ(depth_after, 1);
  EXPECT_EQ(rt_isr_depth(), 0);
  // The target ran nested, on the interrupted registers with IP, CS and FLAGS on top.
  EXPECT_EQ(g_chain.chained_depth, 3);
  EXPECT_EQ(g_chain.chained_entry.cs, kBiosSeg);
  EXPECT_EQ(g_chain.chained_entry.ax, 0xA1A1);
  EXPECT_EQ(g_chain.chained_entry.bp, 0xBEBE);
  // The three-word interrupt frame stays below the interrupted SP, with the marker IP on top.
  EXPECT_EQ(g_chain.chained_entry.sp, uint16_t(want.sp - 6));
  EXPECT_EQ(rd16(g_cpu.ss, uint16_t(want.sp - 6)), 0xFFFF);
}

// With nothing registered at 9000:0010, the chain bumps the BIOS tick count at 0040:006C from
// 1234h to 1235h. It then restores the frame, and its FLAGS 0202h clear the DF the test set.
TEST_F(CrtSystemTest, ChainToAnUnregisteredHandlerCountsATickAndReturnsLikeIret) {
  g_chain = ChainState{kNowhereSeg, 0x0010, false, -1, {}};
  wr32(0x0040, 0x006C, 0x00001234);
  CpuState want = interrupted_regs();
  g_cpu = want;
  g_cpu.df = 1;
  deliver(&g_cpu, 0x0202);  // IF set, DF clear
  EXPECT_FALSE(g_chain.rest_ran);
  EXPECT_EQ(rt_isr_depth(), 0);
  EXPECT_EQ(rd32(0x0040, 0x006C), 0x00001235u);
  expect_interrupted_back(want, g_cpu);
  EXPECT_EQ(g_cpu.ifl, 1);
  EXPECT_EQ(g_cpu.df, 0);
}

// Outside any handler, s_chain_intr is called directly on a stack built by hand. The stack holds
// the interrupt frame, the saved registers with BP on them, the target segment and offset, and a
// return address.
TEST_F(CrtSystemTest, ChainWithNoHandlerRunningReturnsToItsCaller) {
  CpuState want = interrupted_regs();
  g_cpu = want;
  for (uint16_t w : {kFlagsIfDf, g_cpu.cs, uint16_t(0xFFFF)}) push16(&g_cpu, w);
  uint16_t sp = g_cpu.sp;
  for (uint16_t r : {g_cpu.ax, g_cpu.cx, g_cpu.dx, g_cpu.bx, sp, g_cpu.bp, g_cpu.si, g_cpu.di, g_cpu.ds, g_cpu.es})
    push16(&g_cpu, r);
  g_cpu.bp = g_cpu.sp;
  // The segment is pushed before the offset, so the offset lies lowest, as crt_test_call lays out
  // arguments.
  for (uint16_t w : {kNowhereSeg, uint16_t(0x0010), g_cpu.cs, uint16_t(0x0100)}) push16(&g_cpu, w);
  g_cpu.ax = 0xDEAD;
  s_chain_intr(&g_cpu);
  // Steps of the bare IRET, then the RETF's 4 bytes on top.
  want.sp = uint16_t(want.sp + 4);
  expect_interrupted_back(want, g_cpu);
  EXPECT_EQ(g_cpu.ifl, 1);
  // DF comes from the popped FLAGS word 0602h.
  EXPECT_EQ(g_cpu.df, 1);
}

}  // namespace

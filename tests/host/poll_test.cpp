#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/audio.h"
#include "host/ctvoice.h"
#include "host/poll.h"
#include "runtime/memory.h"
#include "runtime/ports.h"
#include "runtime/vga.h"
#include "tests/support/scratch.h"
#include "tests/support/testkit.h"

namespace {

struct TestExit {
  int status;
};

[[noreturn]] void test_exit(int status) { throw TestExit{status}; }

constexpr uint16_t kHandlerSeg = 0x0100;
constexpr uint16_t kTimerOff = 0x0010;
constexpr uint16_t kKeyOff = 0x0020;
constexpr uint16_t kProgramTimerOff = 0x0030;

// What the fake handlers saw, in order: 't' for a timer interrupt, the
// scan code (as read from port 60h) for a keyboard interrupt.
std::vector<int> g_seen;
std::vector<CpuState> g_entry;
// Runs inside the timer handler before its IRET.
void (*g_timer_body)(CpuState *);

void iret(CpuState *c) {
  c->sp = static_cast<uint16_t>(c->sp + 4);
  cpu_set_flags_word(c, pop16(c));
}

int fake_timer(CpuState *c) {
  g_seen.push_back('t');
  g_entry.push_back(*c);
  if (g_timer_body) g_timer_body(c);
  iret(c);
  return 0;
}

int fake_key(CpuState *c) {
  g_seen.push_back(port_in8(0x60));
  g_entry.push_back(*c);
  iret(c);
  return 0;
}

void set_vector(int n, uint16_t image_seg, uint16_t off) {
  wr16(0, static_cast<uint16_t>(n * 4), off);
  wr16(0, static_cast<uint16_t>(n * 4 + 2), static_cast<uint16_t>(g_load_seg + image_seg));
}

double timer_period_us() { return 1e6 / pit_ch0_hz(); }

class Pump : public ::testing::Test {
 protected:
  void SetUp() override { start(PlatformSettings{}); }
  void TearDown() override { platform_shutdown(); }

  void start(PlatformSettings s) {
    kit_reset();
    g_io.pic_mask = 0;
    g_io.kbd_data = 0;
    g_io.pit_reload[0] = 0;
    g_seen.clear();
    g_entry.clear();
    g_timer_body = nullptr;
    s.headless = 1;
    ASSERT_EQ(platform_init(&s), 0);
    ASSERT_EQ(audio_init(44100, 0), 0);
    platform_install();
    platform_set_exit(test_exit);
    far_register(kHandlerSeg, kTimerOff, fake_timer, "timer");
    far_register(kHandlerSeg, kKeyOff, fake_key, "key");
    set_vector(8, kHandlerSeg, kTimerOff);
    set_vector(9, kHandlerSeg, kKeyOff);
    g_pump.last_mem_writes = g_mem_writes;
  }

  void poll_at(uint64_t us) {
    g_pump.virtual_clock_us = us;
    poll(&g_cpu, 0x12345);
  }
};

TEST(PumpClock, ConvertsWithoutOverflowAroundFiveHoursAtOneGigahertz) {
  constexpr uint64_t kGhz = 1000000000;
  // (ticks * 1e6) leaves 64 bits at 18446744073709 ticks.
  constexpr uint64_t kEdge = UINT64_MAX / 1000000;
  struct Case {
    uint64_t ticks, freq, us;
  } cases[] = {
      {0, kGhz, 0},
      {kGhz, kGhz, 1000000},
      {kEdge, kGhz, kEdge / 1000},
      {kEdge + 1000, kGhz, kEdge / 1000 + 1},
      {UINT64_MAX, kGhz, UINT64_MAX / 1000},
      {3, 10000000, 0},
      {10, 10000000, 1},
      {12345, 0, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(clock_ticks_to_us(c.ticks, c.freq), c.us) << c.ticks;
}

TEST(PumpClock, SecondsBecomeClampedMicroseconds) {
  EXPECT_EQ(seconds_to_us(1.5), 1500000u);
  EXPECT_EQ(seconds_to_us(-3), 0u);
  EXPECT_EQ(seconds_to_us(NAN), 0u);
  EXPECT_EQ(seconds_to_us(1e300), seconds_to_us(INFINITY));
  EXPECT_GT(seconds_to_us(1e300), seconds_to_us(1e9));
  EXPECT_LT(seconds_to_us(1e300), UINT64_MAX - 1000000000u);
}

TEST_F(Pump, InstallFillsTheVectorTableAndTheTimelines) {
  kit_reset();
  PlatformSettings s{};
  s.headless = 1;
  platform_init(&s);
  g_pump.virtual_clock_us = 1000;
  uint32_t before = g_mem_writes;
  platform_install();
  EXPECT_EQ(g_mem_writes - before, 1028u);
  EXPECT_EQ(rd16(0, 0x20), kBiosInt08Off);
  EXPECT_EQ(rd16(0, 0x24), kBiosInt09Off);
  EXPECT_EQ(rd16(0, 0x26), kBiosSeg);
  EXPECT_EQ(rd16(0, 0x21 * 4), kBiosIretOff);
  EXPECT_EQ(rd16(0, 0xFF * 4 + 2), kBiosSeg);
  const char *name = nullptr;
  EXPECT_EQ(far_lookup_ex(kBiosSeg, kBiosIretOff, nullptr, &name), &bios_dummy);
  EXPECT_STREQ(name, "bios_iret");
  EXPECT_EQ(rt_poll_fn, &poll);
  EXPECT_EQ(g_vga.status_hook, &status_read);
  EXPECT_DOUBLE_EQ(g_pump.next_irq0_us, 1000 + timer_period_us());
  EXPECT_DOUBLE_EQ(g_pump.frame_tick_us, 1000 + kFramePeriodUs);
  EXPECT_DOUBLE_EQ(g_pump.retrace_origin_us, 1000);
}

TEST_F(Pump, DeliverPushesTheInterruptFrameAndRunsTheHandlerWithInterruptsOff) {
  g_cpu.df = 1;
  g_cpu.cs = 0x1234;
  uint16_t sp = g_cpu.sp;
  deliver(&g_cpu, 0);
  ASSERT_EQ(g_entry.size(), 1u);
  const CpuState &in = g_entry[0];
  EXPECT_EQ(in.ifl, 0);
  EXPECT_EQ(in.cs, g_load_seg + kHandlerSeg);
  EXPECT_EQ(in.sp, sp - 6);
  EXPECT_EQ(rd16(in.ss, in.sp), 0xFFFF);
  EXPECT_EQ(rd16(in.ss, in.sp + 2), 0x1234);
  EXPECT_EQ(rd16(in.ss, in.sp + 4), 0x0602);
  EXPECT_EQ(g_cpu.sp, sp);
  EXPECT_EQ(g_cpu.ifl, 1);
  EXPECT_EQ(g_cpu.df, 1);
  EXPECT_EQ(g_cpu.cs, 0x1234);
  EXPECT_EQ(g_pump.counts.irq0, 1u);
}

TEST_F(Pump, VectorWithoutHandlerIsReportedOnce) {
  set_vector(8, 0x0555, 0x0001);
  std::string err = kit_stderr_of([&] {
    deliver(&g_cpu, 0);
    deliver(&g_cpu, 1);
    set_vector(9, 0x0555, 0x0002);
    deliver(&g_cpu, 1);
  });
  EXPECT_EQ(err, "IRQ0: vector 0D55:0001 has no handler\n");
  EXPECT_EQ(g_pump.irq_no_handler_count, 2);
  EXPECT_EQ(g_pump.counts.irq0, 0u);
  EXPECT_EQ(g_pump.counts.irq1, 1u);
  EXPECT_EQ(g_cpu.sp, kKitStackTop);
}

TEST_F(Pump, GateHoldsTimerWhileInterruptsAreOffThenDeliversAtMostEight) {
  // The game's rate, so that ten ticks stay inside the backlog limit.
  g_io.pit_reload[0] = 0x4000;
  platform_install();
  set_vector(8, kHandlerSeg, kTimerOff);
  double due = g_pump.next_irq0_us;
  g_cpu.ifl = 0;
  poll_at(static_cast<uint64_t>(due + 10 * timer_period_us()));
  EXPECT_TRUE(g_seen.empty());
  EXPECT_DOUBLE_EQ(g_pump.next_irq0_us, due);
  g_cpu.ifl = 1;
  poll_at(g_pump.virtual_clock_us);
  EXPECT_EQ(g_seen.size(), 8u);
  poll_at(g_pump.virtual_clock_us);
  EXPECT_EQ(g_seen.size(), 11u);
}

// A handler that returns with interrupts off for the interrupted code
// closes the gate: no further tick and no key in that poll.
TEST_F(Pump, GateClosedByATimerHandlerEndsTheCatchUpAndHoldsTheKey) {
  g_io.pit_reload[0] = 0x4000;
  platform_install();
  set_vector(8, kHandlerSeg, kTimerOff);
  set_vector(9, kHandlerSeg, kKeyOff);
  g_timer_body = [](CpuState *c) {
    uint16_t at = static_cast<uint16_t>(c->sp + 4);
    wr16(c->ss, at, static_cast<uint16_t>(rd16(c->ss, at) & ~0x0200));
  };
  scan_push(0x1E);
  poll_at(static_cast<uint64_t>(g_pump.next_irq0_us + 3 * timer_period_us()) + 1);
  EXPECT_EQ(g_seen, std::vector<int>{'t'});
  EXPECT_EQ(g_cpu.ifl, 0);
  g_timer_body = nullptr;
  g_cpu.ifl = 1;
  poll_at(g_pump.virtual_clock_us);
  EXPECT_EQ(g_seen, (std::vector<int>{'t', 't', 't', 't', 0x1E}));
}

int poll_inside(CpuState *c) {
  c->ifl = 1;
  poll(c, 0);
  return 0;
}

int nested_poll(CpuState *c) { return rt_isr_call(c, poll_inside); }

TEST_F(Pump, GateClosedWhileTwoHandlersRun) {
  double due = g_pump.next_irq0_us;
  g_pump.virtual_clock_us = static_cast<uint64_t>(due) + 1;
  rt_isr_call(&g_cpu, nested_poll);
  EXPECT_TRUE(g_seen.empty());
  EXPECT_DOUBLE_EQ(g_pump.next_irq0_us, due);
  rt_isr_call(&g_cpu, poll_inside);
  EXPECT_EQ(g_seen, std::vector<int>{'t'});
}

TEST_F(Pump, BacklogOlderThanAQuarterSecondIsDropped) {
  // At 18.2 Hz a tick is due every 54925 us: a backlog of exactly 250000 us
  // holds five due ticks and is kept; one microsecond more drops all but one.
  struct Case {
    uint64_t late_us;
    size_t ticks;
    double next_from_now;  // where the timeline stands afterwards, from now
  } cases[] = {
      {250000, 5, 5 * 54925.4 - 250000},
      {250001, 1, 54925.4},
      {260000, 1, 54925.4},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.late_us);
    start(PlatformSettings{});
    g_pump.next_irq0_us = 1000;
    uint64_t now = 1000 + k.late_us;
    poll_at(now);
    EXPECT_EQ(g_seen.size(), k.ticks);
    EXPECT_NEAR(g_pump.next_irq0_us - static_cast<double>(now), k.next_from_now, 1);
  }
}

TEST_F(Pump, InterruptControllerMasksEachLine) {
  scan_push(0x1E);
  g_io.pic_mask = 0x01;
  poll_at(static_cast<uint64_t>(g_pump.next_irq0_us + 1));
  EXPECT_EQ(g_seen, std::vector<int>{0x1E});
  scan_push(0x9E);
  g_io.pic_mask = 0x03;
  poll_at(g_pump.virtual_clock_us);
  EXPECT_EQ(g_seen.size(), 1u);
  g_io.pic_mask = 0x02;
  poll_at(g_pump.virtual_clock_us);
  EXPECT_EQ(g_seen, (std::vector<int>{0x1E, 't'}));
}

TEST_F(Pump, KeyCodeFollowsTheTimerCatchUpInTheSamePoll) {
  key_event(4, 1);
  poll_at(static_cast<uint64_t>(g_pump.next_irq0_us + 2 * timer_period_us()) + 1);
  EXPECT_EQ(g_seen, (std::vector<int>{'t', 't', 't', 0x1E}));
}

// The code is out of the ring before its handler runs: a handler that lets
// interrupts in and polls gets the next code, not the same one again.
TEST_F(Pump, KeyCodeLeavesTheRingBeforeItsHandlerRuns) {
  static bool nested;
  nested = false;
  far_register(kHandlerSeg, 0x0040,
               [](CpuState *c) {
                 g_seen.push_back(port_in8(0x60));
                 if (!nested) {
                   nested = true;
                   c->ifl = 1;
                   poll(c, 0);
                 }
                 iret(c);
                 return 0;
               },
               "polling key handler");
  set_vector(9, kHandlerSeg, 0x0040);
  scan_push(0x1E);
  scan_push(0x30);
  poll_at(10);
  EXPECT_EQ(g_seen, (std::vector<int>{0x1E, 0x30}));
  EXPECT_EQ(g_pump.scan_read, g_pump.scan_write);
}

TEST_F(Pump, MakeAndBreakGoInConsecutivePolls) {
  key_event(44, 1);
  key_event(44, 0);
  poll_at(10);
  poll_at(20);
  poll_at(30);
  EXPECT_EQ(g_seen, (std::vector<int>{0x39, 0xB9}));
  EXPECT_EQ(g_pump.counts.irq1, 2u);
}

TEST_F(Pump, TimerRateIsReadAgainForEveryTick) {
  g_timer_body = [](CpuState *) { g_io.pit_reload[0] = 0x4000; };
  double first = g_pump.next_irq0_us;
  poll_at(static_cast<uint64_t>(first + 1));
  EXPECT_NEAR(g_pump.next_irq0_us, first + 1e6 / (1193181.667 / 65536), 1e-6);
  poll_at(static_cast<uint64_t>(g_pump.next_irq0_us) + 1);
  EXPECT_NEAR(g_pump.next_irq0_us - first, 1e6 / (1193181.667 / 65536) + 1e6 / (1193181.667 / 0x4000), 1e-6);
}

TEST_F(Pump, FrameTickCountsHeadlessFramesAndReanchorsWhenLate) {
  poll_at(static_cast<uint64_t>(kFramePeriodUs) + 1);
  EXPECT_EQ(g_pump.counts.frames, 1u);
  EXPECT_DOUBLE_EQ(g_pump.frame_tick_us, 2 * kFramePeriodUs);
  poll_at(1000000);
  EXPECT_EQ(g_pump.counts.frames, 2u);
  EXPECT_DOUBLE_EQ(g_pump.frame_tick_us, 1000000 + kFramePeriodUs);
  // A next tick that falls exactly on now is not late: it stays, and the
  // next poll at the same instant ticks again.
  g_pump.frame_tick_us = 2000000 - kFramePeriodUs;
  ASSERT_EQ(g_pump.frame_tick_us + kFramePeriodUs, 2000000.0);
  poll_at(2000000);
  EXPECT_EQ(g_pump.counts.frames, 3u);
  EXPECT_DOUBLE_EQ(g_pump.frame_tick_us, 2000000);
  poll_at(2000000);
  EXPECT_EQ(g_pump.counts.frames, 4u);
  EXPECT_DOUBLE_EQ(g_pump.frame_tick_us, 2000000 + kFramePeriodUs);
}

// Inside the first 1430 us of a refresh the wait ends with the retrace;
// from 1430 us on, at the next refresh.
TEST_F(Pump, IdleWakeAtTheRetraceEdges) {
  struct Case {
    uint64_t now, clock_after;
  } cases[] = {
      {0, 1431},
      {1429, 1431},
      {1430, static_cast<uint64_t>(kFramePeriodUs) + 1},
      {14269, static_cast<uint64_t>(kFramePeriodUs + 1430) + 1},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.now);
    start(PlatformSettings{});
    poll_at(k.now);
    EXPECT_EQ(g_pump.virtual_clock_us, k.clock_after);
  }
}

TEST_F(Pump, IdleHeadlessClockJumpsToTheNextWake) {
  // Install at 0: the retrace window ends first, then the refresh period,
  // then the timer (18.2 Hz at power-on).
  poll_at(0);
  EXPECT_EQ(g_pump.virtual_clock_us, 1431u);
  EXPECT_EQ(g_pump.counts.idle, 1u);
  poll(&g_cpu, 0);
  EXPECT_EQ(g_pump.virtual_clock_us, static_cast<uint64_t>(kFramePeriodUs) + 1);
  uint64_t t = static_cast<uint64_t>(g_pump.next_irq0_us) - 5;
  poll_at(t);
  uint64_t due = static_cast<uint64_t>(g_pump.next_irq0_us) + 1;
  EXPECT_EQ(g_pump.virtual_clock_us, due);
  // A tick that is due but held by the gate leaves no wake ahead: the
  // clock moves on 10 us, and 1 more.
  g_cpu.ifl = 0;
  poll(&g_cpu, 0);
  EXPECT_EQ(g_pump.virtual_clock_us, due + 11);
  EXPECT_EQ(g_pump.counts.irq0, 0u);
}

TEST_F(Pump, BusyPollsStepTheHeadlessClockByTwo) {
  poll_at(5000);
  wr8(0x2000, 0, 1);
  poll_at(5000);
  EXPECT_EQ(g_pump.virtual_clock_us, 5002u);
}

// The game's writes since the last poll cost half a microsecond each and
// move the clock before the poll delivers what is due by then.
TEST_F(Pump, WritesBeforeAPollAreChargedBeforeItsInterrupts) {
  const uint64_t due = static_cast<uint64_t>(std::ceil(g_pump.next_irq0_us));
  struct Case {
    uint32_t writes;
    uint64_t clock_after;  // from due - 1000
  };
  // A delivered tick adds its interrupt frame's six bytes at the end.
  for (Case k : {Case{1, 2}, Case{5, 2 + 2}, Case{1999, 999 + 2}, Case{2001, 1000 + 3}, Case{4000, 2000 + 3}}) {
    SCOPED_TRACE(k.writes);
    start(PlatformSettings{});
    g_pump.virtual_clock_us = due - 1000;
    for (uint32_t i = 0; i < k.writes; ++i) wr8(0x2000, static_cast<uint16_t>(i), 1);
    poll(&g_cpu, 0x12345);
    EXPECT_EQ(g_pump.virtual_clock_us, due - 1000 + k.clock_after);
    // Only work that reaches the tick delivers it in the same poll.
    EXPECT_EQ(g_pump.counts.irq0, k.writes * 500 / 1000 >= 1000 ? 1u : 0u);
  }
}

// What the handlers of a busy poll write is charged at its end.
TEST_F(Pump, HandlerWritesAreChargedAtTheEndOfTheirPoll) {
  g_timer_body = [](CpuState *) {
    for (int i = 0; i < 1000; ++i) wr8(0x2000, static_cast<uint16_t>(i), 1);
  };
  uint64_t due = static_cast<uint64_t>(g_pump.next_irq0_us) + 1;
  poll_at(due);
  EXPECT_EQ(g_pump.counts.irq0, 1u);
  // The handler's 1000 bytes and the interrupt frame's six.
  EXPECT_EQ(g_pump.virtual_clock_us, due + 503);
}

TEST_F(Pump, ScriptedEventBoundsTheIdleWake) {
  PlatformSettings s{};
  s.keys = "0.0012:A";
  start(s);
  poll_at(0);
  EXPECT_EQ(g_pump.virtual_clock_us, 1201u);
  poll(&g_cpu, 0);
  EXPECT_EQ(g_seen, std::vector<int>{0x1E});
}

TEST_F(Pump, IdleLogPrintsTheWake) {
  g_pump.idle_log = 1;
  std::string err = kit_stderr_of([&] { poll_at(0); });
  EXPECT_EQ(err, "idle at 12345: 0.0000 -> 0.0014 (tick 0.0549 frame 0.0143) ifl=1 imr=00\n");
}

TEST_F(Pump, IdleLogStopsAfterFiftyNineLines) {
  g_pump.idle_log = 1;
  g_pump.counts.idle = 57;
  std::string err = kit_stderr_of([&] {
    poll_at(0);
    poll(&g_cpu, 0);
    poll(&g_cpu, 0);
  });
  EXPECT_EQ(g_pump.counts.idle, 60u);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

TEST_F(Pump, VerboseLineEveryTwoToTheTwentiethPoll) {
  PlatformSettings s{};
  s.verbose = 1;
  start(s);
  g_pump.counts.polls = (1u << 20) - 2;
  g_pump.counts.irq0 = 3;
  g_pump.counts.frames = 5;
  std::string err = kit_stderr_of([&] {
    poll_at(2000);
    poll_at(2000);
    poll_at(2000);
  });
  EXPECT_EQ(err, "[poll 1048576] t=0.002s at=12345 ifl=1 isr=0 irq0=3 irq1=0 frames=5 idle=1 PIT 18.2 Hz\n");
  g_pump.counts.polls = (2u << 20) - 1;
  err = kit_stderr_of([&] { poll_at(2000); });
  EXPECT_EQ(err.rfind("[poll 2097152] ", 0), 0u) << err;
}

TEST_F(Pump, RateLogPrintsOncePerSecond) {
  g_pump.rate_log = 1;
  std::string err = kit_stderr_of([&] {
    poll_at(999999);
    poll_at(1000000);
    poll_at(1500000);
  });
  EXPECT_EQ(err.rfind("[  0s] PIT 18.2 Hz, IRQ0 delivered ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST_F(Pump, RetraceBitForTheFirst1430UsOfEachRefresh) {
  struct Case {
    double t;
    int retrace;
  } cases[] = {{0, 1},    {1429, 1}, {1430, 0}, {14268, 0}, {14269, 1}, {kFramePeriodUs * 100 + 1429, 1},
               {kFramePeriodUs * 100 + 1431, 0}};
  for (const Case &c : cases) {
    g_pump.virtual_clock_us = static_cast<uint64_t>(c.t);
    status_read(&g_vga);
    EXPECT_EQ(g_vga.in_retrace, c.retrace) << c.t;
  }
}

TEST_F(Pump, BiosTimerCountsTicksAndWrapsAtMidnight) {
  set_vector(8, 0, 0);
  wr16(0, 0x20, kBiosInt08Off);
  wr16(0, 0x22, kBiosSeg);
  wr32(kBiosDataSeg, kBiosTickOff, 0x1800AE);
  g_cpu.df = 1;
  deliver(&g_cpu, 0);
  EXPECT_EQ(rd32(kBiosDataSeg, kBiosTickOff), 0x1800AFu);
  EXPECT_EQ(rd8(kBiosDataSeg, kBiosMidnightOff), 0);
  deliver(&g_cpu, 0);
  EXPECT_EQ(rd32(kBiosDataSeg, kBiosTickOff), 0u);
  EXPECT_EQ(rd8(kBiosDataSeg, kBiosMidnightOff), 1);
  EXPECT_EQ(g_cpu.sp, kKitStackTop);
  EXPECT_EQ(g_cpu.ifl, 1);
  EXPECT_EQ(g_cpu.df, 1);
}

// The replacement handlers give back IF and DF, each from its own bit of
// the pushed FLAGS, and no arithmetic flag.
TEST_F(Pump, BiosHandlersRestoreInterruptAndDirectionFlags) {
  struct Case {
    uint16_t off;
    uint8_t ifl, df;
  } cases[] = {
      {kBiosInt08Off, 1, 0}, {kBiosInt08Off, 0, 1}, {kBiosInt09Off, 1, 0},
      {kBiosInt09Off, 0, 1}, {kBiosIretOff, 1, 0},  {kBiosIretOff, 0, 1},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.off << " ifl " << int(k.ifl) << " df " << int(k.df));
    wr16(0, 0x20, k.off);
    wr16(0, 0x22, kBiosSeg);
    g_cpu.ifl = k.ifl;
    g_cpu.df = k.df;
    g_cpu.cf = g_cpu.zf = 1;
    deliver(&g_cpu, 0);
    EXPECT_EQ(g_cpu.ifl, k.ifl);
    EXPECT_EQ(g_cpu.df, k.df);
    EXPECT_EQ(g_cpu.cf, 1);
    EXPECT_EQ(g_cpu.zf, 1);
    EXPECT_EQ(g_cpu.sp, kKitStackTop);
  }
}

TEST_F(Pump, BiosKeyboardHandlerReadsThePortAndReturns) {
  wr16(0, 0x24, kBiosInt09Off);
  wr16(0, 0x26, kBiosSeg);
  scan_push(0x1C);
  poll_at(10);
  EXPECT_EQ(g_io.kbd_data, 0x1C);
  EXPECT_EQ(g_cpu.sp, kKitStackTop);
  EXPECT_EQ(g_pump.counts.irq1, 1u);
}

TEST_F(Pump, AutofireSendsCtrlMakeEveryFourthPollAndBreakTwoLater) {
  for (int autofire : {0, 1}) {
    PlatformSettings s{};
    s.autofire = autofire;
    start(s);
    auto polls = [this](int n) {
      std::vector<int> pushed;
      for (int i = 1; i <= n; ++i) {
        int w = g_pump.scan_write;
        poll_at(0);
        pushed.push_back(g_pump.scan_write != w ? g_pump.scan_ring[w] : 0);
        g_pump.scan_read = g_pump.scan_write;
      }
      return pushed;
    };
    auto fire = [](int down) {
      key_event(7, down);
      g_seen.clear();
      g_pump.scan_read = g_pump.scan_write;
    };
    fire(1);
    std::vector<int> want = autofire ? std::vector<int>{0, 0x9D, 0, 0x1D, 0, 0x9D, 0, 0x1D} : std::vector<int>(8, 0);
    EXPECT_EQ(polls(8), want) << autofire;
    // Released, the count holds: three polls later fire goes on from 8.
    fire(0);
    EXPECT_EQ(polls(3), std::vector<int>(3, 0)) << autofire;
    fire(1);
    want = autofire ? std::vector<int>{0, 0x9D, 0, 0x1D} : std::vector<int>(4, 0);
    EXPECT_EQ(polls(4), want) << autofire;
  }
}

TEST_F(Pump, SecondsLimitCallsTheExitCallback) {
  PlatformSettings s{};
  s.seconds = 0.5;
  start(s);
  poll_at(499999);
  try {
    poll_at(500000);
    FAIL() << "no exit";
  } catch (const TestExit &e) {
    EXPECT_EQ(e.status, 0);
  }
  // A last step that went past the limit still leaves the sound of the
  // run's whole time, and no more.
  start(s);
  poll_at(400000);
  EXPECT_THROW(poll_at(600000), TestExit);
  EXPECT_EQ(g_pump.headless_frames, 22050u);
  // Below one microsecond is still a limit; none at all is not.
  s.seconds = 1e-9;
  start(s);
  EXPECT_THROW(poll_at(0), TestExit);
  s.seconds = 0;
  start(s);
  poll_at(10000000);
}

// A stop from outside ends the run at the next poll the way the time limit
// does, before that poll charges the game's work to the clock or delivers
// what is due; the next run starts without it.
TEST_F(Pump, StopEndsTheRunAtTheNextPollBeforeTheClockMoves) {
  poll_at(100000);
  g_seen.clear();
  for (uint16_t i = 0; i < 2000; ++i) wr8(0x2000, i, 1);  // a millisecond of work
  platform_request_stop(SIGHUP);
  EXPECT_EQ(platform_stop_signal(), SIGHUP);
  try {
    poll_at(200000);
    FAIL() << "no exit";
  } catch (const TestExit &e) {
    EXPECT_EQ(e.status, 0);
  }
  EXPECT_EQ(g_pump.virtual_clock_us, 200000u);
  EXPECT_TRUE(g_seen.empty()) << "the timer ticks due by then were delivered";
  start(PlatformSettings{});
  EXPECT_EQ(platform_stop_signal(), 0);
  poll_at(200000);
}

TEST_F(Pump, ScreenshotAtTimeZeroIsTakenInTheFirstPoll) {
  std::string path = scratch_path("shot.ppm");
  PlatformSettings s{};
  std::string script = "0:" + path;
  s.shots = script.c_str();
  s.verbose = 1;
  start(s);
  std::string err = kit_stderr_of([&] { poll_at(0); });
  EXPECT_EQ(err, "[0.00s] screenshot " + path + "\n");
  FILE *f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
}

TEST_F(Pump, FailingScreenshotsAreReportedOnceEach) {
  PlatformSettings s{};
  // A missing folder would be made: a file stands in the way instead.
  s.shots = "0:/dev/null/a.ppm,0.1:/dev/null/b.ppm";
  start(s);
  std::string err = kit_stderr_of([&] {
    for (uint64_t us = 0; us <= 200000; us += 20000) poll_at(us);
  });
  const char *tail = " (Not a directory); the run goes on without it\n";
  EXPECT_EQ(err, std::string("/dev/null/a.ppm: cannot write the screenshot") + tail +
                     "/dev/null/b.ppm: cannot write the screenshot" + tail);
}

// Every frame tick would fail again: one line, then no more recording.
TEST_F(Pump, FailingFrameRecordingIsReportedOnceAndStops) {
  PlatformSettings s{};
  s.record_frames = "/dev/null/frames";
  start(s);
  std::string err = kit_stderr_of([&] {
    for (uint64_t us = 0; us <= 1000000; us += 5000) poll_at(us);
  });
  EXPECT_EQ(err, "/dev/null/frames: cannot write recorded frames (Not a directory); "
                 "the run goes on without it\n");
  EXPECT_EQ(g_pump.record_frame_no, 1u);
}

// Frames are recorded on frame ticks once the recording interval has run
// out; the interval counts from the first recorded frame, not from each poll.
TEST_F(Pump, FrameRecordingFollowsItsOwnInterval) {
  struct Poll {
    uint64_t at;
    uint64_t recorded;  // frames recorded so far
  };
  struct Case {
    double fps;
    std::vector<Poll> polls;
  } cases[] = {
      // Every 20000 us from 15000: due at 35000 but taken at the next frame
      // tick (44000), then due at 55000 (taken at 58000) and at exactly 75000.
      {50, {{15000, 1}, {29000, 1}, {35000, 1}, {44000, 2}, {58000, 3}, {75000, 4}}},
      // No rate: every 16666.67 us, due at 31666.67 and then 48333.33.
      {0, {{15000, 1}, {29000, 1}, {44000, 2}, {48000, 2}, {58000, 3}}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.fps);
    // Each case records into a folder of its own.
    std::string dir = scratch_path("frames_" + std::to_string(int(k.fps)));
    PlatformSettings s{};
    s.record_frames = dir.c_str();
    s.record_fps = k.fps;
    start(s);
    for (const Poll &p : k.polls) {
      poll_at(p.at);
      EXPECT_EQ(g_pump.record_frame_no, p.recorded) << p.at;
    }
    uint64_t n = k.polls.back().recorded;
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06llu.ppm", (unsigned long long)(n - 1));
    EXPECT_TRUE(std::filesystem::exists(dir + name)) << name;
    std::snprintf(name, sizeof name, "/frame_%06llu.ppm", (unsigned long long)n);
    EXPECT_FALSE(std::filesystem::exists(dir + name)) << name;
  }
}

// The poll clears the status word of a clip that has finished before it
// renders: a clip that ends in one poll's sound is released by the next.
TEST_F(Pump, FinishedVoiceIsReleasedByTheNextPoll) {
  ctvoice_register();
  auto driver = [](uint16_t fn, uint16_t es, uint16_t di) {
    g_cpu.bx = fn;
    g_cpu.es = es;
    g_cpu.di = di;
    kit_call(0x15E5, 0x0000);
  };
  driver(5, kKitDataSeg, 0x10EE);
  // Ten samples at 11111 Hz: about 900 us.
  std::vector<uint8_t> chain{1, 12, 0, 0, 0xA6, 0};
  chain.insert(chain.end(), 10, 0x90);
  chain.push_back(0);
  kit_poke(0x3000, 0, chain);
  driver(6, 0x3000, 0);
  EXPECT_EQ(rd16(kKitDataSeg, 0x10EE), 0xFFFF);
  poll_at(2000);
  EXPECT_EQ(audio_voice_busy(), 0);
  EXPECT_EQ(rd16(kKitDataSeg, 0x10EE), 0xFFFF);
  poll_at(2100);
  EXPECT_EQ(rd16(kKitDataSeg, 0x10EE), 0);
  driver(9, 0, 0);
}

// A small program: a main loop at 0000:0175 that only takes the poll budget
// (a waiting game) and a timer handler that counts into guest memory.
int program_main(CpuState *c) {
  for (;;) rt_poll_tick(c, image_addr(0, 0x0175));
}

int program_timer(CpuState *c) {
  wr16(0x3000, 0, static_cast<uint16_t>(rd16(0x3000, 0) + 1));
  iret(c);
  return 0;
}

TEST_F(Pump, HeadlessProgramEndsAtTheTimeLimitWithTheExpectedTimerCount) {
  struct Case {
    uint16_t divisor;
    uint16_t ticks;
  } cases[] = {{0, 18}, {0x4000, 72}};
  for (const Case &cs : cases) {
    PlatformSettings s{};
    s.seconds = 1;
    start(s);
    g_io.pit_reload[0] = cs.divisor;
    platform_install();
    far_register(0, 0x0175, program_main, "main");
    far_register(kHandlerSeg, kProgramTimerOff, program_timer, "program timer");
    set_vector(8, kHandlerSeg, kProgramTimerOff);
    EXPECT_THROW(kit_call(0, 0x0175), TestExit);
    EXPECT_EQ(rd16(0x3000, 0), cs.ticks) << cs.divisor;
    EXPECT_EQ(g_pump.counts.irq0, cs.ticks);
    EXPECT_GE(g_pump.virtual_clock_us, 1000000u);
    EXPECT_LT(g_pump.counts.polls, 2000u);
  }
}

}  // namespace

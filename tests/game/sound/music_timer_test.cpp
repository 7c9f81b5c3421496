/*
 * Tests for the music timer routines at segment 1337h: install at 0064h, rate at 0040h, removal at
 * 00ACh, countdown at 00C4h, and 0030h, which leaves interrupts off when given 0 and turns them on
 * when given 0100h. Each test starts from a reset machine in which vector 8 points at a fake game
 * clock and the tick routine at 030C:0F95 is intercepted. Interrupts are delivered as IRQ 0, and
 * the tests read the port writes, the vector table, the sndv variables and the calls each fake
 * received.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "tests/game/system/handler_kit.h"

namespace {

using hkit::events;
using hkit::port_writes;
using Strings = std::vector<std::string>;

// Absolute segments: the image segment plus 0800h. The install test expects these in the vector
// table.
constexpr uint16_t kMusicTimerAbsSeg = 0x0800 + 0x1337;
constexpr uint16_t kGameClockAbsSeg = 0x0800 + 0x0E0C;

class MusicTimerTest : public testing::Test {
 protected:
  // Order matters: the kit is reset before the fakes are made, and the fakes exist before
  // recomp_register_all. Vector 8 is set last, so install saves the game clock as the old handler.
  void SetUp() override {
    kit_reset();
    hkit::install_natives();
    // The game's clock handler, which ends its interrupts itself.
    clock = &kit_fake(0x0E0C, 0x016A, 0, kFarIsr, "game clock");
    clock->action = hkit::bios_iret;
    // The intercepted tick returns `ax` in AX when set_ax is on; the timer takes that value as the
    // number of interrupts to wait before the next tick.
    tick = &kit_intercept(0x030C, 0x0F95, 0);
    tick->set_ax = true;
    tick->ax = 1;
    recomp_register_all();
    hkit::set_vector(8, kGameClockAbsSeg, 0x016A);
  }
  void TearDown() override { hkit::remove_natives(); }

  // Clearing the events afterwards leaves a test only its own port writes.
  void install() {
    kit_call(0x1337, 0x0064);
    events().clear();
  }
  void set_rate(uint16_t divisor) {
    kit_call(0x1337, 0x0040, {divisor});
    events().clear();
  }
  void interrupt() { hkit::deliver_irq(&g_cpu, 0); }

  KitFake *clock, *tick;
};

// Install programs PIT channel 0 with 36h and divisor 0, which the PIT counts as 65536. It points
// vector 8 at 1337:00D3 and saves the old vector. It zeroes the divisor, accumulator and busy flag
// but keeps the countdown. Only DS changes among the registers checked.
TEST_F(MusicTimerTest, InstallSlowsTheTimerAndPutsTheHandlerInFront) {
  sndv::mt_divisor.set(0x1234);
  sndv::mt_chain_acc.set(0x0100);
  sndv::mt_busy.set(3);
  sndv::mt_countdown.set(7);
  g_cpu.ax = 0x1111, g_cpu.dx = 0x2222, g_cpu.es = 0x3333;
  kit_call(0x1337, 0x0064);
  EXPECT_EQ(port_writes(), (Strings{"out 43 36", "out 40 00", "out 40 00"}));
  EXPECT_EQ(rd16(0, 0x20), 0x00D3);
  EXPECT_EQ(rd16(0, 0x22), kMusicTimerAbsSeg);
  EXPECT_EQ(sndv::mt_old_int8.get().off, 0x016A);
  EXPECT_EQ(sndv::mt_old_int8.get().seg, kGameClockAbsSeg);
  EXPECT_EQ(sndv::mt_ds.get(), kKitDataSeg);
  EXPECT_EQ(sndv::mt_divisor.get(), 0);
  EXPECT_EQ(sndv::mt_chain_acc.get(), 0);
  EXPECT_EQ(sndv::mt_busy.get(), 0);
  EXPECT_EQ(sndv::mt_countdown.get(), 7);
  EXPECT_EQ(g_cpu.ax, 0x1111);
  EXPECT_EQ(g_cpu.dx, 0x2222);
  EXPECT_EQ(g_cpu.ds, kKitDataSeg);
  EXPECT_EQ(g_cpu.es, 0x3333);
}

// Removal writes divisor 4000h, low byte 00 then high byte 40, and puts the saved vector back. The
// stored song divisor survives.
TEST_F(MusicTimerTest, RemoveRestoresTheGameRateAndVectorButKeepsTheSongDivisor) {
  install();
  set_rate(6218);
  kit_call(0x1337, 0x00AC);
  EXPECT_EQ(port_writes(), (Strings{"out 43 36", "out 40 00", "out 40 40"}));
  EXPECT_EQ(rd16(0, 0x20), 0x016A);
  EXPECT_EQ(rd16(0, 0x22), kGameClockAbsSeg);
  EXPECT_EQ(sndv::mt_divisor.get(), 6218);
  EXPECT_EQ(g_cpu.ds, kKitDataSeg);
}

// Rate writes the divisor low byte first and returns it in AX. Countdown stores its argument as a
// signed word, so FFFEh reads back as -2. Neither routine changes IF, whichever value it had on
// entry.
TEST_F(MusicTimerTest, RateAndCountdownKeepTheCallersInterruptFlag) {
  for (uint8_t flag : {0, 1}) {
    SCOPED_TRACE(flag);
    g_cpu.ifl = flag;
    events().clear();
    kit_call(0x1337, 0x0040, {0x1847});
    EXPECT_EQ(port_writes(), (Strings{"out 43 36", "out 40 47", "out 40 18"}));
    EXPECT_EQ(sndv::mt_divisor.get(), 0x1847);
    EXPECT_EQ(g_cpu.ax, 0x1847);
    EXPECT_EQ(g_cpu.ifl, flag);
    kit_call(0x1337, 0x00C4, {0xFFFE});
    EXPECT_EQ(sndv::mt_countdown.get(), -2);
    EXPECT_EQ(g_cpu.ax, 0xFFFE);
    EXPECT_EQ(g_cpu.ifl, flag);
    // A wait of more than 255 ticks keeps its high byte.
    kit_call(0x1337, 0x00C4, {0x0180});
    EXPECT_EQ(sndv::mt_countdown.get(), 0x0180);
  }
  kit_call(0x1337, 0x0030, {0});
  EXPECT_EQ(g_cpu.ifl, 0);
  kit_call(0x1337, 0x0030, {0x0100});
  EXPECT_EQ(g_cpu.ifl, 1);
}

struct ChainCase {
  uint16_t divisor;
  std::string chained;  // per interrupt: C chained to the game's clock, E ended here
};

// Each interrupt adds the divisor to an accumulator, and the game clock is chained once the total
// reaches 4000h. Otherwise the handler sends EOI itself. For 6218: 6218 and 12436 end here, 18654
// chains, then the pattern repeats.
TEST_F(MusicTimerTest, GameClockRunsEachTime4000hClocksHaveGathered) {
  const ChainCase cases[] = {
      {0x4000, "CCCCCC"},
      {0x2000, "ECECEC"},
      {6218, "EECEEC"},
      {0x3FFF, "ECECEC"},
      {0, "EEEEEE"},
      // Past 7FFFh the game's clock still runs on every interrupt.
      {0x8000, "CCCCCC"},
      {0xC000, "CCCCCC"},
  };
  for (const ChainCase &k : cases) {
    SCOPED_TRACE(k.divisor);
    // The fixture's SetUp runs once per test, so each case calls it again for a fresh machine.
    SetUp();
    install();
    set_rate(k.divisor);
    // A countdown of 100 keeps the tick from running during these six interrupts.
    sndv::mt_countdown.set(100);
    std::string seen;
    for (size_t i = 0; i < k.chained.size(); ++i) {
      size_t before = clock->calls.size();
      events().clear();
      interrupt();
      bool chained = clock->calls.size() == before + 1;
      seen += chained ? 'C' : 'E';
      EXPECT_EQ(port_writes(), chained ? Strings{} : Strings{"out 20 20"});
    }
    EXPECT_EQ(seen, k.chained);
    EXPECT_EQ(tick->calls.size(), 0u);
  }
}

// The accumulator is set to 0 rather than reduced by 4000h, so the 2270 above 16384 in 18654 is
// lost. at_chain shows the reset has already happened when the game clock runs.
TEST_F(MusicTimerTest, ClocksAboveOneGameTickAreDropped) {
  install();
  set_rate(6218);
  sndv::mt_countdown.set(100);
  // The game's handler may take long: the reset comes before it.
  std::vector<uint16_t> at_chain;
  clock->action = [&at_chain](CpuState *c) {
    at_chain.push_back(sndv::mt_chain_acc.get());
    hkit::bios_iret(c);
  };
  std::vector<uint16_t> acc;
  for (int i = 0; i < 4; ++i) {
    interrupt();
    acc.push_back(sndv::mt_chain_acc.get());
  }
  EXPECT_EQ(acc, (std::vector<uint16_t>{6218, 12436, 0, 6218}));
  EXPECT_EQ(at_chain, (std::vector<uint16_t>{0}));
}

// Each interrupt decrements the countdown, and the tick runs when it reaches 0; its result 5
// becomes the new countdown. From 3 it runs at interrupt 3, counts 5 down to run again at 8, and
// interrupt 9 leaves 4.
TEST_F(MusicTimerTest, TheTickRunsWhenItsCountdownExpires) {
  install();
  set_rate(0x4000);
  sndv::mt_countdown.set(3);
  tick->ax = 5;
  std::vector<int> ticked;
  for (int i = 1; i <= 9; ++i) {
    size_t before = tick->calls.size();
    interrupt();
    if (tick->calls.size() > before) ticked.push_back(i);
  }
  EXPECT_EQ(ticked, (std::vector<int>{3, 8}));
  EXPECT_EQ(sndv::mt_countdown.get(), 4);
}

// The countdown is 0 after reset and install. One interrupt takes it to -1 without running the
// tick.
TEST_F(MusicTimerTest, BeforeTheFirstSongTheCountdownWrapsAndStaysQuiet) {
  install();
  interrupt();
  EXPECT_EQ(sndv::mt_countdown.get(), -1);
  EXPECT_EQ(tick->calls.size(), 0u);
}

// The tick runs with SS, DS and ES at the data segment, SP just below the music stack top, IF set
// and busy at 1. Every register and DF are restored afterwards, and the ISR depth returns to 0.
TEST_F(MusicTimerTest, TheTickRunsOnTheMusicStackWithInterruptsOn) {
  install();
  sndv::mt_countdown.set(1);
  CpuState before = g_cpu;
  before.ax = 0x1111, before.bx = 0x2222, before.cx = 0x3333, before.dx = 0x4444;
  before.si = 0x5555, before.di = 0x6666, before.bp = 0x7777;
  before.ds = 0x1234, before.es = 0x4321, before.df = 1;
  g_cpu = before;
  tick->action = [](CpuState *c) {
    EXPECT_EQ(sndv::mt_busy.get(), 1);
    c->bx = c->cx = c->dx = c->si = c->di = c->bp = 0xDEAD;
    c->ds = c->es = 0xBEEF;
  };
  interrupt();
  ASSERT_EQ(tick->calls.size(), 1u);
  const CpuState &in = tick->calls[0].cpu;
  EXPECT_EQ(in.ss, kKitDataSeg);
  EXPECT_EQ(in.ds, kKitDataSeg);
  EXPECT_EQ(in.es, kKitDataSeg);
  EXPECT_EQ(in.sp, sndv::kMusicIsrStackTop - 4);
  EXPECT_EQ(in.ifl, 1);
  EXPECT_EQ(tick->calls[0].isr_depth, 1);
  EXPECT_EQ(sndv::mt_busy.get(), 0);
  EXPECT_EQ(sndv::mt_saved_ss.get(), kKitStackSeg);
  EXPECT_EQ(g_cpu.ax, before.ax);
  EXPECT_EQ(g_cpu.bx, before.bx);
  EXPECT_EQ(g_cpu.cx, before.cx);
  EXPECT_EQ(g_cpu.dx, before.dx);
  EXPECT_EQ(g_cpu.si, before.si);
  EXPECT_EQ(g_cpu.di, before.di);
  EXPECT_EQ(g_cpu.bp, before.bp);
  EXPECT_EQ(g_cpu.sp, before.sp);
  EXPECT_EQ(g_cpu.ss, before.ss);
  EXPECT_EQ(g_cpu.ds, before.ds);
  EXPECT_EQ(g_cpu.es, before.es);
  EXPECT_EQ(g_cpu.df, 1);
  EXPECT_EQ(g_cpu.ifl, 1);
  EXPECT_EQ(rt_isr_depth(), 0);
}

struct CatchUpCase {
  std::vector<int> late;       // interrupts arriving during each run of the tick
  std::vector<uint16_t> asks;  // what each run returns
  int runs;
  int16_t countdown;
};

// Interrupts arriving during a run still count. If their number is at least the wait the run
// returns, the tick runs again at once and the lateness starts afresh; otherwise the countdown
// becomes the wait less the lateness. For {7,0},{5,4}: 7 ≥ 5 runs again, 0 < 4 leaves 4.
TEST_F(MusicTimerTest, LateTicksAreCaughtUpInABurst) {
  const CatchUpCase cases[] = {
      {{0}, {5}, 1, 5},
      {{2}, {5}, 1, 3},
      {{7, 0}, {5, 4}, 2, 4},
      {{5, 0}, {5, 2}, 2, 2},
      {{0, 0}, {0, 3}, 2, 3},
      {{4, 1}, {1, 2}, 2, 1},
      {{1}, {300}, 1, 299},
      // The lateness is compared unsigned: a wait from 8000h up is long.
      {{2}, {0x9000}, 1, static_cast<int16_t>(0x8FFE)},
  };
  for (const CatchUpCase &k : cases) {
    SCOPED_TRACE(k.runs * 100 + k.countdown);
    SetUp();
    install();
    set_rate(0x4000);
    sndv::mt_countdown.set(1);
    size_t run = 0;
    tick->set_ax = false;
    // A run the case does not expect ends the burst with a long wait.
    tick->action = [&](CpuState *c) {
      if (run >= k.asks.size()) {
        ++run;
        c->ax = 1000;
        return;
      }
      for (int i = 0; i < k.late[run]; ++i) interrupt();
      c->ax = k.asks[run++];
    };
    interrupt();
    EXPECT_EQ(static_cast<int>(run), k.runs);
    EXPECT_EQ(sndv::mt_countdown.get(), k.countdown);
    EXPECT_EQ(sndv::mt_busy.get(), 0);
  }
}

// A countdown that comes to 0 again while the tick runs does not enter it
// twice.
TEST_F(MusicTimerTest, ACountdownExpiringDuringTheTickWaitsForIt) {
  install();
  set_rate(0x4000);
  sndv::mt_countdown.set(1);
  tick->set_ax = false;
  tick->action = [this](CpuState *c) {
    // The nested interrupt takes the countdown to 0 while busy is set, so the tick is not entered
    // again.
    if (tick->calls.size() == 1) {
      sndv::mt_countdown.set(1);
      interrupt();
    }
    c->ax = 3;
  };
  interrupt();
  EXPECT_EQ(tick->calls.size(), 1u);
  EXPECT_EQ(sndv::mt_countdown.get(), 3);
}

// Divisor 2000h chains every second interrupt: the outer one ends here, and nested ones 1 and 3
// chain. The countdown is 10 less the 4 late interrupts.
TEST_F(MusicTimerTest, InterruptsDuringTheTickKeepTheGameClockGoing) {
  install();
  set_rate(0x2000);
  sndv::mt_countdown.set(1);
  tick->set_ax = false;
  tick->action = [this](CpuState *c) {
    for (int i = 0; i < 4; ++i) interrupt();
    c->ax = 10;
  };
  interrupt();
  // The outer interrupt plus four nested ones, every second one chained.
  EXPECT_EQ(clock->calls.size(), 2u);
  EXPECT_EQ(tick->calls.size(), 1u);
  EXPECT_EQ(sndv::mt_countdown.get(), 6);
  EXPECT_EQ(rt_isr_depth(), 0);
}

}  // namespace

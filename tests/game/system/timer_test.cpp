/*
 * Drives the 0E0C timer routines through kit_call and hkit::deliver_irq, watching port writes and
 * vector changes in hkit's event log and calls into a fake BIOS timer handler. Installing
 * reprograms PIT channel 0 and takes vector 8; each IRQ 0 after that runs the handler, which
 * counts ticks, releases the frame wait every frame_period ticks, ends a pending beep at a frame
 * boundary and passes every fourth tick to the saved BIOS handler. The tone, delay and frame-wait
 * tests reuse that tick path, with poll hooks delivering ticks while the guest spins.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/flow_vars.h"
#include "game/sound/sound_vars.h"
#include "game/system/system.h"
#include "game/system/system_vars.h"
#include "tests/game/system/handler_kit.h"

namespace {

using hkit::events;
using hkit::port_writes;
using Strings = std::vector<std::string>;

class TimerTest : public testing::Test {
 protected:
  void TearDown() override { hkit::remove_natives(); }

  void SetUp() override {
    kit_reset();
    far_register(0x0E0C, 0x0008, f_0E0C_0008, "f_0E0C_0008");
    far_register(0x0E0C, 0x0053, f_0E0C_0053, "f_0E0C_0053");
    far_register(0x0E0C, 0x0090, f_0E0C_0090, "f_0E0C_0090");
    far_register(0x0E0C, 0x014B, f_0E0C_014B, "f_0E0C_014B");
    far_register_flags(0x0E0C, 0x016A, f_0E0C_016A, "f_0E0C_016A", kFarIsr);
    far_register(0x0E0C, 0x0261, f_0E0C_0261, "f_0E0C_0261");
    hkit::install_natives();
    bios = &hkit::install_bios_timer();
    // Each test starts with a frame period of 4 ticks in the play phase.
    flowv::frame_period.set(4);
    flowv::game_phase.set(flowv::kPhasePlay);
  }

  // Installs the handler and clears the event log so a test sees only its own port writes.
  void install() {
    kit_call(0x0E0C, 0x0008);
    events().clear();
  }

  void tick() { hkit::deliver_irq(&g_cpu, 0); }

  // Ticks 1..n with the frame claimed before each: the ticks that release it.
  std::vector<int> releases(int n) {
    // The claim is set before each tick so a release shows as frame_wait back at 0; with period 4
    // over 12 ticks that gives 4, 8 and 12.
    std::vector<int> released;
    for (int t = 1; t <= n; ++t) {
      sysv::frame_wait.set(1);
      tick();
      if (sysv::frame_wait.get() == 0) released.push_back(t);
    }
    return released;
  }

  KitFake *bios;
};

TEST_F(TimerTest, InstallSpeedsTheTimerUpThenTakesVectorEight) {
  kit_call(0x0E0C, 0x0008);
  // Mode byte 36h, then reload low byte 00h and high byte 40h: 4000h, a quarter of the BIOS rate's
  // 65536, so four of these ticks make one BIOS tick.
  EXPECT_EQ(events(), (Strings{"out 43 36", "out 40 00", "out 40 40", "setvect 8 160C:016A"}));
  EXPECT_EQ(sysv::old_int8.get().seg, hkit::kBiosSeg);
  EXPECT_EQ(sysv::old_int8.get().off, hkit::kBiosTimerOff);
  EXPECT_EQ(g_io.pit_reload[0].load(), 0x4000);
}

TEST_F(TimerTest, RestorePutsTheBiosRateAndVectorBackAndSilences) {
  install();
  kit_call(0x0E0C, 0x0053);
  // Reload 0 means 65536, the BIOS rate, and the vector returns to the saved F000:FEA5 before the
  // speaker port is written.
  EXPECT_EQ(events(), (Strings{"out 43 36", "out 40 00", "out 40 00", "setvect 8 F000:FEA5", "out 61 4C"}));
  EXPECT_EQ(g_io.pit_reload[0].load(), 0);
}

TEST_F(TimerTest, FramesReleasedEveryPeriodTicks) {
  install();
  EXPECT_EQ(releases(12), (std::vector<int>{4, 8, 12}));
  kit_reset();
  SetUp();
  install();
  flowv::frame_period.set(1);
  // SetUp restores period 4, so period 1 is set after install.
  EXPECT_EQ(releases(5), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(TimerTest, PeriodBelowOneReleasesEveryTick) {
  install();
  // The period is compared as a signed word: 0FFFDh is -3, below one.
  flowv::frame_period.set(static_cast<uint16_t>(-3));
  EXPECT_EQ(releases(3), (std::vector<int>{1, 2, 3}));
}

TEST_F(TimerTest, PausedPhasesHoldTheFrameWhileTheTickStillWraps) {
  for (uint8_t phase : {flowv::kPhasePausedPlay, flowv::kPhasePausedBoss}) {
    SCOPED_TRACE(phase);
    kit_reset();
    SetUp();
    install();
    flowv::game_phase.set(phase);
    std::vector<int> wraps;
    for (int t = 1; t <= 9; ++t) {
      tick();
      if (sysv::frame_tick.get() == 0) wraps.push_back(t);
    }
    sysv::frame_wait.set(1);
    EXPECT_TRUE(releases(8).empty());
    // frame_tick wraps to 0 every fourth tick even though no frame is released.
    EXPECT_EQ(wraps, (std::vector<int>{4, 8}));
  }
}

TEST_F(TimerTest, EveryFourthTickGoesToTheBiosHandlerWithoutEndOfInterrupt) {
  install();
  for (int t = 1; t <= 8; ++t) {
    SCOPED_TRACE(t);
    events().clear();
    tick();
    bool fourth = t % 4 == 0;
    EXPECT_EQ(bios->calls.size(), static_cast<size_t>(t / 4));
    // Ticks 1 to 3 acknowledge the PIC with 20h to port 20h; the fourth goes to the BIOS handler,
    // writes nothing here, and brings chain_count back to 0.
    EXPECT_EQ(port_writes(), fourth ? Strings{} : Strings{"out 20 20"});
    EXPECT_EQ(sysv::chain_count.get(), t % 4);
  }
  EXPECT_EQ(hkit::bios_ticks(), 2u);
  EXPECT_EQ(sysv::tick_count.get(), 8u);
}

TEST_F(TimerTest, TickCountCarriesIntoItsHighWord) {
  install();
  sysv::tick_count.set(0x0000FFFF);
  // 0000FFFFh plus one tick reaches 00010000h, so the low word carries into the high one.
  tick();
  EXPECT_EQ(sysv::tick_count.get(), 0x00010000u);
}

TEST_F(TimerTest, InterruptedRegistersAndFlagsComeBackOnBothExits) {
  install();
  for (int t = 1; t <= 4; ++t) {
    SCOPED_TRACE(t);
    CpuState before = g_cpu;
    before.ax = 0x1111, before.bx = 0x2222, before.cx = 0x3333, before.dx = 0x4444;
    before.si = 0x5555, before.di = 0x6666, before.bp = 0x7777;
    before.ds = 0x1234, before.es = 0x4321;
    // Odd ticks set the direction flag and even ones clear it; tick 4 takes the chained exit.
    before.ifl = 1, before.df = static_cast<uint8_t>(t & 1);
    g_cpu = before;
    tick();
    EXPECT_EQ(g_cpu.ax, before.ax);
    EXPECT_EQ(g_cpu.bx, before.bx);
    EXPECT_EQ(g_cpu.cx, before.cx);
    EXPECT_EQ(g_cpu.dx, before.dx);
    EXPECT_EQ(g_cpu.si, before.si);
    EXPECT_EQ(g_cpu.di, before.di);
    EXPECT_EQ(g_cpu.bp, before.bp);
    EXPECT_EQ(g_cpu.sp, before.sp);
    EXPECT_EQ(g_cpu.ds, before.ds);
    EXPECT_EQ(g_cpu.es, before.es);
    EXPECT_EQ(g_cpu.ss, before.ss);
    EXPECT_EQ(g_cpu.cs, before.cs);
    EXPECT_EQ(g_cpu.ifl, 1);
    EXPECT_EQ(g_cpu.df, before.df);
    EXPECT_EQ(rt_isr_depth(), 0);
  }
}

// The music timer handler calls this one with flags pushed and a far call;
// a chained tick returns to it just as a plain one does.
TEST_F(TimerTest, CalledFromAnotherHandlerItReturnsToThatHandler) {
  install();
  for (int t = 1; t <= 4; ++t) {
    SCOPED_TRACE(t);
    uint16_t sp = g_cpu.sp;
    // Flags are pushed and the far call adds the return address, as an interrupt would; sp comes
    // back to its start on plain and chained ticks, and four ticks chain once.
    push16(&g_cpu, 0x0202);
    rt_call_far(&g_cpu, nullptr, 0x0E0C, 0x016A, g_cpu.cs, 0x0100);
    EXPECT_EQ(g_cpu.sp, sp);
    EXPECT_EQ(g_cpu.ifl, 1);
  }
  EXPECT_EQ(bios->calls.size(), 1u);
}

struct BeepCase {
  uint8_t device;
  Strings outs;
};

TEST_F(TimerTest, BeepEndsAtTheNextFrameBoundaryPerMusicDevice) {
  const BeepCase cases[] = {
      {sndv::kDeviceSpeaker, {"out 43 B6", "out 42 A6", "out 42 0B", "out 61 4F", "out 20 20"}},
      {sndv::kDeviceNone, {"out 61 4C", "out 20 20"}},
      {sndv::kDeviceAdlib, {"out 61 4C", "out 20 20"}},
      {sndv::kDeviceSc55, {"out 61 4C", "out 20 20"}},
  };
  for (const BeepCase &k : cases) {
    SCOPED_TRACE(k.device);
    kit_reset();
    SetUp();
    install();
    flowv::frame_period.set(2);
    sndv::music_device.set(k.device);
    sysv::tone_hz.set(400);
    sndv::beep_pending.set(1);
    tick();
    // With period 2 the first tick is no frame boundary: only the acknowledge, and the beep stays
    // pending.
    EXPECT_EQ(port_writes(), Strings{"out 20 20"});
    EXPECT_EQ(sndv::beep_pending.get(), 1);
    events().clear();
    tick();
    // At the boundary the beep ends; on the speaker device the 400 Hz tone restarts with divisor
    // 2982 = 0BA6h, on the others port 61h gets 4Ch, the value a zero tone writes.
    EXPECT_EQ(port_writes(), k.outs);
    EXPECT_EQ(sndv::beep_pending.get(), 0);
    EXPECT_EQ(sysv::tone_hz.get(), 400);
  }
}

struct ToneCase {
  int16_t hz;
  uint16_t count;
};

TEST_F(TimerTest, SpeakerToneDivisors) {
  // Each divisor is the PIT input clock of 1193182 Hz divided by hz and kept to 16 bits: 1193182 /
  // 400 = 2982, and 1193182 / 18 = 66287 wraps to 751.
  const ToneCase cases[] = {{400, 2982}, {800, 1491}, {18, 751}};
  for (const ToneCase &k : cases) {
    SCOPED_TRACE(k.hz);
    events().clear();
    kit_call(0x0E0C, 0x0090, {static_cast<uint16_t>(k.hz)});
    EXPECT_EQ(port_writes(), (Strings{"out 43 B6", hkit::hex_event("out 42 %02X", k.count & 0xFF, 0),
                                      hkit::hex_event("out 42 %02X", k.count >> 8, 0), "out 61 4F"}));
    EXPECT_EQ(g_io.pit_reload[2].load(), k.count);
    EXPECT_EQ(sysv::tone_hz.get(), k.hz);
  }
}

TEST_F(TimerTest, ToneZeroRecordsSilence) {
  sysv::tone_hz.set(400);
  kit_call(0x0E0C, 0x0090, {0});
  EXPECT_EQ(port_writes(), Strings{"out 61 4C"});
  EXPECT_EQ(sysv::tone_hz.get(), 0);
}

TEST_F(TimerTest, ToneDuringABeepSoundsButKeepsTheMusicTone) {
  sysv::tone_hz.set(300);
  sndv::beep_pending.set(1);
  kit_call(0x0E0C, 0x0090, {800});
  EXPECT_EQ(g_io.pit_reload[2].load(), 1491);
  EXPECT_EQ(sysv::tone_hz.get(), 300);
}

// The music silenced the speaker with speaker off, which leaves tone_hz; the
// end of a beep on the speaker device starts that tone again.
TEST_F(TimerTest, BeepEndRestartsTheToneAfterSpeakerOff) {
  install();
  sndv::music_device.set(sndv::kDeviceSpeaker);
  kit_call(0x0E0C, 0x0090, {800});
  kit_call(0x0E0C, 0x014B);
  sndv::beep_pending.set(1);
  kit_call(0x0E0C, 0x0090, {400});
  // Four ticks reach the frame boundary for period 4, where the beep ends and the 800 Hz tone,
  // divisor 1491, sounds again.
  for (int t = 0; t < 4; ++t) tick();
  EXPECT_EQ(g_io.pit_reload[2].load(), 1491);
  EXPECT_EQ(g_io.port61.load(), 0x4F);
}

// Each poll of the delay's wait delivers one timer tick; the key goes down
// at the poll the case names (0: never), before that poll's tick.
class DelayTest : public TimerTest {};

// One delay call: the argument, whether a key is down before it, the poll at which a key goes
// down, the expected ax and the tick count afterwards.
struct DelayCase {
  int16_t n;
  bool key_down;
  int key_at;
  uint16_t result;
  uint32_t ticks;
};

TEST_F(DelayTest, DelayCases) {
  // A delay that runs clears the tick count and waits n / 18 ticks: 2000 / 18 = 111 and 18 gives
  // 1, while 17 or a negative n gives none and returns at once with the count left at 99; ax is 1
  // only when a key ended it.
  const DelayCase cases[] = {
      {17, true, 0, 0, 99},    // too short: at once, the count untouched
      {18, false, 0, 0, 1},    // one tick
      {18, true, 0, 1, 0},     // a key already down wins before the first tick
      {2000, false, 0, 0, 111},
      {2000, false, 5, 1, 5},  // a key during the wait
      {18, false, 1, 0, 1},    // the last tick and a key together: the count is tested first
      {-100, false, 0, 0, 99},
  };
  for (const DelayCase &k : cases) {
    SCOPED_TRACE(k.n);
    kit_reset();
    SetUp();
    install();
    sysv::tick_count.set(99);
    sysv::input_bits.set(k.key_down ? sysv::kInputKeyDown : 0);
    // A countdown of 1 makes the next poll call the hook, and the hook sets it again so every poll
    // does.
    rt_poll_countdown = 1;
    int polls = 0;
    kit_set_poll(
        [&polls, k](CpuState *c, uint32_t) {
          rt_poll_countdown = 1;
          if (++polls == k.key_at) sysv::input_bits.set(sysv::kInputKeyDown);
          hkit::deliver_irq(c, 0);
        },
        1000);
    kit_call(0x0E0C, 0x0261, {static_cast<uint16_t>(k.n)});
    EXPECT_EQ(g_cpu.ax, k.result);
    EXPECT_EQ(sysv::tick_count.get(), k.ticks);
  }
}

TEST_F(DelayTest, WithoutTicksOnlyAKeyEndsIt) {
  install();
  int polls = 0;
  kit_set_poll(
      [&polls](CpuState *, uint32_t) {
        rt_poll_countdown = 1;
        if (++polls == 50) sysv::input_bits.set(sysv::kInputKeyDown);
      },
      100);
  rt_poll_countdown = 1;
  // No tick ever arrives, so only the key at the 50th poll ends the wait, with ax 1.
  kit_call(0x0E0C, 0x0261, {1000});
  EXPECT_EQ(g_cpu.ax, 1);
  EXPECT_EQ(polls, 50);
}

TEST_F(TimerTest, FrameWaitSpinsUntilTheReleaseThenClaimsTheFrame) {
  install();
  sysv::frame_wait.set(1);
  int ticks = 0;
  kit_set_poll(
      [&ticks](CpuState *c, uint32_t) {
        rt_poll_countdown = 1;
        ++ticks;
        hkit::deliver_irq(c, 0);
      },
      100);
  rt_poll_countdown = 1;
  // With period 4 the first call returns after 4 ticks with frame_wait back at 1, claimed for the
  // next frame, so the second call also takes 4.
  timer_frame_wait(&g_cpu, image_addr(0x0000, 0x1604));
  EXPECT_EQ(ticks, 4);
  EXPECT_EQ(sysv::frame_wait.get(), 1);
  timer_frame_wait(&g_cpu, image_addr(0x0000, 0x1604));
  EXPECT_EQ(ticks, 8);
}

}  // namespace

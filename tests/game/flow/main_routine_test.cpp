/*
 * Runs the main routine at 0x0000:0x0175. It checks how the command tail sets the music device,
 * voice_off and frame_period before start-up, and how the dispatcher calls one screen routine per
 * screen_state. The sound hardware set-up, start-up and the five screen routines are intercepted.
 * run builds argv in guest memory and stops the endless dispatcher by throwing StopDispatcher from
 * the title screen, index 2.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/flow.h"
#include "game/flow/flow_vars.h"
#include "game/sound/sound_vars.h"
#include "tests/support/testkit.h"

namespace {

// Thrown from a fake to break out of the dispatcher loop; kit_call passes it on to the test.
struct StopDispatcher {};

class MainRoutineTest : public testing::Test {
 protected:
  // Defaults each case starts from: screen_state 2, frame period 4 and voice off. The table shows
  // which tails change them.
  void SetUp() override {
    kit_reset();
    far_register(0x0000, 0x0175, f_0000_0175, "f_0000_0175");
    mpu = &kit_intercept(0x1129, 0x0000, 0);
    fm = &kit_intercept(0x1265, 0x000E, 1);
    startup = &kit_intercept(0x04A4, 0x000E, 0);
    // screen[i] is the routine called for screen_state i, as the dispatcher test's order shows.
    const uint16_t screens[] = {0x1604, 0x0367, 0x0B00, 0x0E9D, 0x119F};
    for (uint16_t off : screens) screen.push_back(&kit_intercept(0x0000, off, 0));
    flowv::screen_state.set(2);
    flowv::frame_period.set(4);
    sndv::voice_off.set(1);
  }

  // Builds argv in guest memory and runs the main routine until the title
  // screen has been entered once.
  void run(const std::vector<std::string> &args) {
    // argv is an array of 4-byte far pointers (offset, then segment) at seg:0. The zero-terminated
    // strings are packed from 0x100, and argv[0] is the program path.
    const uint16_t seg = 0x3000;
    uint16_t text = 0x100;
    std::vector<std::string> all{"C:\\KEZ\\KEZ.EXE"};
    all.insert(all.end(), args.begin(), args.end());
    for (size_t i = 0; i < all.size(); ++i) {
      kit_poke_str(seg, text, all[i]);
      wr16(seg, uint16_t(4 * i), text);
      wr16(seg, uint16_t(4 * i + 2), seg);
      text = uint16_t(text + all[i].size() + 1);
    }
    screen[2]->action = [](CpuState *) { throw StopDispatcher{}; };
    // Arguments: argc, argv as a far pointer to seg:0, then two zero words.
    EXPECT_THROW(kit_call(0x0000, 0x0175, {uint16_t(all.size()), 0x0000, seg, 0, 0}), StopDispatcher);
  }

  KitFake *mpu, *fm, *startup;
  std::vector<KitFake *> screen;
};

struct TailCase {
  std::vector<std::string> args;
  uint8_t device;
  bool mpu_reset, fm_init;
  uint8_t voice_off;
  uint16_t frame_period;
};

TEST_F(MainRoutineTest, CommandTailTable) {
  // The first letter of the first word picks the device, in either case: a → 2 with FM set-up at
  // 0x388, i → 1, m → 3 and s → 4 with MPU reset, and other letters → 0. An empty tail gives 4
  // with MPU reset and keeps voice off. A second word starting with v clears voice_off. A third
  // word sets the frame period, but the tail a v 3 9 leaves it at 4.
  const TailCase cases[] = {
      {{"a", "v"}, 2, false, true, 0, 4},     {{"i", "v"}, 1, false, false, 0, 4},
      {{"m", "v"}, 3, true, false, 0, 4},     {{"s", "v"}, 4, true, false, 0, 4},
      {{"S", "V"}, 4, true, false, 0, 4},     {{}, 4, true, false, 1, 4},
      {{"x", "v"}, 0, false, false, 0, 4},    {{"a", "x"}, 2, false, true, 1, 4},
      {{"a", "v", "3"}, 2, false, true, 0, 3}, {{"a", "v", "0"}, 2, false, true, 0, 0},
      {{"a", "v", "3", "9"}, 2, false, true, 0, 4}, {{"adlib", "voice"}, 2, false, true, 0, 4},
  };
  for (const TailCase &tc : cases) {
    SetUp();
    std::string label;
    for (const auto &a : tc.args) label += a + " ";
    SCOPED_TRACE("tail: " + label);
    // Start-up already finds what the tail chose.
    struct Seen {
      int device = -1, voice_off = -1, frame_period = -1;
      size_t mpu = 9, fm = 9;
    } seen;
    startup->action = [&](CpuState *) {
      seen = Seen{sndv::music_device.get(), sndv::voice_off.get(), flowv::frame_period.get(), mpu->calls.size(),
                  fm->calls.size()};
    };
    run(tc.args);
    EXPECT_EQ(seen.device, tc.device);
    EXPECT_EQ(seen.voice_off, tc.voice_off);
    EXPECT_EQ(seen.frame_period, tc.frame_period);
    EXPECT_EQ(seen.mpu, tc.mpu_reset ? 1u : 0u);
    EXPECT_EQ(seen.fm, tc.fm_init ? 1u : 0u);
    EXPECT_EQ(sndv::music_device.get(), tc.device);
    EXPECT_EQ(mpu->calls.size(), tc.mpu_reset ? 1u : 0u);
    ASSERT_EQ(fm->calls.size(), tc.fm_init ? 1u : 0u);
    if (tc.fm_init) {
      EXPECT_EQ(fm->calls[0].args[0], 0x388);
    }
    EXPECT_EQ(sndv::voice_off.get(), tc.voice_off);
    EXPECT_EQ(flowv::frame_period.get(), tc.frame_period);
    EXPECT_EQ(startup->calls.size(), 1u);
  }
}

TEST_F(MainRoutineTest, DispatcherRunsTheTitleFirstThenFollowsTheState) {
  std::vector<int> order;
  for (int s = 0; s < 5; ++s) {
    screen[s]->action = [s, &order](CpuState *) {
      order.push_back(s);
      // next[s] is the state that screen s leaves behind: 2 → 3 → 1 → 3 and so on. The sixth call
      // throws to stop the loop.
      static const uint8_t next[] = {4, 3, 3, 1, 2};
      if (order.size() == 6) throw StopDispatcher{};
      flowv::screen_state.set(next[s]);
    };
  }
  kit_poke_str(0x3000, 0x100, "x");
  wr16(0x3000, 0, 0x100);
  wr16(0x3000, 2, 0x3000);
  EXPECT_THROW(kit_call(0x0000, 0x0175, {1, 0x0000, 0x3000, 0, 0}), StopDispatcher);
  EXPECT_EQ(order, (std::vector<int>{2, 3, 1, 3, 1, 3}));
}

TEST_F(MainRoutineTest, UnknownScreenStateIsASwitchFault) {
  // State 5 has no screen routine, so the dispatcher's switch faults with a KitTrap.
  screen[2]->action = [](CpuState *) { flowv::screen_state.set(5); };
  int kind = 0;
  try {
    kit_call(0x0000, 0x0175, {1, 0x0000, 0x3000, 0, 0});
  } catch (const KitTrap &t) {
    kind = t.kind;
  }
  EXPECT_EQ(kind, kFaultSwitch);
}

}  // namespace

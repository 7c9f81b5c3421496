// The sound-effect routine itself, per device and effect, without the
// far-call hook that takes some effects over in a run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/image_tables.h"
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "tests/support/testkit.h"

namespace {

using Strings = std::vector<std::string>;

// Fixture for the effect routine at 030C:1511. SetUp copies the sound image rows into guest memory
// and intercepts the MPU output, note-off and note-on routines so each call is logged as its name
// followed by its 16-bit far arguments.
class SoundEffectsTest : public testing::Test {
 protected:
  void SetUp() override {
    kit_reset();
    recomp_register_all();
    for (size_t i = 0; i < kSoundImageRows.count; ++i) {
      const ImageRow &row = kSoundImageRows.rows[i];
      kit_poke(guest_seg(row.seg), row.off, row.bytes);
    }
    record(0x1129, 0x00CF, "mpu", 1);
    record(0x1265, 0x04DF, "off", 1);
    record(0x1265, 0x0400, "on", 2);
    // The beep's flag as the tone routine finds it tells the order.
    KitFake &tone = kit_intercept(0x0E0C, 0x0090, 1);
    // Logging beep_pending at the moment of the call shows whether the routine sets the flag
    // before or after it calls the tone routine.
    tone.action = [this](CpuState *c) {
      log.push_back("tone " + std::to_string(farg16(c, 0)) + " beep " + std::to_string(sndv::beep_pending.get()));
    };
  }
  void record(uint16_t seg, uint16_t off, const char *name, int nargs) {
    KitFake &f = kit_intercept(seg, off, nargs);
    f.action = [this, name, nargs](CpuState *c) {
      std::string s = name;
      for (int i = 0; i < nargs; ++i) s += " " + std::to_string(farg16(c, i));
      log.push_back(s);
    };
  }

  Strings log;
};

// With device 2, effect 2 logs "beep 0" and still ends with the flag at 1, so the flag is set
// after the tone. With device 1, effect 1 logs "beep 1", so the flag is set first. Device 7
// matches devices 0 and 1 for effect 2, and effect 3 on device 2 does nothing.
TEST_F(SoundEffectsTest, EachEffectOnEachDevice) {
  struct Case {
    uint8_t device;
    uint16_t effect;
    Strings log;
    uint8_t beep;
  };
  const Case cases[] = {
      {2, 0, {}, 0},
      {2, 1, {"off 9", "on 9 60"}, 0},
      {2, 2, {"tone 800 beep 0"}, 1},
      {3, 0, {"mpu 185", "mpu 123", "mpu 0", "mpu 153", "mpu 98", "mpu 127"}, 0},
      {3, 1, {"mpu 185", "mpu 123", "mpu 0", "mpu 153", "mpu 99", "mpu 127"}, 0},
      {3, 2, {"tone 800 beep 0"}, 1},
      {4, 0, {}, 0},
      {4, 1, {"mpu 200", "mpu 127", "mpu 152", "mpu 36", "mpu 120"}, 0},
      {4, 2, {"mpu 200", "mpu 10", "mpu 152", "mpu 72", "mpu 80"}, 0},
      {1, 0, {}, 0},
      {1, 1, {"tone 400 beep 1"}, 1},
      {1, 2, {"tone 800 beep 1"}, 1},
      {0, 0, {}, 0},
      {0, 1, {"tone 400 beep 1"}, 1},
      {0, 2, {"tone 800 beep 1"}, 1},
      {7, 2, {"tone 800 beep 1"}, 1},
      {2, 3, {}, 0},
  };
  for (const Case &k : cases) {
    sndv::music_device.set(k.device);
    // The flag is cleared before each case, so a 1 afterwards can only come from this call.
    sndv::beep_pending.set(0);
    log.clear();
    kit_call(0x030C, 0x1511, {k.effect});
    EXPECT_EQ(log, k.log) << "device " << int(k.device) << " effect " << k.effect;
    EXPECT_EQ(sndv::beep_pending.get(), k.beep) << "device " << int(k.device) << " effect " << k.effect;
  }
}

// The flag is preset to 1. Effect 0 on this device logs no call, and the flag stays at 1: an
// effect that plays nothing does not clear it.
TEST_F(SoundEffectsTest, AnEffectThatDoesNothingLeavesAPendingBeepAlone) {
  sndv::music_device.set(sndv::kDeviceSc55);
  sndv::beep_pending.set(1);
  kit_call(0x030C, 0x1511, {0});
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(sndv::beep_pending.get(), 1);
}

}  // namespace

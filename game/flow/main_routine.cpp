// The game's main routine: the command tail chooses the music device, the
// voices and the frame period; then start-up, then the screen dispatcher
// for the rest of the run.
#include "game/flow/flow.h"
#include "game/flow/flow_vars.h"
#include "game/guest.h"
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "game/system/system.h"

namespace {

constexpr uint16_t kOplPort = 0x388;

struct ScreenRoutine {
  uint16_t off;  // in image segment 0000
  GuestFn fn;
};

constexpr ScreenRoutine kScreens[] = {
    {0x1604, f_0000_1604}, {0x0367, f_0000_0367}, {0x0B00, f_0000_0B00}, {0x0E9D, f_0000_0E9D}, {0x119F, f_0000_119F},
};

// First character of argument i, upper-cased as the run-time library's
// character classes do it (only a to z change).
uint8_t arg_initial(FarPtr argv, int i) {
  FarPtr arg = rd_far(argv.seg, static_cast<uint16_t>(argv.off + 4 * i));
  uint8_t ch = rd8(arg.seg, arg.off);
  return (ch >= 'a' && ch <= 'z') ? static_cast<uint8_t>(ch - 32) : ch;
}

void reset_mpu(CpuState *c) { game_call(c, f_1129_0000, 0x1129, 0x0000); }

void choose_music_device(CpuState *c, int argc, FarPtr argv) {
  if (argc == 1) {
    reset_mpu(c);
    sndv::music_device.set(sndv::kDeviceSc55);
    return;
  }
  switch (arg_initial(argv, 1)) {
    case 'A':
      sndv::music_device.set(sndv::kDeviceAdlib);
      game_call(c, f_1265_000E, 0x1265, 0x000E, {kOplPort});
      break;
    case 'I':
      sndv::music_device.set(sndv::kDeviceSpeaker);
      break;
    case 'M':
      sndv::music_device.set(sndv::kDeviceMt32);
      reset_mpu(c);
      break;
    case 'S':
      sndv::music_device.set(sndv::kDeviceSc55);
      reset_mpu(c);
      break;
    default:
      break;
  }
}

}  // namespace

int f_0000_0175(CpuState *c) {
  int argc = static_cast<int16_t>(farg16(c, 0));
  FarPtr argv{farg16(c, 1), farg16(c, 2)};
  choose_music_device(c, argc, argv);
  if (argc >= 3 && arg_initial(argv, 2) == 'V') sndv::voice_off.set(0);
  if (argc == 4) {
    FarPtr arg = rd_far(argv.seg, static_cast<uint16_t>(argv.off + 12));
    flowv::frame_period.set(static_cast<uint16_t>(rd8(arg.seg, arg.off) - 0x30));
  }
  game_call(c, f_04A4_000E, 0x04A4, 0x000E);
  for (;;) {
    uint8_t state = flowv::screen_state.get();
    rt_poll_tick(c, image_addr(0x0000, 0x0175));
    if (state >= sizeof kScreens / sizeof kScreens[0]) rt_fault(c, kFaultSwitch, image_addr(0x0000, 0x0175), "switch");
    game_call(c, kScreens[state].fn, 0x0000, kScreens[state].off);
  }
}

// The three sound effects (0 shot, 1 hit, 2 pick-up) on the music device:
// a cymbal stroke of the FM rhythm voices, rhythm notes on the MT-32, a
// program and a note on the SC-55, and short speaker beeps that the game's
// timer handler ends at the next frame.
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "game/system/system.h"

namespace {

constexpr uint16_t kShot = 0, kHit = 1, kPickUp = 2;
constexpr uint16_t kPickUpHz = 800, kHitHz = 400;
// FM voice 9 is the top cymbal in rhythm mode.
constexpr uint16_t kCymbalVoice = 9, kCymbalNote = 60;
// The MT-32's rhythm part is MIDI channel 10; the SC-55's effects use 9.
constexpr uint8_t kMt32Control = 0xB9, kAllNotesOff = 0x7B, kMt32NoteOn = 0x99, kMt32Velocity = 0x7F;
constexpr uint8_t kSc55Program = 0xC8, kSc55NoteOn = 0x98;

void tone(CpuState *c, uint16_t hz) { game_call(c, f_0E0C_0090, 0x0E0C, 0x0090, {hz}); }

void fm_effect(CpuState *c, uint16_t effect) {
  if (effect == kHit) {
    fm_note_off(c, kCymbalVoice);
    fm_note_on(c, kCymbalVoice, kCymbalNote);
  } else if (effect == kPickUp) {
    tone(c, kPickUpHz);
    sndv::beep_pending.set(1);
  }
}

void mt32_effect(CpuState *c, uint16_t effect) {
  if (effect == kPickUp) {
    tone(c, kPickUpHz);
    sndv::beep_pending.set(1);
    return;
  }
  for (uint8_t b : {kMt32Control, kAllNotesOff, uint8_t{0}, kMt32NoteOn,
                    static_cast<uint8_t>(sndv::mt32_effect_notes[effect].get()), kMt32Velocity})
    mpu_write(c, b);
}

void sc55_effect(CpuState *c, uint16_t effect) {
  if (effect == kShot) return;
  int i = effect - kHit;
  for (uint8_t b : {kSc55Program, sndv::sc55_effect_program[i].get(), kSc55NoteOn, sndv::sc55_effect_note[i].get(),
                    sndv::sc55_effect_velocity[i].get()})
    mpu_write(c, b);
}

// The beep is raised before the tone, so the song's own tone is not
// forgotten and comes back when the beep ends.
void speaker_effect(CpuState *c, uint16_t effect) {
  if (effect == kShot) return;
  sndv::beep_pending.set(1);
  tone(c, effect == kHit ? kHitHz : kPickUpHz);
}

}  // namespace

int f_030C_1511(CpuState *c) {
  uint16_t effect = farg16(c, 0);
  // No caller asks for another effect; the tables hold these three.
  if (effect <= kPickUp) {
    switch (sndv::music_device.get()) {
      case sndv::kDeviceAdlib:
        fm_effect(c, effect);
        break;
      case sndv::kDeviceMt32:
        mt32_effect(c, effect);
        break;
      case sndv::kDeviceSc55:
        sc55_effect(c, effect);
        break;
      default:
        speaker_effect(c, effect);
        break;
    }
  }
  guest_retf(c);
  return 0;
}

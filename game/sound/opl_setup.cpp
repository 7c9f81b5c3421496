// The OPL driver's top layer: set-up with the chip's detection, the reset
// of chip and driver to the defaults, wave select, and the switch between
// nine melodic voices and six melodic voices plus five drums.
#include "game/sound/opl_calls.h"
#include "game/sound/sound_vars.h"

namespace {

using namespace sndv;

constexpr uint16_t kFirstClearedReg = 0x01, kLastClearedReg = 0xF5;
// 06h, not 60h: on a real card this leaves the timers running; the next
// detection resets their flags first.
constexpr uint16_t kResetTimerControl = 0x06;
constexpr uint8_t kFullVolume = 127;
constexpr uint16_t kDefaultBendRange = 1;
constexpr uint16_t kWaveSelectOn = 0x20;
constexpr uint16_t kMelodicCount = 9, kRhythmCount = 11;
// Rhythm mode tunes the tom-tom's channel and, a fifth above, the snare
// drum's.
constexpr uint16_t kTomTom = 8, kSnareDrum = 7;
constexpr uint8_t kTomTomNote = 24, kSnareDrumNote = 31;

uint32_t at(uint16_t off) { return image_addr(opl::kDriverSeg, off); }

void centre_and_retune(CpuState *c, uint16_t voice, uint8_t note) {
  fm_voice_note[voice].set(note);
  fm_voice_bend[voice].set(opl::kBendCentre);
  opl::call(c, f_1265_0C1B, 0x0C1B, {voice});
}

}  // namespace

int f_1265_000E(CpuState *c) {
  fm_port.set(farg16(c, 0));
  uint16_t found = opl::call(c, f_1265_0C5A, 0x0C5A);
  opl::call(c, f_1265_0038, 0x0038);
  c->ax = found;
  return guest_retf(c);
}

int f_1265_0038(CpuState *c) {
  for (uint16_t reg = kFirstClearedReg; reg <= kLastClearedReg; ++reg) {
    opl::write(c, reg, 0);
    rt_poll_tick(c, at(0x0038));
  }
  opl::write(c, opl::kRegTimerControl, kResetTimerControl);
  for (uint16_t v = 0; v < kFmMelodicVoices; ++v) {
    fm_voice_bend[v].set(opl::kBendCentre);
    fm_voice_keyon[v].set(0);
    fm_voice_note[v].set(0);
    rt_poll_tick(c, at(0x0038));
  }
  for (uint16_t v = 0; v < kFmVoices; ++v) {
    fm_voice_volume[v].set(kFullVolume);
    rt_poll_tick(c, at(0x0038));
  }
  opl::call(c, f_1265_00EE, 0x00EE, {0});
  opl::call(c, f_1265_01F7, 0x01F7, {0, 0, 0});
  opl::call(c, f_1265_01C7, 0x01C7, {kDefaultBendRange});
  opl::call(c, f_1265_016B, 0x016B, {1});
  return guest_retf(c);
}

int f_1265_016B(CpuState *c) {
  fm_wave_enable.set(farg16(c, 0) != 0 ? kWaveSelectOn : 0);
  for (uint16_t slot = 0; slot < kFmSlots; ++slot) {
    opl::write(c, static_cast<uint16_t>(opl::kRegWaveform + fm_slot_offset[slot].get()), 0);
    rt_poll_tick(c, at(0x016B));
  }
  opl::write(c, opl::kRegWaveEnable, fm_wave_enable.get());
  return guest_retf(c);
}

int f_1265_00EE(CpuState *c) {
  uint16_t mode = farg16(c, 0);
  if (mode != 0) {
    centre_and_retune(c, kTomTom, kTomTomNote);
    centre_and_retune(c, kSnareDrum, kSnareDrumNote);
  }
  fm_rhythm_mode.set(lo8(mode));
  fm_voice_count.set(mode != 0 ? kRhythmCount : kMelodicCount);
  fm_drum_bits.set(0);
  opl::call(c, f_1265_0568, 0x0568);
  opl::call(c, f_1265_0B5E, 0x0B5E);
  return guest_retf(c);
}

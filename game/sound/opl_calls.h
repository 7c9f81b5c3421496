// The OPL driver's calls of its own routines, shared by its files.
#pragma once
#include <initializer_list>

#include "game/guest.h"
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"

namespace opl {

constexpr uint16_t kWriteSeg = 0x1255;
constexpr uint16_t kPitchSeg = 0x1258;
constexpr uint16_t kDriverSeg = 0x1265;

// Register numbers of the chip; operator registers add the slot's offset,
// channel registers the channel.
constexpr uint16_t kRegWaveEnable = 0x01;
constexpr uint16_t kRegTimer1 = 0x02;
constexpr uint16_t kRegTimerControl = 0x04;
constexpr uint16_t kRegNoteSelect = 0x08;
constexpr uint16_t kRegModulation = 0x20;
constexpr uint16_t kRegLevel = 0x40;
constexpr uint16_t kRegAttackDecay = 0x60;
constexpr uint16_t kRegSustainRelease = 0x80;
constexpr uint16_t kRegFnumLow = 0xA0;
constexpr uint16_t kRegKeyBlock = 0xB0;
constexpr uint16_t kRegRhythm = 0xBD;
constexpr uint16_t kRegConnection = 0xC0;
constexpr uint16_t kRegWaveform = 0xE0;

constexpr uint8_t kKeyOn = 0x20;
constexpr uint16_t kBendCentre = 0x2000;

inline void write(CpuState *c, uint16_t reg, uint16_t value) {
  game_call(c, f_1255_0002, kWriteSeg, 0x0002, {reg, value});
}

// A far call of a routine of the driver's main segment.
inline uint16_t call(CpuState *c, GuestFn fn, uint16_t off, std::initializer_list<uint16_t> args = {}) {
  game_call(c, fn, kDriverSeg, off, args);
  return c->ax;
}

inline bool rhythm_on() { return sndv::fm_rhythm_mode.get() != 0; }

// A voice's operator slots in the current mode; b is kFmNoSlot for the
// one-operator drums.
struct SlotPair {
  uint8_t a, b;
};

inline SlotPair voice_slots(uint16_t voice) {
  GuestLoc pair = (rhythm_on() ? sndv::fm_voice_slots_rhythm : sndv::fm_voice_slots).row(voice);
  return SlotPair{rd8(pair.seg(), pair.off), rd8(pair.seg(), static_cast<uint16_t>(pair.off + 1))};
}

}  // namespace opl

// The OPL driver's voice routines that the song player and the sound
// effects call: note on, note off, volume and bend. In rhythm mode voices
// 6-10 are drums keyed through register BDh; the bass drum and the tom-tom
// also take a pitch. None of them loops, so no interrupt can come between
// their register writes.
#include "game/sound/opl_calls.h"
#include "game/sound/sound_vars.h"

namespace {

using namespace sndv;

constexpr uint16_t kNoteBase = 12;  // the driver's note 0 is MIDI note 12
constexpr uint16_t kLastMelodicVoice = 8;
constexpr uint16_t kLastRhythmMelodicVoice = 5;
constexpr uint16_t kBassDrum = 6, kSnareDrum = 7, kTomTom = 8, kHiHat = 10;
constexpr uint16_t kFirstDrum = kBassDrum, kLastDrum = kHiHat;
// The snare drum and hi-hat channel sounds a fifth above the tom-tom.
constexpr uint8_t kSnareAboveTomTom = 7;
constexpr uint16_t kMaxVolume = 127;
constexpr uint16_t kMaxBend = 0x3FFF;
constexpr uint8_t kKeyOnClear = 0xDF;

bool is_melodic(uint16_t voice) {
  return (!opl::rhythm_on() && voice <= kLastMelodicVoice) || voice <= kLastRhythmMelodicVoice;
}

void retune(CpuState *c, uint16_t voice) { opl::call(c, f_1265_0C1B, 0x0C1B, {voice}); }

void level(CpuState *c, uint8_t slot) { opl::call(c, f_1265_0852, 0x0852, {slot}); }

void rhythm_register(CpuState *c) { opl::call(c, f_1265_0B5E, 0x0B5E); }

uint8_t drum_bit(uint16_t voice) { return fm_drum_bit[voice - kFirstDrum].get(); }

}  // namespace

int f_1265_0400(CpuState *c) {
  uint16_t voice = farg16(c, 0);
  int16_t note = static_cast<int16_t>(farg16(c, 1) - kNoteBase);
  if (note < 0) note = 0;
  uint8_t stored = lo8(static_cast<uint16_t>(note));
  if (is_melodic(voice)) {
    fm_voice_note[voice].set(stored);
    fm_voice_keyon[voice].set(opl::kKeyOn);
    retune(c, voice);
  } else if (opl::rhythm_on() && voice <= kLastDrum) {
    if (voice == kBassDrum) {
      fm_voice_note[kBassDrum].set(stored);
      retune(c, kBassDrum);
    } else if (voice == kTomTom && fm_voice_note[kTomTom].get() != stored) {
      fm_voice_note[kTomTom].set(stored);
      fm_voice_note[kSnareDrum].set(static_cast<uint8_t>(stored + kSnareAboveTomTom));
      retune(c, kTomTom);
      retune(c, kSnareDrum);
    }
    // A drum still keyed is not struck again: its bit stays set.
    fm_drum_bits.set(fm_drum_bits.get() | drum_bit(voice));
    rhythm_register(c);
  }
  return guest_retf(c);
}

int f_1265_04DF(CpuState *c) {
  uint16_t voice = farg16(c, 0);
  if (is_melodic(voice)) {
    fm_voice_keyon[voice].set(0);
    fm_voice_b0[voice].set(fm_voice_b0[voice].get() & kKeyOnClear);
    opl::write(c, static_cast<uint16_t>(opl::kRegKeyBlock + voice), fm_voice_b0[voice].get());
  } else if (opl::rhythm_on() && voice <= kLastDrum) {
    fm_drum_bits.set(fm_drum_bits.get() & static_cast<uint8_t>(~drum_bit(voice)));
    rhythm_register(c);
  }
  return guest_retf(c);
}

int f_1265_02FF(CpuState *c) {
  uint16_t voice = farg16(c, 0);
  uint16_t volume = farg16(c, 1);
  // Refused until set-up, while the voice count is still 0.
  if (voice >= fm_voice_count.get()) return guest_retf(c);
  if (volume > kMaxVolume) volume = kMaxVolume;
  fm_voice_volume[voice].set(lo8(volume));
  opl::SlotPair slots = opl::voice_slots(voice);
  level(c, slots.a);
  if (slots.b != kFmNoSlot) level(c, slots.b);
  return guest_retf(c);
}

int f_1265_03A3(CpuState *c) {
  uint16_t voice = farg16(c, 0);
  uint16_t bend = farg16(c, 1);
  if ((!opl::rhythm_on() && voice <= kLastMelodicVoice) || voice <= kBassDrum) {
    if (bend > kMaxBend) bend = kMaxBend;
    fm_voice_bend[voice].set(bend);
    // Without set-up (the speaker and MIDI devices) the bend is only kept
    // for the speaker's note routine.
    if (fm_port.get() != 0) retune(c, voice);
  }
  return guest_retf(c);
}

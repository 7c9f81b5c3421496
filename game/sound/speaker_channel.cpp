// Songs on the PC speaker: one square wave for all channels. Every note on
// of channels 0-10 retunes it, every note off silences it; pitch bends are
// kept per channel and bend the channel's next note.
#include "game/crt_calls.h"
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "game/sound/track_cursor.h"
#include "game/system/system.h"

namespace {

constexpr uint8_t kNoteOff = 0, kNoteOn = 1, kPitchBend = 6;
constexpr uint8_t kSpeakerChannels = 11;
constexpr uint16_t kNoBend = 0x2000, kMaxBend = 0x3FFF;
// A full bend moves the pitch by the bend range; 2000h is 13 bits.
constexpr uint8_t kBendBits = 13;
constexpr uint16_t kLowestNote = 12;
// The table's notes 60-71 lie in octave 4.
constexpr int kTableOctave = 4;

int semitone(int note) { return ((note % sndv::kFmSemitones) + sndv::kFmSemitones) % sndv::kFmSemitones; }

uint16_t note_hz(int note) { return sndv::speaker_note_hz[semitone(note)].get(); }

// The note's frequency moved linearly toward the note `range` semitones
// above or below, in the octave next to it where the semitone wraps.
uint16_t bent_hz(CpuState *c, uint16_t note, uint16_t bend, uint16_t range) {
  int32_t f = note_hz(note);
  if (bend > kNoBend) {
    int32_t t = note_hz(note + range);
    if (t < f) t = crt_lshl(c, t, 1);
    f += crt_lshr(c, crt_lmul(c, t - f, bend - kNoBend), kBendBits);
  } else if (bend < kNoBend) {
    int32_t t = note_hz(note - range);
    if (t > f) t = crt_lshr(c, t, 1);
    f -= crt_lshr(c, crt_lmul(c, f - t, kNoBend - bend), kBendBits);
  }
  return static_cast<uint16_t>(f);
}

uint16_t note_frequency(CpuState *c, uint16_t channel, uint16_t note) {
  if (note < kLowestNote) return 0;
  // Channels 9 and 10 have no bend of their own.
  uint16_t bend = channel < sndv::kFmMelodicVoices ? sndv::fm_voice_bend[channel].get() : kNoBend;
  uint16_t f = bent_hz(c, note, bend, sndv::fm_bend_range.get());
  int octave = note / sndv::kFmSemitones - 1;
  if (octave < kTableOctave) return static_cast<uint16_t>(f >> (kTableOctave - octave));
  int up = octave - kTableOctave;
  return up >= 16 ? 0 : static_cast<uint16_t>(f << up);
}

// Kept by the FM bend routine's rules; no FM voice is touched here.
void keep_bend(uint8_t channel, uint16_t value) {
  int last = sndv::fm_rhythm_mode.get() != 0 ? 6 : 8;
  if (channel > last) return;
  sndv::fm_voice_bend[channel].set(value > kMaxBend ? kMaxBend : value);
}

void speaker_off(CpuState *c) { game_call(c, f_0E0C_014B, 0x0E0C, 0x014B); }

}  // namespace

int f_030C_0835(CpuState *c) {
  uint16_t channel = farg16(c, 0), note = farg16(c, 1), velocity = farg16(c, 2);
  uint16_t f = note_frequency(c, channel, note);
  if (velocity == 0)
    speaker_off(c);
  else
    game_call(c, f_0E0C_0090, 0x0E0C, 0x0090, {f});
  guest_retf(c);
  return 0;
}

int f_030C_0BD9(CpuState *c) {
  uint8_t status = static_cast<uint8_t>(farg16(c, 0));
  uint8_t kind = (status >> 4) & 7, channel = status & 0x0F;
  uint8_t d0 = track_peek(0), d1 = track_peek(1);
  if (channel < kSpeakerChannels) {
    if (kind == kNoteOff)
      speaker_off(c);
    else if (kind == kNoteOn)
      game_call(c, f_030C_0835, kMusicCodeSeg, 0x0835, {channel, d0, d1});
    else if (kind == kPitchBend)
      keep_bend(channel, static_cast<uint16_t>(d1 * 128 + d0));
  }
  track_skip(sndv::channel_msg_bytes(sndv::speaker_msg_data_len, kind));
  guest_retf(c);
  return 0;
}

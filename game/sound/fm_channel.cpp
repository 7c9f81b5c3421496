// Song events on the AdLib: channel messages of MIDI channels 0-10 played on
// the FM voice of the same number, the note-on velocity as the voice's
// volume; and the FM sequencer events inside the songs, which load the
// voices' timbres, switch rhythm mode and set the bend range.
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "game/sound/track_cursor.h"

namespace {

constexpr uint8_t kNoteOff = 0, kNoteOn = 1, kKeyPressure = 2, kChannelPressure = 5, kPitchBend = 6;
constexpr uint8_t kFmChannels = 11;

constexpr uint16_t kLoadTimbre = 1, kRhythmMode = 2, kBendRange = 3;
constexpr uint16_t kTimbreValues = 28;

// Pressure values set the voice's volume while the game lets them.
void pressure(CpuState *c, uint8_t channel, uint8_t value) {
  GuestU16 last = sndv::fm_channel_velocity(channel);
  if (value == last.get()) return;
  if (sndv::fm_pressure_volume.get() != 0) fm_volume(c, channel, value);
  last.set(value);
}

void load_timbre(CpuState *c, FarPtr payload) {
  uint16_t frame = c->sp;
  c->sp = static_cast<uint16_t>(c->sp - 2 * kTimbreValues);
  FarPtr values{c->sp, c->ss};
  for (uint16_t i = 0; i < kTimbreValues; ++i)
    wr16(values.seg, static_cast<uint16_t>(values.off + 2 * i),
         rd8(payload.seg, static_cast<uint16_t>(payload.off + 1 + i)));
  game_call(c, f_1265_022C, 0x1265, 0x022C, {rd8(payload.seg, payload.off), values.off, values.seg});
  c->sp = frame;
}

}  // namespace

int f_030C_0A02(CpuState *c) {
  uint8_t status = static_cast<uint8_t>(farg16(c, 0));
  uint8_t kind = (status >> 4) & 7, channel = status & 0x0F;
  uint8_t d0 = track_peek(0), d1 = track_peek(1);
  bool acted =
      kind == kNoteOff || kind == kNoteOn || kind == kKeyPressure || kind == kChannelPressure || kind == kPitchBend;
  if (channel < kFmChannels && acted) {
    rt_poll_tick(c, image_addr(kMusicCodeSeg, 0x0A02));
    switch (kind) {
      case kNoteOff:
        fm_note_off(c, channel);
        break;
      case kNoteOn:
        game_call(c, f_030C_07C4, kMusicCodeSeg, 0x07C4, {channel, d0, d1});
        break;
      case kKeyPressure:
        pressure(c, channel, d1);
        break;
      case kChannelPressure:
        pressure(c, channel, d0);
        break;
      default:
        game_call(c, f_1265_03A3, 0x1265, 0x03A3, {channel, static_cast<uint16_t>((d1 << 7) | d0)});
        break;
    }
  }
  track_skip(sndv::channel_msg_bytes(sndv::fm_msg_data_len, kind));
  guest_retf(c);
  return 0;
}

int f_030C_07C4(CpuState *c) {
  uint16_t voice = farg16(c, 0), note = farg16(c, 1), velocity = farg16(c, 2);
  GuestU16 last = sndv::fm_channel_velocity(voice);
  if (velocity == 0) {
    fm_note_off(c, voice);
    last.set(0);
  } else {
    if (velocity != last.get()) {
      fm_volume(c, voice, velocity);
      last.set(velocity);
    }
    fm_note_on(c, voice, note);
  }
  guest_retf(c);
  return 0;
}

// The timbre's voice and its values; every other code reads one byte.
uint16_t fm_event_payload_bytes(uint16_t code) { return code == kLoadTimbre ? 1 + kTimbreValues : 1; }

int f_030C_0CBE(CpuState *c) {
  uint16_t code = farg16(c, 0);
  FarPtr payload{farg16(c, 1), farg16(c, 2)};
  uint8_t first = rd8(payload.seg, payload.off);
  if (code == kLoadTimbre)
    load_timbre(c, payload);
  else if (code == kRhythmMode)
    game_call(c, f_1265_00EE, 0x1265, 0x00EE, {first});
  else if (code == kBendRange)
    game_call(c, f_1265_01C7, 0x1265, 0x01C7, {first});
  guest_retf(c);
  return 0;
}

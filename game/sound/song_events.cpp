// The music tick, and the meta and SysEx handlers of the FM and PC-speaker
// devices: end of track, tempo and the FM sequencer events take effect,
// every other meta event and every SysEx event is stepped over.
#include "game/sound/song_meta.h"
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "game/sound/track_cursor.h"

namespace {

constexpr uint8_t kEndOfTrack = 0x2F, kSetTempo = 0x51, kSequencerSpecific = 0x7F;
constexpr uint8_t kFmEventId[] = {0x00, 0x00, 0x3F};
constexpr uint16_t kFmEventCodeAt = 3, kFmEventPayloadAt = 5;

bool is_fm_event() {
  for (uint16_t k = 0; k < sizeof kFmEventId; ++k)
    if (track_peek(k) != kFmEventId[k]) return false;
  return true;
}

}  // namespace

// The length is read as a variable-length number whatever it holds; the
// three tempo bytes follow it, and the event ends where its length says.
void song_meta_tempo(CpuState *c) {
  track_skip(1);
  uint32_t length = track_read_number();
  if (track_has_ended()) return;
  uint32_t tempo = (static_cast<uint32_t>(track_peek(0)) << 16) | (track_peek(1) << 8) | track_peek(2);
  track_skip(length);
  if (track_has_ended()) return;
  game_call(c, f_030C_0552, kMusicCodeSeg, 0x0552,
            {sndv::ticks_per_quarter.get(), static_cast<uint16_t>(tempo), static_cast<uint16_t>(tempo >> 16)});
}

namespace {

void sequencer_specific(CpuState *c) {
  track_skip(1);
  uint32_t length = track_read_number();
  if (track_has_ended()) return;
  FarPtr data = track_read_ptr();
  if (is_fm_event()) {
    uint16_t code = static_cast<uint16_t>(track_peek(kFmEventCodeAt) * 256 + track_peek(kFmEventCodeAt + 1));
    FarPtr payload = far_add(data, kFmEventPayloadAt);
    game_call(c, f_030C_0CBE, kMusicCodeSeg, 0x0CBE, {code, payload.off, payload.seg});
  }
  track_skip(length);
}

void skip_event() {
  track_skip(1);
  uint32_t length = track_read_number();
  if (!track_has_ended()) track_skip(length);
}

}  // namespace

int f_030C_0D5D(CpuState *c) {
  switch (track_peek()) {
    case kEndOfTrack:
      track_end();
      break;
    case kSetTempo:
      song_meta_tempo(c);
      break;
    case kSequencerSpecific:
      sequencer_specific(c);
      break;
    default:
      skip_event();
      break;
  }
  sound_retf(c);
  return 0;
}

int f_030C_0F69(CpuState *c) {
  uint32_t length = track_read_number();
  if (!track_has_ended()) track_skip(length);
  sound_retf(c);
  return 0;
}

int f_030C_0F95(CpuState *c) {
  if (sndv::music_playing.get() == 0)
    c->ax = 1;
  else
    game_call(c, f_030C_0FC8, kMusicCodeSeg, 0x0FC8);
  sound_retf(c);
  return 0;
}

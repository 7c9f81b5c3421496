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
constexpr uint32_t kTempoBytes = 3;

enum FmEventRead { kNotFmEvent, kFmEvent, kFmEventPastSong };

// The identifier is compared a byte at a time, so a different first byte
// is the whole read; past that, each byte the event reads must lie inside
// the song.
FmEventRead read_fm_event(uint16_t *code) {
  for (uint16_t k = 0; k < sizeof kFmEventId; ++k) {
    if (!track_holds(k + 1u)) return kFmEventPastSong;
    if (track_peek(k) != kFmEventId[k]) return kNotFmEvent;
  }
  if (!track_holds(kFmEventPayloadAt)) return kFmEventPastSong;
  *code = static_cast<uint16_t>(track_peek(kFmEventCodeAt) * 256 + track_peek(kFmEventCodeAt + 1));
  return track_holds(kFmEventPayloadAt + uint32_t(fm_event_payload_bytes(*code))) ? kFmEvent : kFmEventPastSong;
}

}  // namespace

void song_meta_tempo(CpuState *c, TempoLength how) {
  track_skip(1);
  uint32_t length = kTempoBytes;
  if (how == kTempoLengthRead)
    length = track_read_number();
  else
    track_skip(1);
  if (track_has_ended()) return;
  if (!track_holds(kTempoBytes)) {
    track_end();
    return;
  }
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
  uint16_t code = 0;
  FmEventRead read = read_fm_event(&code);
  if (read == kFmEventPastSong) {
    track_end();
    return;
  }
  if (read == kFmEvent) {
    FarPtr payload = far_add(track_read_ptr(), kFmEventPayloadAt);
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
      // The length is read whatever it holds; the three tempo bytes follow
      // it, and the event ends where its length says.
      song_meta_tempo(c, kTempoLengthRead);
      break;
    case kSequencerSpecific:
      sequencer_specific(c);
      break;
    default:
      skip_event();
      break;
  }
  guest_retf(c);
  return 0;
}

int f_030C_0F69(CpuState *c) {
  uint32_t length = track_read_number();
  if (!track_has_ended()) track_skip(length);
  guest_retf(c);
  return 0;
}

int f_030C_0F95(CpuState *c) {
  if (sndv::music_playing.get() == 0)
    c->ax = 1;
  else
    game_call(c, f_030C_0FC8, kMusicCodeSeg, 0x0FC8);
  guest_retf(c);
  return 0;
}

// The MIDI-file sequencer: indexes a song's track chunks, merges the tracks
// by time, hands each event to the music device's channel, meta or SysEx
// handler, starts a looping song over at its end and stops the others, and
// turns tempos into the timer divisor that makes one interrupt one tick.
#include "game/calls.h"
#include "game/crt_calls.h"
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "game/sound/track_cursor.h"

namespace {

constexpr uint16_t kDefaultTempoLow = 0xA120, kDefaultTempoHigh = 0x0007;  // 500,000 µs a quarter
constexpr int32_t kMicrosPerMilli = 1000;
// Timer clocks per millisecond, as the DOS code rounded them.
constexpr int32_t kClocksPerMilli = 1194;
// Divisors the tempo routine hands on. Below the floor the interrupts
// would swamp the machine; 0 (a tempo under 1000 µs or a division of 0)
// would stop the game's clock.
constexpr int32_t kSlowestDivisor = 0xFFFF, kFastestDivisor = 0x0100;

constexpr uint8_t kSysex = 0xF0, kSysexEscape = 0xF7, kMeta = 0xFF;
constexpr uint8_t kStatusBit = 0x80;

constexpr uint16_t kHeaderLengthOff = 4, kTrackCountOff = 10, kDivisionOff = 12;
constexpr uint16_t kChunkHeaderBytes = 8;
constexpr uint16_t kSongHeaderBytes = kDivisionOff + 2;

// Set while a looping song's restart dispatches its first tick, so that a
// song which ends again at once is stopped instead of restarted forever.
bool g_restarting = false;

struct RestartScope {
  RestartScope() { g_restarting = true; }
  ~RestartScope() { g_restarting = false; }
};

uint32_t dxax(const CpuState *c) { return (static_cast<uint32_t>(c->dx) << 16) | c->ax; }
void set_dxax(CpuState *c, uint32_t v) {
  c->ax = static_cast<uint16_t>(v);
  c->dx = static_cast<uint16_t>(v >> 16);
}

uint32_t call_be32(CpuState *c, FarPtr p) {
  game_call(c, f_030C_0154, kMusicCodeSeg, 0x0154, {p.off, p.seg});
  return dxax(c);
}

uint16_t call_be16(CpuState *c, FarPtr p) {
  game_call(c, f_030C_010B, kMusicCodeSeg, 0x010B, {p.off, p.seg});
  return c->ax;
}

uint32_t call_read_number(CpuState *c) {
  game_call(c, f_030C_0245, kMusicCodeSeg, 0x0245);
  return dxax(c);
}

void point_at_track(int t) {
  sndv::cur_track_ptr.set(sndv::track_ptr(t).loc.ptr());
  sndv::cur_status_ptr.set(sndv::track_status(t).loc.ptr());
}

uint8_t current_status() {
  FarPtr s = sndv::cur_status_ptr.get();
  return rd8(s.seg, s.off);
}

void set_default_tempo(CpuState *c) {
  game_call(c, f_030C_0552, kMusicCodeSeg, 0x0552,
            {sndv::ticks_per_quarter.get(), kDefaultTempoLow, kDefaultTempoHigh});
}

void call_handler(CpuState *c, FarPtr handler, uint8_t status) {
  push16(c, status);
  rt_call_far_ptr(c, handler.seg, handler.off, c->cs, 0);
  c->sp = static_cast<uint16_t>(c->sp + 2);
}

// One event of the current track: its status byte, or the running status,
// then the handler for that status. A track that ended while its song
// opened has no event to give.
void dispatch_event(CpuState *c) {
  if (track_has_ended()) return;
  if (!track_inside()) {
    track_end();
    return;
  }
  uint8_t b = track_peek();
  if (b >= kStatusBit) {
    FarPtr s = sndv::cur_status_ptr.get();
    wr8(s.seg, s.off, b);
    track_skip(1);
  }
  uint8_t status = current_status();
  FarPtr handler = status == kSysexEscape || status == kSysex ? sndv::sysex_handler.get()
                   : status == kMeta                          ? sndv::meta_handler.get()
                                                              : sndv::channel_handler.get();
  call_handler(c, handler, status);
}

void end_song(CpuState *c) {
  sndv::music_ended.set(1);
  music_stop(c);
}

bool song_loaded(int n) { return n < sndv::kSongCount && !far_is_null(sndv::song_block(n).get()); }

int last_track_count() {
  int16_t n = sndv::track_count.get();
  return n > sndv::kTrackSlots ? sndv::kTrackSlots : n;
}

void advance_current_track(CpuState *c) {
  GuestU32 time = sndv::track_time(sndv::seq_track.get());
  if (track_has_ended()) {
    time.set(sndv::kTrackTimeEnded);
    return;
  }
  uint32_t delta = call_read_number(c);
  time.set(track_has_ended() ? static_cast<uint32_t>(sndv::kTrackTimeEnded) : time.get() + delta);
}

// The earliest live track; ties go to the lower number.
int earliest_track(CpuState *c) {
  int best = 0;
  for (int t = 1; t < last_track_count(); ++t) {
    if (static_cast<int32_t>(sndv::track_time(t).get()) < static_cast<int32_t>(sndv::track_time(best).get()) &&
        sndv::track_status(t).get() != sndv::kTrackEnded)
      best = t;
    rt_poll_tick(c, image_addr(kMusicCodeSeg, 0x05CB));
  }
  return best;
}

// The song starts over inside the same interrupt, as the start routine
// starts it but without touching the countdown; DX:AX = ticks to the next
// event.
void restart_song(CpuState *c) {
  int n = sndv::music_song.get();
  if (g_restarting || !song_loaded(n)) {
    end_song(c);
    set_dxax(c, 0);
    return;
  }
  RestartScope scope;
  FarPtr song = sndv::song_block(n).get();
  game_call(c, f_030C_030C, kMusicCodeSeg, 0x030C, {song.off, song.seg});
  point_at_track(0);
  set_default_tempo(c);
  game_call(c, f_030C_0FC8, kMusicCodeSeg, 0x0FC8);
  c->dx = 0;
}

}  // namespace

int f_030C_010B(CpuState *c) {
  FarPtr p{farg16(c, 0), farg16(c, 1)};
  c->ax = static_cast<uint16_t>(rd8(p.seg, p.off) * 256 + rd8(p.seg, static_cast<uint16_t>(p.off + 1)));
  guest_retf(c);
  return 0;
}

int f_030C_0154(CpuState *c) {
  FarPtr p{farg16(c, 0), farg16(c, 1)};
  uint32_t v = 0;
  for (uint16_t k = 0; k < 4; ++k) v = (v << 8) + rd8(p.seg, static_cast<uint16_t>(p.off + k));
  set_dxax(c, v);
  guest_retf(c);
  return 0;
}

int f_030C_01BE(CpuState *c) {
  int n = static_cast<int16_t>(farg16(c, 0));
  FarPtr chunk{farg16(c, 1), farg16(c, 2)};
  // Chunks beyond the tables' 16 tracks are ignored.
  if (n > sndv::kTrackSlots) n = sndv::kTrackSlots;
  for (int i = 0; i < n; ++i) {
    // A chunk header past the song gives a track that ends at once.
    FarPtr length_at = far_add(chunk, kHeaderLengthOff);
    uint32_t length = song_holds(length_at, 4) ? call_be32(c, length_at) : 0;
    sndv::track_ptr(i).set(far_add(chunk, kChunkHeaderBytes));
    chunk = far_add(chunk, static_cast<uint16_t>(length + kChunkHeaderBytes));
    rt_poll_tick(c, image_addr(kMusicCodeSeg, 0x01BE));
  }
  guest_retf(c);
  return 0;
}

int f_030C_0245(CpuState *c) {
  set_dxax(c, track_read_number());
  guest_retf(c);
  return 0;
}

int f_030C_030C(CpuState *c) {
  FarPtr song{farg16(c, 0), farg16(c, 1)};
  sndv::seq_now.set(0);
  sndv::seq_track.set(0);
  song_extent_set(song);
  // A block too short for the header is a song without tracks.
  if (!song_holds(song, kSongHeaderBytes)) {
    sndv::track_count.set(0);
    return guest_retf(c);
  }
  uint32_t header_length = call_be32(c, far_add(song, kHeaderLengthOff));
  int16_t tracks = static_cast<int16_t>(call_be16(c, far_add(song, kTrackCountOff)));
  sndv::track_count.set(tracks > sndv::kTrackSlots ? static_cast<int16_t>(sndv::kTrackSlots) : tracks);
  sndv::ticks_per_quarter.set(call_be16(c, far_add(song, kDivisionOff)));
  FarPtr first = far_add(song, static_cast<uint16_t>(header_length + kChunkHeaderBytes));
  game_call(c, f_030C_01BE, kMusicCodeSeg, 0x01BE, {static_cast<uint16_t>(sndv::track_count.get()), first.off, first.seg});
  for (int i = 0; i < sndv::track_count.get(); ++i) {
    sndv::cur_track_ptr.set(sndv::track_ptr(i).loc.ptr());
    GuestU8 status = sndv::track_status(i);
    // Cleared first so that a first delta running out of the song shows.
    status.set(0);
    sndv::track_time(i).set(call_read_number(c));
    if (status.get() != sndv::kTrackEnded) status.set(track_peek());
    rt_poll_tick(c, image_addr(kMusicCodeSeg, 0x030C));
  }
  guest_retf(c);
  return 0;
}

int f_030C_040C(CpuState *c) {
  point_at_track(0);
  sndv::music_ended.set(0);
  set_default_tempo(c);
  game_call(c, f_030C_0FC8, kMusicCodeSeg, 0x0FC8);
  game_call(c, f_1337_00C4, sndv::kMusicTimerSeg, 0x00C4, {c->ax});
  // A song that ended within its first tick has already been stopped.
  if (sndv::music_ended.get() == 0) sndv::music_playing.set(1);
  guest_retf(c);
  return 0;
}

int f_030C_0552(CpuState *c) {
  uint16_t division = farg16(c, 0);
  int32_t tempo = static_cast<int32_t>(farg16(c, 1) | (static_cast<uint32_t>(farg16(c, 2)) << 16));
  int32_t divisor = 0;
  if (division != 0) {
    int32_t clocks = crt_lmul(c, crt_long_div(c, tempo, kMicrosPerMilli), kClocksPerMilli);
    divisor = crt_long_div(c, clocks, division);
  }
  if (divisor < kFastestDivisor) divisor = kFastestDivisor;
  if (divisor > kSlowestDivisor) divisor = kSlowestDivisor;
  game_call(c, f_1337_0040, sndv::kMusicTimerSeg, 0x0040, {static_cast<uint16_t>(divisor)});
  guest_retf(c);
  return 0;
}

int f_030C_05CB(CpuState *c) {
  advance_current_track(c);
  int next = earliest_track(c);
  if (sndv::track_status(next).get() == sndv::kTrackEnded) {
    if (sndv::music_loop.get() != 0) {
      restart_song(c);
    } else {
      end_song(c);
      set_dxax(c, 0);
    }
    guest_retf(c);
    return 0;
  }
  uint32_t at = sndv::track_time(next).get();
  uint32_t wait = at - sndv::seq_now.get();
  sndv::seq_now.set(at);
  point_at_track(next);
  sndv::seq_track.set(static_cast<uint16_t>(next));
  set_dxax(c, wait);
  guest_retf(c);
  return 0;
}

int f_030C_0FC8(CpuState *c) {
  uint16_t wait = 0;
  if (sndv::track_count.get() <= 0) {
    // A song without tracks ends at once, looping or not.
    end_song(c);
  } else {
    for (;;) {
      dispatch_event(c);
      game_call(c, f_030C_05CB, kMusicCodeSeg, 0x05CB);
      wait = c->ax;
      if (wait != 0 || sndv::music_ended.get() != 0) break;
      rt_poll_tick(c, image_addr(kMusicCodeSeg, 0x0FC8));
    }
  }
  c->ax = wait != 0 ? wait : 1;
  guest_retf(c);
  return 0;
}

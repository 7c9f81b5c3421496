/*
 * Keeps every read of a song track inside the song's block. `song_extent_set` records the bounds
 * once for each song. Every later read goes through the far pointer that `cur_track_ptr` names:
 * `track_next` and `track_skip` check it against those bounds and call `track_end` rather than
 * step outside. The ended mark is written to the status slot that matches the read slot.
 */
#include "game/sound/track_cursor.h"

#include "game/sound/sound_vars.h"
#include "runtime/heap.h"

namespace {

constexpr uint32_t kSegmentBytes = 0x10000;
constexpr int kLongestNumber = 4;

struct SongExtent {
  // Offsets are kept 32 bits wide so that an end of exactly 64 KB, 10000h, can be held.
  uint32_t begin = 0, end = kSegmentBytes;  // offsets, end exclusive
};
SongExtent g_extent;

FarPtr read_slot() { return sndv::cur_track_ptr.get(); }

// The status slot of the track being read. While a song opens,
// `cur_status_ptr` still names an older track, so the slot follows
// `cur_track_ptr`, with which it agrees at every other time.
FarPtr status_slot() {
  FarPtr slot = read_slot();
  FarPtr first = sndv::track_ptrs.ptr();
  uint16_t delta = static_cast<uint16_t>(slot.off - first.off);
  // Only a slot lying within `track_ptrs` on a 4-byte step counts. For example, an offset 12 bytes
  // past the first slot selects track 3's status byte.
  if (slot.seg == first.seg && delta % 4 == 0 && delta / 4 < sndv::kTrackSlots)
    return sndv::track_status(delta / 4).loc.ptr();
  return sndv::cur_status_ptr.get();
}

void set_read_off(uint16_t off) {
  FarPtr slot = read_slot();
  wr16(slot.seg, slot.off, off);
}

}  // namespace

void song_extent_set(FarPtr song) {
  uint32_t room = kSegmentBytes - song.off;
  // The heap is asked only for a song at offset 0. A zero answer, or a block larger than the rest
  // of the segment, leaves the end at 64 KB.
  uint32_t block = song.off == 0 ? heap_block_bytes(song.seg) : 0;
  g_extent.begin = song.off;
  g_extent.end = song.off + (block != 0 && block < room ? block : room);
}

// The 64-bit sum keeps an offset near 64 KB plus a large n from wrapping past the end.
bool song_holds(FarPtr p, uint32_t n) { return p.off >= g_extent.begin && p.off + uint64_t(n) <= g_extent.end; }

FarPtr track_read_ptr() {
  FarPtr slot = read_slot();
  return rd_far(slot.seg, slot.off);
}

uint8_t track_peek(uint16_t k) {
  FarPtr p = track_read_ptr();
  return rd8(p.seg, static_cast<uint16_t>(p.off + k));
}

bool track_inside() {
  uint16_t off = track_read_ptr().off;
  return off >= g_extent.begin && off < g_extent.end;
}

bool track_holds(uint32_t n) { return song_holds(track_read_ptr(), n); }

bool track_has_ended() {
  FarPtr s = status_slot();
  return rd8(s.seg, s.off) == sndv::kTrackEnded;
}

void track_end() {
  FarPtr s = status_slot();
  wr8(s.seg, s.off, sndv::kTrackEnded);
}

bool track_next(uint8_t *b) {
  if (!track_inside()) {
    track_end();
    return false;
  }
  FarPtr p = track_read_ptr();
  *b = rd8(p.seg, p.off);
  set_read_off(static_cast<uint16_t>(p.off + 1));
  return true;
}

void track_skip(uint32_t n) {
  uint16_t off = track_read_ptr().off;
  // A skip that lands exactly on the end is still allowed; `track_next` then ends the track at its
  // next read.
  if (off + static_cast<uint64_t>(n) > g_extent.end) {
    track_end();
    return;
  }
  set_read_off(static_cast<uint16_t>(off + n));
}

uint32_t track_read_number() {
  uint8_t b;
  if (!track_next(&b)) return 0;
  uint32_t v = b;
  if (b < 0x80) return v;
  v = b & 0x7F;
  // Each byte with its high bit set adds seven bits to the number. For example, 81h 00h gives (1
  // << 7) + 0 = 128. A fourth byte that still has its high bit set ends the track.
  for (int bytes = 1; b >= 0x80; ++bytes) {
    if (bytes == kLongestNumber) {
      track_end();
      return 0;
    }
    if (!track_next(&b)) return 0;
    v = (v << 7) + (b & 0x7F);
  }
  return v;
}

// Song data comes from the user's bank files: every read of an event or of
// the song's header stays inside the song's block. The bytes just past the
// block are made to look like what the read wanted, so a read that strays
// there shows.
#include <gtest/gtest.h>

#include "tests/game/sound/song_kit.h"

namespace {

using skit::Bytes;

constexpr uint8_t kRunning = 0x90, kEnded = 0x2F;
constexpr uint16_t kMetaFm = 0x0D5D, kMetaMidi = 0x11B8;
// A divisor no tempo of these songs gives.
constexpr uint16_t kUntouchedDivisor = 0x4321;

class SongBoundsTest : public skit::SongTest {
 protected:
  // `event` fills song 0's block from the read pointer; `after` lies just
  // past the block.
  void at_track(const Bytes &event, const Bytes &after) {
    put_at_track(event);
    FarPtr song = sndv::song_block(0).get();
    kit_poke(song.seg, static_cast<uint16_t>(event.size()), after);
    sndv::ticks_per_quarter.set(96);
    sndv::mt_divisor.set(kUntouchedDivisor);
  }
  void meta(uint16_t handler) { kit_call(0x030C, handler, {0xFF}); }
  uint8_t status() const { return sndv::track_status(0).get(); }
  uint16_t read_at() const { return sndv::track_ptr(0).get().off; }
};

struct TempoCase {
  const char *what;
  uint16_t handler;
  Bytes event;
};

TEST_F(SongBoundsTest, TempoBytesPastTheSongEndTheTrackInsteadOfSettingATempo) {
  const TempoCase cases[] = {
      {"FM, length 0, no tempo bytes", kMetaFm, {0x51, 0x00}},
      {"FM, length 1, one tempo byte", kMetaFm, {0x51, 0x01, 0x07}},
      {"FM, length 3, two tempo bytes", kMetaFm, {0x51, 0x03, 0x07, 0xA1}},
      {"MIDI, two tempo bytes", kMetaMidi, {0x51, 0x03, 0x07, 0xA1}},
      {"MIDI, no length byte", kMetaMidi, {0x51}},
  };
  for (const TempoCase &k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    at_track(k.event, {0x07, 0xA1, 0x20, 0x07, 0xA1, 0x20});
    meta(k.handler);
    EXPECT_EQ(status(), kEnded);
    EXPECT_EQ(sndv::mt_divisor.get(), kUntouchedDivisor);
  }
}

TEST_F(SongBoundsTest, MidiTempoTakesItsLengthAsThreeWithoutReadingIt) {
  at_track({0x51, 0x04, 0x03, 0xD0, 0x90, 0x99, 0x00}, {});
  meta(kMetaMidi);
  EXPECT_EQ(read_at(), 5);
  EXPECT_EQ(sndv::mt_divisor.get(), 3109);
  EXPECT_EQ(status(), kRunning);
}

struct SequencerEventCase {
  const char *what;
  Bytes event;
  bool heard;
};

// The FM event's identifier 00 00 3F, its code, then its payload: one byte,
// or for a timbre (code 1) the voice and 28 values.
TEST_F(SongBoundsTest, FmSequencerEventsAreTakenOnlyWhenWhollyInsideTheSong) {
  const Bytes timbre_past_song = {0x00, 0x00, 0x3F, 0x00, 0x01, 0x02, 0x0A, 0x0B, 0x0C, 0x0D};
  const SequencerEventCase cases[] = {
      {"no data bytes", {0x7F, 0x00}, false},
      {"identifier cut", {0x7F, 0x02, 0x00, 0x00}, false},
      {"code cut", {0x7F, 0x04, 0x00, 0x00, 0x3F, 0x00}, false},
      {"timbre cut", {0x7F, 0x06, 0x00, 0x00, 0x3F, 0x00, 0x01, 0x02}, false},
      {"bend range ending the song", {0x7F, 0x06, 0x00, 0x00, 0x3F, 0x00, 0x03, 0x05}, true},
  };
  for (const SequencerEventCase &k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    at_track(k.event, timbre_past_song);
    meta(kMetaFm);
    EXPECT_EQ(fm_event->calls.size(), k.heard ? 1u : 0u);
    EXPECT_EQ(status(), k.heard ? kRunning : kEnded);
  }
}

// The identifier is compared a byte at a time, so another first byte at
// the song's last byte is an ordinary event.
TEST_F(SongBoundsTest, AnotherSequencerEventAtTheSongsEndIsSkipped) {
  at_track({0x7F, 0x01, 0x41}, {0x00, 0x3F, 0x00, 0x03, 0x05});
  meta(kMetaFm);
  EXPECT_TRUE(fm_event->calls.empty());
  EXPECT_EQ(status(), kRunning);
  EXPECT_EQ(read_at(), 3);
}

// "MThd", header length 6, format 0, one track: the division would lie
// past the block.
TEST_F(SongBoundsTest, ABlockShorterThanTheSongHeaderIsASongWithoutTracks) {
  const Bytes cut_header = {'M', 'T', 'h', 'd', 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01};
  FarPtr song = load(0, cut_header);
  kit_poke(song.seg, static_cast<uint16_t>(cut_header.size()), {0x00, 0x60});
  sndv::ticks_per_quarter.set(0x0BAD);
  sndv::track_count.set(5);
  kit_call(0x030C, 0x030C, {song.off, song.seg});
  EXPECT_EQ(sndv::track_count.get(), 0);
  EXPECT_EQ(sndv::ticks_per_quarter.get(), 0x0BAD);
}

// Two tracks declared, none stored: the first chunk's length would come
// from past the block and could place the second track back inside it.
TEST_F(SongBoundsTest, AChunkHeaderPastTheSongPlacesNoTrackInsideIt) {
  const Bytes header_only = skit::smf_counted(1, 2, 96, {});
  FarPtr song = load(0, header_only);
  uint16_t to_song_start = static_cast<uint16_t>(0x10000 - header_only.size() - 2 * 8);
  kit_poke(song.seg, static_cast<uint16_t>(header_only.size()), {'M', 'T', 'r', 'k'});
  kit_poke(song.seg, static_cast<uint16_t>(header_only.size() + 4), skit::be32(to_song_start));
  kit_call(0x030C, 0x030C, {song.off, song.seg});
  ASSERT_EQ(sndv::track_count.get(), 2);
  EXPECT_GE(sndv::track_ptr(1).get().off, header_only.size());
}

}  // namespace

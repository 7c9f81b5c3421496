/*
 * Drives the song sequencer through song_kit's SongTest fixture. Most tests build a standard MIDI
 * file with smf, load it into a song slot, install, start it with play and advance time with run.
 * They then compare the log of channel events, each written as "tick:status data", and the shared
 * sound variables in sndv. Other tests call single routines directly: they place bytes at track
 * 0's read pointer with put_at_track and check the CPU registers, the track status and the pointer
 * afterwards. Tests that loop over cases call SetUp per case so no state carries over.
 */
#include <gtest/gtest.h>

#include "tests/game/sound/song_kit.h"

namespace {

using skit::Bytes;
using skit::kEnd;
using skit::smf;
using skit::Strings;

// Joins byte groups in order, so each event can be written as its own group: delta time first,
// then status and data.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) skit::append(out, p);
  return out;
}

class SequencerTest : public skit::SongTest {};

TEST_F(SequencerTest, OneTrackWithRunningStatusAtTheDefaultTempo) {
  // The second event has no status byte and reuses 90h. The final 14h delta puts the end of track
  // at tick 15+20 = 35, inside the 40 ticks run.
  Bytes track = cat({{0x00, 0x90, 0x3C, 0x40}, {0x0A, 0x3E, 0x40}, {0x05, 0x80, 0x3C, 0x00}, {0x00, 0xC0, 0x05},
                     {0x14}, kEnd});
  load(0, smf(96, {track}));
  install();
  play(0);
  // While the song plays, division 96 at the default tempo gives a timer divisor of 6218.
  EXPECT_EQ(skit::pit_divisor(), "6218");
  EXPECT_EQ(sndv::music_playing.get(), 1);
  run(40);
  // Log times are cumulative ticks: 0, then 0+0Ah = 10, then 10+5 = 15 for both the note off and
  // the program change.
  EXPECT_EQ(log, (Strings{"0:90 3C 40", "10:90 3E 40", "15:80 3C 00", "15:C0 05"}));
  EXPECT_EQ(sndv::music_ended.get(), 1);
  EXPECT_EQ(sndv::music_playing.get(), 0);
  // Once the song has ended the divisor reads 16384, not the song's 6218.
  EXPECT_EQ(skit::pit_divisor(), "16384");
  // One stop at the play, one at the song's end.
  EXPECT_EQ(fm_off->calls.size(), 2u * sndv::kFmVoices);
}

TEST_F(SequencerTest, TracksMergeByTimeAndTiesGoToTheLowerTrack) {
  Bytes t0 = cat({{0x14, 0x90, 0x30, 0x40}, {0x0A, 0x90, 0x31, 0x40}, {0x00}, kEnd});
  // Track 1 lands at 5, 5 and 5+19h = 30, and track 2's only note at 1Eh = 30. Track 0's second
  // note is at 14h+0Ah = 30, so three tracks meet at tick 30 and are heard in track order 0, 1, 2.
  Bytes t1 = cat({{0x05, 0x91, 0x40, 0x40}, {0x00, 0x91, 0x41, 0x40}, {0x19, 0x91, 0x42, 0x40}, {0x00}, kEnd});
  Bytes t2 = cat({{0x1E, 0x92, 0x50, 0x40}, {0x00}, kEnd});
  play_song(smf(96, {t0, t1, t2}), 0, 40);
  // Track 0's first event comes at once whatever its delta; its later ones
  // keep their own times.
  EXPECT_EQ(log, (Strings{"0:90 30 40", "5:91 40 40", "5:91 41 40", "30:90 31 40", "30:91 42 40", "30:92 50 40"}));
  EXPECT_EQ(sndv::music_ended.get(), 1);
}

TEST_F(SequencerTest, AnEndedTrackIsNeverTakenAgain) {
  // Track 0 holds a note after its end of track, which must not be heard while track 1 plays on to
  // tick 20.
  Bytes t0 = cat({{0x00, 0x90, 0x30, 0x40}, {0x00}, kEnd, {0x00, 0x90, 0x31, 0x40}});
  Bytes t1 = cat({{0x0A, 0x91, 0x40, 0x40}, {0x0A}, kEnd});
  play_song(smf(96, {t0, t1}), 0, 30);
  EXPECT_EQ(log, (Strings{"0:90 30 40", "10:91 40 40"}));
  EXPECT_EQ(sndv::music_ended.get(), 1);
}

TEST_F(SequencerTest, GapsAreCountedInSixteenBits) {
  // 65,536 ticks come at once; 65,537 wait one tick.
  Bytes track = cat({{0x00, 0x90, 0x3C, 0x40}, {0x84, 0x80, 0x00, 0x90, 0x3D, 0x40}, {0x84, 0x80, 0x01, 0x90, 0x3E, 0x40},
                     {0x00}, kEnd});
  play_song(smf(96, {track}), 0, 3);
  EXPECT_EQ(log, (Strings{"0:90 3C 40", "0:90 3D 40", "1:90 3E 40"}));
}

TEST_F(SequencerTest, ALoopingSongStartsOverWithoutAControllerReset) {
  Bytes track = cat({{0x00, 0x90, 0x3C, 0x40}, {0x0A, 0x90, 0x3D, 0x40}, {0x14}, kEnd});
  // A round lasts 0+0Ah+14h = 30 ticks, so the second round's notes are logged at 30 and 40.
  play_song(smf(96, {track}), 1, 45);
  EXPECT_EQ(log, (Strings{"0:90 3C 40", "10:90 3D 40", "30:90 3C 40", "40:90 3D 40"}));
  // The 48 data-port bytes are the single controller reset from play (16 channels of 3 bytes); the
  // restart adds none.
  EXPECT_EQ(mpu->calls.size(), 48u);
  EXPECT_EQ(sndv::music_playing.get(), 1);
  EXPECT_EQ(sndv::music_ended.get(), 0);
}

// A tempo met late in the song does not carry over into its next round.
TEST_F(SequencerTest, ARestartGoesBackToTheDefaultTempo) {
  // The tempo meta at tick 10 sets 03D090h = 250000 µs per quarter, half the default, giving
  // divisor 3109; the end comes at tick 20.
  Bytes track = cat({{0x00, 0x90, 0x3C, 0x40}, {0x0A, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90}, {0x0A}, kEnd});
  // Any flag but 0 loops.
  play_song(smf(96, {track}), 0x80, 15);
  ASSERT_EQ(sndv::mt_divisor.get(), 3109);
  run(10);
  EXPECT_EQ(log, (Strings{"0:90 3C 40", "20:90 3C 40"}));
  // After the restart at tick 20 the divisor is the default tempo's 6218 again.
  EXPECT_EQ(sndv::mt_divisor.get(), 6218);
}

TEST_F(SequencerTest, ARestartBeginsAgainAtTrackZero) {
  // Track 1 ends last, so it is the current track when the song starts over.
  Bytes t0 = cat({{0x00, 0x90, 0x30, 0x40}, {0x00}, kEnd});
  // Track 1 ends at 5+0Ah = 15, so the second round starts at 15: track 0's note comes at once and
  // track 1's after its 5-tick delta, at 20.
  Bytes t1 = cat({{0x05, 0x91, 0x40, 0x40}, {0x0A}, kEnd});
  play_song(smf(96, {t0, t1}), 1, 25);
  EXPECT_EQ(log, (Strings{"0:90 30 40", "5:91 40 40", "15:90 30 40", "20:91 40 40"}));
}

TEST_F(SequencerTest, ASongPlayedAfterOneThatEndedStartsAfresh) {
  // Both notes come at tick 0 and the end at tick 5, so running to 10 leaves the song ended.
  play_song(smf(96, {cat({{0x00, 0x90, 0x3C, 0x40}, {0x00, 0x90, 0x3D, 0x40}, {0x05}, kEnd})}), 0, 10);
  ASSERT_EQ(sndv::music_ended.get(), 1);
  log.clear();
  // The replay's notes are logged at tick 10, when play is called, and music_ended is cleared.
  play(0);
  EXPECT_EQ(sndv::music_playing.get(), 1);
  EXPECT_EQ(sndv::music_ended.get(), 0);
  EXPECT_EQ(log, (Strings{"10:90 3C 40", "10:90 3D 40"}));
}

TEST_F(SequencerTest, TheRestartOpensTheSongNamedAtThatMoment) {
  // Song 1 waits in slot 1 while song 0 loops with a round of 0Ah ticks.
  load(1, smf(96, {cat({{0x00, 0x91, 0x50, 0x40}, {0x05, 0x91, 0x51, 0x40}, {0x00}, kEnd})}));
  play_song(smf(96, {cat({{0x00, 0x90, 0x3C, 0x40}, {0x0A}, kEnd})}), 1, 5);
  // Changing music_song mid-round has no effect until the restart at tick 10, which opens song 1:
  // notes at 10 and 15, then song 1's own restart at 15.
  sndv::music_song.set(1);
  run(10);
  // Song 1 loops in its turn.
  EXPECT_EQ(log, (Strings{"0:90 3C 40", "10:91 50 40", "15:91 51 40", "15:91 50 40"}));
  EXPECT_EQ(sndv::music_playing.get(), 1);
}

TEST_F(SequencerTest, DivisorFollowsTheDivisionAtTheDefaultTempo) {
  // Doubling the division halves the divisor: 96 gives 6218 and 192 gives 3109.
  const std::pair<uint16_t, const char *> cases[] = {{96, "6218"}, {120, "4975"}, {192, "3109"}, {480, "1243"}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.first);
    SetUp();
    // A run of 0 ticks checks the divisor that play itself sets.
    play_song(smf(k.first, {cat({{0x00, 0x90, 0x3C, 0x40}, {0x60}, kEnd})}), 0, 0);
    EXPECT_EQ(skit::pit_divisor(), k.second);
    EXPECT_EQ(sndv::mt_divisor.get(), static_cast<uint16_t>(std::stoi(k.second)));
  }
}

// One tempo case: the song's division, the tempo meta's three data bytes, and the divisor expected
// both in mt_divisor and in timer channel 0's reload.
struct TempoCase {
  uint16_t division;
  Bytes tempo;  // three bytes, µs per quarter note
  uint16_t divisor;
};

TEST_F(SequencerTest, ATempoAtTickZeroTakesEffectBeforeTheFirstWait) {
  // 07A120h is 500000 µs, the same as the default (6218); 03D090h is 250000 µs, half of it (3109).
  const TempoCase cases[] = {
      {96, {0x07, 0xA1, 0x20}, 6218},
      {96, {0x03, 0xD0, 0x90}, 3109},
      {24, {0x0F, 0x42, 0x40}, 49750},
      // Held to the timer's range: too slow, too fast, no division.
      {1, {0xFF, 0xFF, 0xFF}, 0xFFFF},
      {96, {0x00, 0x01, 0xF4}, 0x0100},
      {0, {0x07, 0xA1, 0x20}, 0x0100},
      // A division with its top bit set counts ticks unsigned.
      {0x8000, {0x7A, 0x12, 0x00}, 291},
  };
  for (const TempoCase &k : cases) {
    SCOPED_TRACE(k.divisor);
    SetUp();
    // The tempo and the note both sit at tick 0, so the new divisor must be set before the
    // 60h-tick wait begins.
    Bytes track = cat({{0x00, 0xFF, 0x51, 0x03}, k.tempo, {0x00, 0x90, 0x3C, 0x40}, {0x60}, kEnd});
    play_song(smf(k.division, {track}), 0, 0);
    EXPECT_EQ(sndv::mt_divisor.get(), k.divisor);
    EXPECT_EQ(g_io.pit_reload[0].load(), k.divisor);
    EXPECT_EQ(log, (Strings{"0:90 3C 40"}));
  }
}

TEST_F(SequencerTest, MetaAndSysexEventsLeaveTheStreamInStep) {
  Bytes track = cat({
      {0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90},
      {0x00, 0x90, 0x3C, 0x40},
      // FM event 0103h: the code's high byte comes first.
      {0x00, 0xFF, 0x7F, 0x06, 0x00, 0x00, 0x3F, 0x01, 0x03, 0x05},
      {0x00, 0x90, 0x3D, 0x40},
      {0x00, 0xFF, 0x7F, 0x04, 0x41, 0x10, 0x42, 0x12},
      {0x00, 0x90, 0x3E, 0x40},
      {0x00, 0xFF, 0x03, 0x05, 'a', 'b', 'c', 'd', 'e'},
      // Running status FF: the 03 is a meta type.
      {0x00, 0x03, 0x01, 'x'},
      {0x00, 0x90, 0x3F, 0x40},
      {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7},
      // An escape goes to the SysEx handler too.
      {0x00, 0xF7, 0x02, 0x43, 0x12},
      {0x00, 0x90, 0x40, 0x40},
      {0x60},
      kEnd,
      {0x00, 0x90, 0x41, 0x40},
  });
  // The block pointer is kept to check the segment passed to the FM handler.
  FarPtr song = load(0, smf(96, {track}));
  install();
  play(0);
  // All five notes share tick 0, so each meta and SysEx before them must be skipped by exactly its
  // length; a slip would turn data bytes into events.
  EXPECT_EQ(log, (Strings{"0:90 3C 40", "0:90 3D 40", "0:90 3E 40", "0:90 3F 40", "0:90 40 40"}));
  EXPECT_EQ(skit::pit_divisor(), "3109");
  // Of the two 7Fh metas, only one reaches the FM handler.
  ASSERT_EQ(fm_event->calls.size(), 1u);
  // The FM event's payload: header 14 bytes, chunk header 8, then 20 bytes in.
  EXPECT_EQ(fm_event->calls[0].args, (std::vector<uint16_t>{0x0103, static_cast<uint16_t>(14 + 8 + 20), song.seg}));
  run(0x60);
  // The note after the end of track is never heard.
  EXPECT_EQ(log.size(), 5u);
  EXPECT_EQ(sndv::music_ended.get(), 1);
}

// The timer may run the tick as soon as the song plays: its countdown is
// in place by then.
// A song over within its first tick still waits one tick, never 0.
TEST_F(SequencerTest, TheStartSetsTheCountdownBeforeTheSongPlays) {
  const std::pair<Bytes, uint16_t> cases[] = {
      {cat({{0x00, 0x90, 0x3C, 0x40}, {0x60}, kEnd}), 0x60},
      {cat({{0x00, 0x90, 0x3C, 0x40}, {0x00}, kEnd}), 1},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.second);
    SetUp();
    load(0, smf(96, {k.first}));
    install();
    // Intercepts the countdown routine to record its argument and, through the action, whether the
    // song already counts as playing at that call.
    KitFake &countdown = kit_intercept(0x1337, 0x00C4, 1);
    int playing_at_countdown = -1;
    countdown.action = [&playing_at_countdown](CpuState *) { playing_at_countdown = sndv::music_playing.get(); };
    play(0);
    ASSERT_EQ(countdown.calls.size(), 1u);
    // The first case waits its 60h delta; the second ends at tick 0 and gets 1.
    EXPECT_EQ(countdown.calls[0].args[0], k.second);
    EXPECT_EQ(playing_at_countdown, 0);
  }
}

TEST_F(SequencerTest, BigEndianNumbersTakeWholeBytes) {
  // Bytes 12 34 56 78 read as DX:AX = 1234h:5678h; the 16-bit read at the odd offset 11h takes 34
  // 56.
  kit_poke(0x3000, 0x0010, {0x12, 0x34, 0x56, 0x78});
  kit_call(0x030C, 0x0154, {0x0010, 0x3000});
  EXPECT_EQ(g_cpu.dx, 0x1234);
  EXPECT_EQ(g_cpu.ax, 0x5678);
  kit_call(0x030C, 0x010B, {0x0011, 0x3000});
  EXPECT_EQ(g_cpu.ax, 0x3456);
}

// One variable-length case: the encoded bytes, the value expected in DX:AX, and whether the read
// ends the track.
struct NumberCase {
  Bytes bytes;
  uint32_t value;
  bool ended;  // the number runs out of the song or past four bytes
};

TEST_F(SequencerTest, VariableLengthNumbersTakeSevenBitsAByteHighGroupFirst) {
  // Each byte gives seven bits, and its top bit says more follow: 83h 60h is 3·128+96 = 480, and
  // 84h 80h 01h is 4·16384+1 = 65537. Four 80h bytes reach the limit, giving 0 and an ended track.
  const NumberCase cases[] = {
      {{0x00}, 0, false},
      {{0x7F}, 127, false},
      {{0x81, 0x00}, 128, false},
      {{0x83, 0x60}, 480, false},
      {{0xC0, 0x00}, 8192, false},
      {{0xFF, 0x7F}, 16383, false},
      {{0x81, 0x80, 0x00}, 16384, false},
      {{0x84, 0x80, 0x01}, 65537, false},
      {{0xFF, 0xFF, 0xFF, 0x7F}, 0x0FFFFFFF, false},
      {{0x80, 0x80, 0x80, 0x80, 0x00}, 0, true},
  };
  for (const NumberCase &k : cases) {
    SCOPED_TRACE(k.value);
    Bytes track = k.bytes;
    // A note follows the number, so a correct read stops exactly at the number's last byte.
    track.insert(track.end(), {0x90, 0x3C, 0x40});
    put_at_track(track);
    kit_call(0x030C, 0x0245);
    EXPECT_EQ(g_cpu.dx, k.value >> 16);
    EXPECT_EQ(g_cpu.ax, k.value & 0xFFFF);
    EXPECT_EQ(sndv::track_status(0).get(), k.ended ? 0x2F : 0x90);
    if (!k.ended) {
      // The read pointer stands just past the number, at the status byte.
      EXPECT_EQ(sndv::track_ptr(0).get().off, k.bytes.size());
    }
  }
}

// A number at the song's last byte: the byte after the block, which would
// finish it, is not read.
TEST_F(SequencerTest, AVariableLengthNumberEndsWithTheSong) {
  // 05h ends on the block's last byte. In 3Ch 81h the read starts at 81h, whose top bit asks for a
  // byte the block does not hold.
  const NumberCase cases[] = {{{0x05}, 5, false}, {{0x3C, 0x81}, 0, true}};
  for (const NumberCase &k : cases) {
    SCOPED_TRACE(testing::Message() << k.bytes.size() << " bytes");
    put_at_track(k.bytes);
    FarPtr song = sndv::song_block(0).get();
    // Zeros just past the block would complete the number, so reading them would give a value
    // instead of an ended track.
    kit_poke(song.seg, static_cast<uint16_t>(k.bytes.size()), {0x00, 0x00});
    sndv::track_ptr(0).set(FarPtr{static_cast<uint16_t>(k.bytes.size() - 1), song.seg});
    kit_call(0x030C, 0x0245);
    EXPECT_EQ(g_cpu.dx, 0);
    EXPECT_EQ(g_cpu.ax, k.value);
    EXPECT_EQ(sndv::track_status(0).get(), k.ended ? 0x2F : 0x90);
  }
}

// One skip case: the handler called, the bytes it finds, and the offset where it must leave the
// pointer.
struct SkipCase {
  uint16_t handler;
  Bytes head;     // from the read pointer: the meta type or the SysEx length
  size_t body;    // data bytes after the head
  uint16_t next;  // where the next delta time stands
};

TEST_F(SequencerTest, MetaAndSysexHandlersSkipTheWholeLength) {
  constexpr uint16_t kMeta = 0x0D5D, kSysex = 0x0F69;
  // 82h 2Ch is 2·128+44 = 300, so a type 01h meta with that length ends at 1+2+300 = 303 and a
  // SysEx at 2+300 = 302.
  const SkipCase cases[] = {
      {kMeta, {0x03, 0x05}, 5, 7},
      {kMeta, {0x01, 0x82, 0x2C}, 300, 303},
      {kMeta, {0x7F, 0x04, 0x41, 0x10, 0x42, 0x12}, 0, 6},
      {kSysex, {0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, 0, 6},
      {kSysex, {0x82, 0x2C}, 300, 302},
  };
  for (const SkipCase &k : cases) {
    SCOPED_TRACE(k.next);
    Bytes track = k.head;
    // The body is filled with 90h, so a handler reading it as events would show in the pointer and
    // status checks.
    track.resize(track.size() + k.body, 0x90);
    track.insert(track.end(), {0x00, 0x90, 0x3C, 0x40});
    put_at_track(track);
    const uint16_t status = k.handler == kMeta ? 0xFF : 0xF0;
    kit_call(0x030C, k.handler, {status});
    EXPECT_EQ(sndv::track_ptr(0).get().off, k.next);
    EXPECT_EQ(sndv::track_status(0).get(), 0x90);
    EXPECT_TRUE(fm_event->calls.empty());
  }
}

TEST_F(SequencerTest, TheTickDoesNothingWhileNoSongPlays) {
  // A pointer set by hand must come back untouched, showing that the idle tick read no track; the
  // tick still returns 1.
  sndv::cur_track_ptr.set(FarPtr{0x1234, 0x5678});
  kit_call(0x030C, 0x0F95);
  EXPECT_EQ(g_cpu.ax, 1);
  EXPECT_TRUE(channel->calls.empty());
  EXPECT_EQ(sndv::cur_track_ptr.get().off, 0x1234);
}

// One note at tick 0, then the end of track.
Bytes note_track(uint8_t note) { return cat({{0x00, 0x90, note, 0x40}, {0x00}, kEnd}); }

std::vector<Bytes> note_tracks(int n) {
  std::vector<Bytes> tracks;
  for (int i = 0; i < n; ++i) tracks.push_back(note_track(static_cast<uint8_t>(i)));
  return tracks;
}

// The log lines expected when note_tracks(n) is played in full.
Strings first_notes(int n) {
  Strings out;
  for (int i = 0; i < n; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0:90 %02X 40", i);
    out.push_back(buf);
  }
  return out;
}

// One malformed song: a trace label, the song bytes, the loop flag given to play_song, the
// expected events, and whether to compare them.
struct MalformedCase {
  const char *what;
  Bytes song;
  uint8_t loops;
  Strings heard;
  bool check_heard = true;
};

// Pads a header with zeros up to size bytes.
Bytes zero_filled(Bytes head, size_t size) {
  head.resize(size, 0);
  return head;
}

TEST_F(SequencerTest, MalformedSongsEndWithoutWritingOutsideTheTables) {
  // Seventeen or forty tracks are cut to the first sixteen heard. A count of 0 or FFFFh plays
  // nothing. A looping song with every event at tick 0 is heard twice and then ends.
  const MalformedCase cases[] = {
      {"seventeen tracks", smf(96, note_tracks(17)), 0, first_notes(16)},
      {"forty tracks", smf(96, note_tracks(40)), 0, first_notes(16)},
      {"no tracks", skit::smf_counted(1, 0, 96, {note_track(1)}), 1, {}},
      {"negative track count", skit::smf_counted(1, 0xFFFF, 96, {note_track(1)}), 1, {}},
      {"every event at tick 0", smf(96, {note_track(0x3C)}), 1, {"0:90 3C 40", "0:90 3C 40"}},
      {"empty block", {}, 1, {}},
      {"header then zeros", zero_filled(skit::smf_counted(1, 3, 96, {}), 64), 1, {}, false},
      {"five-byte delta", smf(96, {cat({{0x00, 0x90, 0x3C, 0x40}, {0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 0x3D, 0x40}, {0x00}, kEnd})}),
       1, {"0:90 3C 40", "0:90 3C 40"}},
      {"track 0 cut short beside a live track",
       smf(96, {cat({{0x00, 0x90, 0x3C, 0x40}, {0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 0x3D, 0x40}, {0x00}, kEnd}),
                cat({{0x0A, 0x91, 0x40, 0x40}, {0x00}, kEnd})}),
       0, {"0:90 3C 40", "10:91 40 40"}},
      // Its first delta runs out of the block, so it ends with its time at 0.
      {"empty last track beside a live one",
       smf(96, {cat({{0x00, 0x90, 0x3C, 0x40}, {0x0A, 0x90, 0x3D, 0x40}, {0x00}, kEnd}), {}}), 0,
       {"0:90 3C 40", "10:90 3D 40"}},
      {"no end of track", smf(96, {{0x00, 0x90, 0x3C, 0x40, 0x05, 0x90, 0x3D, 0x40}}), 0, {"0:90 3C 40", "5:90 3D 40"}},
      {"chunk longer than the block",
       cat({skit::smf_counted(0, 1, 96, {}), {'M', 'T', 'r', 'k', 0x00, 0x00, 0x40, 0x00, 0x00, 0x90, 0x3C, 0x40}}), 0,
       {"0:90 3C 40"}},
      {"meta event past the block", smf(96, {{0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F}}), 0,
       {"0:90 3C 40"}},
      {"sysex wrapping the segment", smf(96, {{0x00, 0x90, 0x3C, 0x40, 0x00, 0xF0, 0x83, 0xFF, 0x7F}}), 0,
       {"0:90 3C 40"}},
  };
  for (const MalformedCase &k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    // Ten ticks are run, and each case must be over by then.
    play_song(k.song, k.loops, 10);
    if (k.check_heard) {
      EXPECT_EQ(log, k.heard);
    }
    EXPECT_EQ(sndv::music_playing.get(), 0);
    EXPECT_EQ(sndv::music_ended.get(), 1);
    // music_loop keeps the flag given even though the song ended.
    EXPECT_EQ(sndv::music_loop.get(), k.loops);
    // However many tracks the header names, the track count stays within kTrackSlots.
    EXPECT_LE(sndv::track_count.get(), sndv::kTrackSlots);
    expect_tables_kept();
  }
}

TEST_F(SequencerTest, ATempoOfAnotherLengthEndsWhereItsLengthSays) {
  // The tempo meta declares four bytes. The tempo comes from the first three (250000 µs, divisor
  // 3109), and 99h is skipped, so the next note is still read as a note.
  Bytes track = cat({{0x00, 0xFF, 0x51, 0x04, 0x03, 0xD0, 0x90, 0x99}, {0x00, 0x90, 0x3C, 0x40}, {0x60}, kEnd});
  play_song(smf(96, {track}), 0, 1);
  EXPECT_EQ(skit::pit_divisor(), "3109");
  EXPECT_EQ(log, (Strings{"0:90 3C 40"}));
}

TEST_F(SequencerTest, ARestartOfASongNoLongerLoadedStops) {
  play_song(smf(96, {cat({{0x00, 0x90, 0x3C, 0x40}, {0x0A}, kEnd})}), 1, 5);
  // Slot 2 holds no song, so the restart at tick 10 stops the music and marks it ended.
  sndv::music_song.set(2);
  run(10);
  EXPECT_EQ(log, (Strings{"0:90 3C 40"}));
  EXPECT_EQ(sndv::music_playing.get(), 0);
  EXPECT_EQ(sndv::music_ended.get(), 1);
}

}  // namespace

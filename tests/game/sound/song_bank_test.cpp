// The music device set-up and the song loader on a generated game folder:
// handlers, device preparation and timer per device; songs read from the
// real bank files into heap blocks, unscrambled with the bank's own value.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/sound/song_bank_format.h"
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "game/system/system.h"
#include "host/audio.h"
#include "runtime/crt.h"
#include "runtime/heap.h"
#include "runtime/ports.h"
#include "tests/support/demo_folder.h"
#include "tests/support/capture.h"
#include "tests/support/testkit.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A direction of 0 is a read, shown as "in" in the MPU trace below, and any other value is a
// write.
struct PortAccess {
  int direction;
  uint16_t port;
  uint8_t value;
};

// A function-local static, so the log outlives each test. start() clears it.
std::vector<PortAccess> &port_log() {
  static std::vector<PortAccess> log;
  return log;
}

void record_port(int direction, uint16_t port, uint8_t value) { port_log().push_back({direction, port, value}); }

// Copies the ring's entries from its start up to the current write index. audio_opl_reset in
// start() gives each test its own run of writes.
std::vector<uint32_t> opl_writes() { return std::vector<uint32_t>(g_ring, g_ring + ring_write.load()); }

uint16_t le16(const Bytes &b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// The songs of a bank file, unscrambled with `key`.
std::vector<Bytes> bank_songs(const Bytes &bank, uint8_t key) {
  std::vector<Bytes> songs;
  // The header holds kSongBankSongs little-endian sizes, and the songs follow it back to back. For
  // example, sizes 3 and 5 put song 0 at the header's end and song 1 three bytes later.
  size_t at = kSongBankHeaderBytes;
  for (int n = 0; n < kSongBankSongs; ++n) {
    Bytes song(bank.begin() + at, bank.begin() + at + le16(bank, 2 * n));
    for (uint8_t &b : song) b ^= key;
    songs.push_back(song);
    at += song.size();
  }
  return songs;
}

Bytes rescramble(const Bytes &bank, uint8_t from, uint8_t to) {
  Bytes out = bank;
  // XOR with from^to turns each b^from into b^to. The header's sizes are left unscrambled.
  for (size_t i = kSongBankHeaderBytes; i < out.size(); ++i) out[i] ^= static_cast<uint8_t>(from ^ to);
  return out;
}

Bytes make_bank(const std::vector<Bytes> &songs, uint8_t key) {
  Bytes out;
  for (const Bytes &s : songs) {
    // The header size is two bytes per song, so it matches kSongBankHeaderBytes only when the list
    // has kSongBankSongs songs, as the lists from bank_songs do.
    out.push_back(static_cast<uint8_t>(s.size()));
    out.push_back(static_cast<uint8_t>(s.size() >> 8));
  }
  for (const Bytes &s : songs)
    for (uint8_t b : s) out.push_back(b ^ key);
  return out;
}

// start() sets every song pointer to this value, so a pointer still equal to it afterwards was
// never written by the loader.
constexpr FarPtr kUntouched{0x1234, 0x5678};

class SongBankTest : public testing::Test {
 protected:
  // Every test shares one generated folder. Tests that alter a bank put the original back.
  static void SetUpTestSuite() { folder = std::make_unique<DemoFolder>(); }
  static void TearDownTestSuite() { folder.reset(); }

  void SetUp() override { start(sndv::kDeviceAdlib); }

  void start(uint8_t device) {
    // The game start comes first, and the device, the OPL ring, the port log and the song pointers
    // are set after it.
    kit_start_game(*folder);
    sndv::music_device.set(device);
    audio_opl_reset();
    port_log().clear();
    g_io.trace = record_port;
    for (int n = 0; n < sndv::kSongCount; ++n) sndv::song_block(n).set(kUntouched);
  }

  void want(std::initializer_list<int> songs) {
    for (int n : songs) GuestU8{sndv::song_wanted.at(static_cast<uint32_t>(n))}.set(1);
  }

  // The tests take -1 as the loader returning normally and 1 as the game quitting with a failure.
  int load() { return kit_run_to_exit(0x030C, 0x16AA); }

  Bytes block(int n, size_t size) {
    FarPtr p = sndv::song_block(n).get();
    return kit_peek(p.seg, p.off, size);
  }

  void expect_untouched_but(std::initializer_list<int> loaded) {
    for (int n = 0; n < sndv::kSongCount; ++n) {
      bool wanted = std::find(loaded.begin(), loaded.end(), n) != loaded.end();
      FarPtr p = sndv::song_block(n).get();
      // Each listed song must have a new pointer, and every other song must still hold the marker.
      EXPECT_EQ(p.off == kUntouched.off && p.seg == kUntouched.seg, !wanted) << "song " << n;
    }
  }

  static std::unique_ptr<DemoFolder> folder;
};

std::unique_ptr<DemoFolder> SongBankTest::folder;

// ---- device set-up ----

struct HandlerRow {
  // The device, the expected handler offsets inside the music code, and whether MPU port traffic
  // and the FM set-up writes are expected.
  uint8_t device;
  uint16_t channel, meta, sysex;
  bool mpu, fm;
};

TEST_F(SongBankTest, SetUpPointsTheHandlersAndPreparesEachDevice) {
  const HandlerRow rows[] = {
      {0, 0x10F3, 0x11B8, 0x1388, true, false}, {1, 0x0BD9, 0x0D5D, 0x0F69, false, false},
      {2, 0x0A02, 0x0D5D, 0x0F69, false, true}, {3, 0x10F3, 0x11B8, 0x1388, true, false},
      {4, 0x10F3, 0x11B8, 0x1388, true, false},
  };
  // What the FM driver's own set-up writes to the chip.
  start(sndv::kDeviceAdlib);
  // Runs the FM driver's set-up directly on port 388h, so its writes can be compared with those of
  // the music set-up.
  kit_call(0x1265, 0x000E, {0x388});
  std::vector<uint32_t> fm_setup = opl_writes();
  ASSERT_FALSE(fm_setup.empty());

  for (const HandlerRow &r : rows) {
    SCOPED_TRACE("device " + std::to_string(r.device));
    start(r.device);
    kit_call(0x030C, 0x141C);
    const uint16_t music_seg = guest_seg(0x030C);
    // Offset first, then the relocated segment of the music code.
    EXPECT_EQ(kit_peek(guest_seg(kFarSeg), 0x44E8, 4),
              (Bytes{uint8_t(r.channel), uint8_t(r.channel >> 8), uint8_t(music_seg), uint8_t(music_seg >> 8)}));
    EXPECT_EQ(sndv::meta_handler.get().off, r.meta);
    EXPECT_EQ(sndv::meta_handler.get().seg, music_seg);
    EXPECT_EQ(sndv::sysex_handler.get().off, r.sysex);
    EXPECT_EQ(sndv::sysex_handler.get().seg, music_seg);
    if (r.fm)
      EXPECT_EQ(opl_writes(), fm_setup);
    else
      EXPECT_TRUE(opl_writes().empty());

    // Per command with nothing answering: 256 status reads, the command,
    // 256 status reads, one data read.
    std::vector<std::string> mpu;
    // Counts the status reads at 331h between the other accesses, and starts the count again after
    // each one. 816 and 817 are 330h and 331h in decimal.
    int status_reads = 0;
    for (const PortAccess &a : port_log()) {
      if (a.port != 0x330 && a.port != 0x331) continue;
      if (a.direction == 0 && a.port == 0x331) {
        ++status_reads;
        continue;
      }
      mpu.push_back(std::to_string(status_reads) + (a.direction ? " out " : " in ") + std::to_string(a.port) + " " +
                    std::to_string(a.value));
      status_reads = 0;
    }
    if (r.mpu)
      EXPECT_EQ(mpu,
                (std::vector<std::string>{"256 out 817 255", "256 in 816 255", "256 out 817 63", "256 in 816 255"}));
    else
      EXPECT_TRUE(mpu.empty());

    EXPECT_EQ(sndv::music_timer_installed.get(), 1);
    // Interrupt vector 8 lies at 0:20h in the real-mode vector table, with its offset first and
    // then its segment.
    EXPECT_EQ(rd16(0, 8 * 4), 0x00D3);
    EXPECT_EQ(rd16(0, 8 * 4 + 2), guest_seg(0x1337));
  }
}

// The timer's handler dispatches through the pointers from its first tick.
TEST_F(SongBankTest, TheHandlersAreInPlaceBeforeTheTimerIsInstalled) {
  const HandlerRow rows[] = {{2, 0x0A02, 0x0D5D, 0x0F69, false, true}, {3, 0x10F3, 0x11B8, 0x1388, true, false}};
  for (const HandlerRow &r : rows) {
    SCOPED_TRACE("device " + std::to_string(r.device));
    start(r.device);
    // Stands in for the timer install at 0002h and takes a snapshot of the three handler offsets
    // at the moment it is called.
    KitFake &install = kit_intercept(0x030C, 0x0002, 0);
    std::vector<uint16_t> seen;
    install.action = [&seen](CpuState *) {
      seen = {sndv::channel_handler.get().off, sndv::meta_handler.get().off, sndv::sysex_handler.get().off};
    };
    kit_call(0x030C, 0x141C);
    ASSERT_EQ(install.calls.size(), 1u);
    EXPECT_EQ(seen, (std::vector<uint16_t>{r.channel, r.meta, r.sysex}));
  }
}

// ---- the loader ----

// The stop comes first: the interrupt must not read a block being replaced.
TEST_F(SongBankTest, TheMusicStopsBeforeAnySongIsReplaced) {
  KitFake &stop = kit_intercept(0x030C, 0x0475, 0);
  bool untouched_at_stop = false;
  stop.action = [&untouched_at_stop](CpuState *) {
    FarPtr p = sndv::song_block(4).get();
    // Song 4 must still hold the marker when the stop runs, so no block has been replaced yet.
    untouched_at_stop = p.off == kUntouched.off && p.seg == kUntouched.seg;
  };
  want({4});
  ASSERT_EQ(load(), -1);
  ASSERT_EQ(stop.calls.size(), 1u);
  EXPECT_TRUE(untouched_at_stop);
}

// Sizes from 32,768 up are skipped forward like any other.
TEST_F(SongBankTest, ALongSongNotRequestedIsSkippedForward) {
  Bytes demo = folder->get("adlib.dat");
  std::vector<Bytes> songs = bank_songs(demo, kSongBankXor);
  // 40000 bytes do not fit in a signed 16-bit size.
  songs[0].assign(40000, 0x5A);
  folder->put("adlib.dat", make_bank(songs, kSongBankXor));
  start(sndv::kDeviceAdlib);
  want({1});
  int status = load();
  // The shared folder is restored before the asserts, so a failure leaves the bank unaltered for
  // the tests after it.
  folder->put("adlib.dat", demo);
  ASSERT_EQ(status, -1);
  EXPECT_EQ(block(1, songs[1].size()), songs[1]);
}

TEST_F(SongBankTest, LoadWithNothingRequestedAltersNoPointerAndStopsTheMusic) {
  sndv::music_playing.set(1);
  EXPECT_EQ(load(), -1);
  // Loading clears the playing flag even when there is nothing to load.
  EXPECT_EQ(sndv::music_playing.get(), 0);
  expect_untouched_but({});
}

TEST_F(SongBankTest, EveryRequestedSongIsItsBankSongUnscrambled) {
  std::vector<Bytes> songs = bank_songs(folder->get("adlib.dat"), kSongBankXor);
  for (int n = 0; n < sndv::kSongCount; ++n) want({n});
  ASSERT_EQ(load(), -1);
  for (int n = 0; n < sndv::kSongCount; ++n) {
    EXPECT_EQ(block(n, songs[n].size()), songs[n]) << "song " << n;
    FarPtr p = sndv::song_block(n).get();
    // Each song gets its own heap block, starting at offset 0 and exactly the size of the song.
    EXPECT_EQ(p.off, 0);
    EXPECT_EQ(heap_block_bytes(p.seg), songs[n].size()) << "song " << n;
  }
}

TEST_F(SongBankTest, OnlySongNineteenIsReadPastTheOthers) {
  for (uint8_t device : {sndv::kDeviceSpeaker, sndv::kDeviceMt32, sndv::kDeviceSc55}) {
    // Each of these devices reads its own bank file.
    const char *bank = device == sndv::kDeviceSpeaker ? "internal.dat"
                       : device == sndv::kDeviceMt32  ? "mt32.dat"
                                                      : "sc55.dat";
    SCOPED_TRACE(bank);
    start(device);
    Bytes song = bank_songs(folder->get(bank), kSongBankXor)[19];
    want({19});
    ASSERT_EQ(load(), -1);
    EXPECT_EQ(block(19, song.size()), song);
    expect_untouched_but({19});
  }
}

TEST_F(SongBankTest, TheBanksScrambleValueIsFoundFromItsFirstWholeSong) {
  Bytes demo = folder->get("adlib.dat");
  std::vector<Bytes> songs = bank_songs(demo, kSongBankXor);
  // Another writer's value; then a bank whose first songs are empty or too
  // short to tell, then one where no song tells and our value is used.
  std::vector<Bytes> short_first = songs;
  short_first[0].clear();
  short_first[1] = {0x10, 0x20};
  struct Case {
    const char *what;
    Bytes bank;
    uint8_t key;
  };
  // Songs of five bytes each, none of which reveals the scramble value, so the loader falls back
  // to kSongBankXor.
  std::vector<Bytes> garbage(sndv::kSongCount, Bytes{1, 2, 3, 4, 5});
  const Case cases[] = {
      {"demo value", demo, kSongBankXor},
      {"value 3C", rescramble(demo, kSongBankXor, 0x3C), 0x3C},
      {"value 00", rescramble(demo, kSongBankXor, 0x00), 0x00},
      {"short first songs", make_bank(short_first, 0x77), 0x77},
      {"no song tells", make_bank(garbage, 0x11), kSongBankXor},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    folder->put("adlib.dat", k.bank);
    start(sndv::kDeviceAdlib);
    // Songs spread over the bank, so each key is checked at its start, its middle and song 19.
    want({1, 4, 19});
    ASSERT_EQ(load(), -1);
    std::vector<Bytes> want_songs = bank_songs(k.bank, k.key);
    for (int n : {1, 4, 19}) EXPECT_EQ(block(n, want_songs[n].size()), want_songs[n]) << "song " << n;
  }
  folder->put("adlib.dat", demo);
}

TEST_F(SongBankTest, ASongOfSizeZeroStillGetsABlock) {
  Bytes demo = folder->get("adlib.dat");
  std::vector<Bytes> songs = bank_songs(demo, kSongBankXor);
  songs[3].clear();
  folder->put("adlib.dat", make_bank(songs, kSongBankXor));
  want({3, 4});
  EXPECT_EQ(load(), -1);
  folder->put("adlib.dat", demo);
  FarPtr empty = sndv::song_block(3).get();
  ASSERT_FALSE(far_is_null(empty));
  // An empty song still gets a non-null block with room in it.
  EXPECT_GT(heap_block_bytes(empty.seg), 0u);
  EXPECT_EQ(block(4, songs[4].size()), songs[4]) << "the next song follows at once";
}

TEST_F(SongBankTest, RepeatedLoadsCloseTheirBank) {
  for (int i = 0; i < 40; ++i) {
    want({0});
    ASSERT_EQ(load(), -1) << "load " << i;
    // Releases the songs between rounds, as the release test below shows, so each round loads
    // afresh.
    kit_call(0x04A4, 0x125E);
  }
}

TEST_F(SongBankTest, DeviceZeroHasNoBankAndLoadsNothing) {
  start(sndv::kDeviceNone);
  sndv::music_playing.set(1);
  want({4, 12});
  kit_capture_stdout();
  EXPECT_EQ(load(), -1);
  // The no-music device loads silently, yet it still stops the music.
  EXPECT_EQ(kit_captured_stdout(), "");
  EXPECT_EQ(sndv::music_playing.get(), 0);
  expect_untouched_but({});
}

TEST_F(SongBankTest, AMissingBankEndsThroughTheQuitWithAFailure) {
  Bytes demo = folder->get("sc55.dat");
  std::filesystem::remove(folder->dir / "sc55.dat");
  // score.dat is removed so that its reappearance shows the quit routine ran.
  std::filesystem::remove(folder->dir / "score.dat");
  start(sndv::kDeviceSc55);
  want({4});
  kit_capture_stdout();
  int status = load();
  std::string out = kit_captured_stdout();
  // sc55.dat is put back before the asserts, so later tests find it.
  folder->put("sc55.dat", demo);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "sc55.dat: song bank not found\n");
  EXPECT_TRUE(std::filesystem::exists(folder->dir / "score.dat")) << "the quit routine wrote the high scores";
}

TEST_F(SongBankTest, AHeapWithoutRoomEndsThroughTheQuitWithAFailure) {
  want({0, 4});
  // Takes 16-byte blocks until the heap refuses one.
  while (heap_alloc_paras(16) != 0) {
  }
  kit_capture_stdout();
  int status = load();
  std::string out = kit_captured_stdout();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "adlib.dat: no memory for its songs\n");
}

// ---- a song released while it plays ----

TEST_F(SongBankTest, ThePlayingSongsBlockOutlivesItsReleaseUntilTheMusicStops) {
  std::vector<Bytes> songs = bank_songs(folder->get("adlib.dat"), kSongBankXor);
  want({4, 12});
  ASSERT_EQ(load(), -1);
  FarPtr playing = sndv::song_block(12).get();
  FarPtr other = sndv::song_block(4).get();
  // The sequencer reads song 12: its tracks point into the block.
  sndv::track_ptr(0).set(FarPtr{0x0016, playing.seg});
  sndv::music_playing.set(1);
  kit_call(0x04A4, 0x125E);
  EXPECT_TRUE(far_is_null(sndv::song_block(12).get()));
  EXPECT_EQ(heap_block_bytes(other.seg), 0u) << "a song not playing is freed at once";
  EXPECT_GT(heap_block_bytes(playing.seg), 0u);
  // Nothing allocated afterwards takes the playing song's memory.
  constexpr uint32_t kProbeBytes = 256, kProbeParas = kProbeBytes / 16;
  // The song's paragraphs run from lo up to hi. For example, a 100-byte song starting at 2000h
  // covers 2000h to 2006h, so hi is 2007h.
  uint32_t lo = playing.seg, hi = lo + (songs[12].size() + 15) / 16;
  // Takes 256-byte blocks until the heap runs out, and checks that none of them overlaps the kept
  // song.
  for (uint16_t seg; (seg = heap_alloc_paras(kProbeBytes)) != 0;)
    EXPECT_TRUE(seg + kProbeParas <= lo || seg >= hi) << std::hex << seg;
  EXPECT_EQ(kit_peek(playing.seg, 0, songs[12].size()), songs[12]);
  kit_call(0x030C, 0x0475);
  EXPECT_EQ(heap_block_bytes(playing.seg), 0u) << "the stop frees it";
  // The block may belong to someone else by now: a second stop frees nothing.
  KitFake &ffree = kit_fake(kCrtCodeSeg, crt_entry::kFfree, 2);
  kit_call(0x030C, 0x0475);
  EXPECT_TRUE(ffree.calls.empty());
}

TEST_F(SongBankTest, SongsReleasedWithNoMusicPlayingAreFreedAtOnce) {
  want({12});
  ASSERT_EQ(load(), -1);
  FarPtr song = sndv::song_block(12).get();
  // The track points into the block, but because no music is playing, the block is freed at once.
  sndv::track_ptr(0).set(FarPtr{0x0016, song.seg});
  sndv::music_playing.set(0);
  kit_call(0x04A4, 0x125E);
  EXPECT_EQ(heap_block_bytes(song.seg), 0u);
}

}  // namespace

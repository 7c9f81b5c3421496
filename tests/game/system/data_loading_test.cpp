/*
 * Checks the startup loader, the sprite loader, the release routines and the run-length decoder
 * against the demo folder's files, read again on the host. Each fixture test starts the game on a
 * folder and runs 116B:0004 to its end, then either compares guest memory with byte ranges taken
 * straight from kez.dat and vsprite.pat, or sets sprite wanted flags and runs 116B:05F9. The
 * expected bytes come from host-side helpers that rebuild the directory and decode packed pixels
 * on their own. The decoder tests call 116B:0DE9 directly on bytes poked into fresh memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/sound/sound_vars.h"
#include "game/system/system.h"
#include "game/system/system_vars.h"
#include "runtime/crt.h"
#include "runtime/heap.h"
#include "tests/support/demo_folder.h"
#include "tests/support/capture.h"
#include "tests/support/testkit.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An independent decoder of the sprite file's run-length code.
Bytes unpack(const uint8_t *src, size_t count) {
  // Each packet starts with a control byte whose low seven bits are a count n. With the high bit
  // set, the next byte is repeated n times (two bytes in all); otherwise the next n bytes are
  // copied (1 + n bytes). A zero count still uses up its packet: 83h 44h gives three 44h, and 02h
  // 01h 02h gives 01h 02h.
  Bytes out;
  while (out.size() < count) {
    uint8_t c = *src++;
    size_t n = c & 0x7F;
    if (c & 0x80) {
      out.insert(out.end(), n, *src++);
    } else {
      out.insert(out.end(), src, src + n);
      src += n;
    }
  }
  // The last packet may overshoot, as 85h 11h does when three bytes are asked for; the surplus is
  // dropped here.
  out.resize(count);
  return out;
}

struct DirEntry {
  uint16_t w, h, packed;
  size_t at;
};

// The directory is the file's last 1248 bytes: 208 six-byte little-endian records of width, height
// and packed size. Pixel data starts at byte 0, and each sprite follows the one before it, taking
// its packed size when that is nonzero and width times height otherwise.
std::vector<DirEntry> sprite_directory(const Bytes &pat) {
  std::vector<DirEntry> dir;
  size_t base = pat.size() - 1248, at = 0;
  for (int id = 0; id < 208; ++id) {
    const uint8_t *r = &pat[base + 6 * id];
    DirEntry e{uint16_t(r[0] | r[1] << 8), uint16_t(r[2] | r[3] << 8), uint16_t(r[4] | r[5] << 8), at};
    // The area is cut to 16 bits: a raw 10 by 20 sprite advances 200 bytes, and a packed one of
    // size 50 advances 50.
    at += e.packed ? e.packed : uint16_t(uint32_t(e.w) * e.h);
    dir.push_back(e);
  }
  return dir;
}

Bytes sprite_pixels_in_file(const Bytes &pat, const DirEntry &e) {
  size_t size = uint16_t(uint32_t(e.w) * e.h);
  if (!e.packed) return Bytes(pat.begin() + e.at, pat.begin() + e.at + size);
  return unpack(&pat[e.at], size);
}

Bytes guest_bytes(FarPtr p, size_t n) { return kit_peek(p.seg, p.off, n); }

class DataLoadingTest : public testing::Test {
 protected:
  void start(const DemoFolder &folder) { kit_start_game(folder); }
  int run(uint16_t seg, uint16_t off) { return kit_run_to_exit(seg, off); }
};

TEST_F(DataLoadingTest, StartupLoaderPlacesTheMainDataFile) {
  DemoFolder folder;
  start(folder);
  kit_capture_stdout();
  EXPECT_EQ(run(0x116B, 0x0004), -1);
  EXPECT_EQ(kit_captured_stdout(), "");
  Bytes kez = folder.get("kez.dat");
  // at walks kez.dat in file order: a 768-byte palette, one record per path, then two fonts and
  // three jamo tables.
  size_t at = 0;
  EXPECT_EQ(guest_bytes(sysv::palette.get(), 768), Bytes(kez.begin(), kez.begin() + 768));
  at = 768;
  for (int i = 0; i < sysv::kPathCount; ++i) {
    GuestLoc row = sysv::path_tables.row(i);
    // A path record is a count byte followed by the x words and then the y words. Only the low
    // seven bits count steps, so 83h means three steps and six bytes per coordinate. The row keeps
    // the count at byte 0 and far pointers to the two arrays at bytes 1 and 5.
    uint8_t count = kez[at++];
    EXPECT_EQ(GuestU8{row}.get(), count) << "path " << i;
    size_t bytes = (count & 0x7F) * 2;
    FarPtr xs = GuestFar{row.at(1)}.get(), ys = GuestFar{row.at(5)}.get();
    EXPECT_FALSE(far_is_null(xs));
    EXPECT_FALSE(far_is_null(ys));
    EXPECT_EQ(guest_bytes(xs, bytes), Bytes(kez.begin() + at, kez.begin() + at + bytes));
    EXPECT_EQ(guest_bytes(ys, bytes), Bytes(kez.begin() + at + bytes, kez.begin() + at + 2 * bytes));
    at += 2 * bytes;
  }
  EXPECT_EQ(guest_bytes(sysv::font_small.get(), 760), Bytes(kez.begin() + at, kez.begin() + at + 760));
  at += 760;
  EXPECT_EQ(guest_bytes(sysv::font_large.get(), 1520), Bytes(kez.begin() + at, kez.begin() + at + 1520));
  at += 1520;
  EXPECT_EQ(guest_bytes(sysv::jamo_initial.ptr(), 4864), Bytes(kez.begin() + at, kez.begin() + at + 4864));
  at += 4864;
  EXPECT_EQ(guest_bytes(sysv::jamo_medial.ptr(), 1344), Bytes(kez.begin() + at, kez.begin() + at + 1344));
  at += 1344;
  EXPECT_EQ(guest_bytes(sysv::jamo_final.ptr(), 2592), Bytes(kez.begin() + at, kez.begin() + at + 2592));
  // Startup must also set up two scratch pointers in one segment, and a work buffer at offset 0 of
  // a heap block of at least 64,000 bytes.
  FarPtr scratch = sysv::hangul_code_word.get();
  EXPECT_FALSE(far_is_null(scratch));
  EXPECT_EQ(sysv::hangul_code_bytes.get().seg, scratch.seg);
  FarPtr work = sysv::work_buffer.get();
  EXPECT_EQ(work.off, 0);
  EXPECT_NE(work.seg, 0);
  EXPECT_GE(heap_block_bytes(work.seg), 64000u);
}

TEST_F(DataLoadingTest, DirectoryComesFromTheFilesEndAndNoPixelsAreLoaded) {
  DemoFolder folder;
  start(folder);
  run(0x116B, 0x0004);
  std::vector<DirEntry> dir = sprite_directory(folder.get("vsprite.pat"));
  for (int id = 0; id < sysv::kSpriteCount; ++id) {
    EXPECT_EQ(sysv::sprite_width(id), dir[id].w) << id;
    EXPECT_EQ(sysv::sprite_height(id), dir[id].h) << id;
    EXPECT_EQ(sysv::sprite_packed_size(id), dir[id].packed) << id;
    // Startup reads only the directory, so every pixel pointer is still null.
    EXPECT_TRUE(far_is_null(sysv::sprite_pixels(id).get())) << id;
  }
  EXPECT_EQ(sysv::sprite_next_frame(98).get(), 96) << "links built after the directory";
}

TEST_F(DataLoadingTest, RequestedSpritesLoadRawAndPacked) {
  DemoFolder folder;
  start(folder);
  run(0x116B, 0x0004);
  Bytes pat = folder.get("vsprite.pat");
  std::vector<DirEntry> dir = sprite_directory(pat);
  // The ids include the directory's first and last entries; the checks at the end need both raw
  // and packed sprites among them.
  const int ids[] = {0, 1, 2, 4, 6, 9, 38, 155, 207};
  for (int id : ids) sysv::sprite_wanted_flag(id).set(1);
  run(0x116B, 0x05F9);
  int raw = 0, packed = 0;
  for (int id = 0; id < sysv::kSpriteCount; ++id) {
    FarPtr px = sysv::sprite_pixels(id).get();
    bool wanted = std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
    ASSERT_EQ(!far_is_null(px), wanted) << id;
    if (!wanted) continue;
    (dir[id].packed ? packed : raw)++;
    EXPECT_EQ(guest_bytes(px, uint16_t(dir[id].w * dir[id].h)), sprite_pixels_in_file(pat, dir[id])) << id;
    EXPECT_EQ(sysv::sprite_wanted_flag(id).get(), 1) << "flags stay set";
  }
  EXPECT_GT(raw, 0);
  EXPECT_GT(packed, 0);
}

TEST_F(DataLoadingTest, NoRequestAllocatesNothing) {
  DemoFolder folder;
  start(folder);
  run(0x116B, 0x0004);
  uint16_t free_before = heap_largest_free();
  run(0x116B, 0x05F9);
  EXPECT_EQ(heap_largest_free(), free_before);
}

TEST_F(DataLoadingTest, ReleaseNullsPointersAndNeverFreesTheOtherKind) {
  DemoFolder folder;
  start(folder);
  run(0x116B, 0x0004);
  sysv::sprite_wanted_flag(5).set(1);
  sysv::sprite_wanted_flag(6).set(1);
  run(0x116B, 0x05F9);
  // A song block taken between the sprites' blocks.
  uint16_t song = heap_alloc_paras(100);
  sndv::song_block(3).set(FarPtr{0, song});
  sndv::song_wanted.at(3);
  GuestU8{sndv::song_wanted.at(3)}.set(1);
  // 04A4:11DF releases sprites: their pixel pointers are nulled and their flags cleared, while the
  // song block must survive.
  run(0x04A4, 0x11DF);
  for (int id : {5, 6}) {
    EXPECT_TRUE(far_is_null(sysv::sprite_pixels(id).get()));
    EXPECT_EQ(sysv::sprite_wanted_flag(id).get(), 0);
  }
  EXPECT_EQ(heap_block_bytes(song), 100u) << "the song block is still allocated";
  uint16_t free_after_sprites = heap_largest_free();
  run(0x04A4, 0x11DF);
  EXPECT_EQ(heap_largest_free(), free_after_sprites) << "a second release frees nothing";
  // 04A4:125E releases songs the same way: block freed, pointer nulled, flag cleared.
  run(0x04A4, 0x125E);
  EXPECT_EQ(heap_block_bytes(song), 0u);
  EXPECT_TRUE(far_is_null(sndv::song_block(3).get()));
  EXPECT_EQ(GuestU8{sndv::song_wanted.at(3)}.get(), 0);
}

TEST_F(DataLoadingTest, OversizedPackedSpriteIsCutAtTheWorkBufferAndLaterSpritesStillLoad) {
  DemoFolder folder("--variant oversized-sprite");
  start(folder);
  run(0x116B, 0x0004);
  Bytes pat = folder.get("vsprite.pat");
  std::vector<DirEntry> dir = sprite_directory(pat);
  ASSERT_GT(dir[38].packed, 64000);
  sysv::sprite_wanted_flag(38).set(1);
  sysv::sprite_wanted_flag(39).set(1);
  run(0x116B, 0x05F9);
  FarPtr cut = sysv::sprite_pixels(38).get();
  ASSERT_FALSE(far_is_null(cut));
  // Only the first 64,000 packed bytes fit the work buffer; decoding stops
  // at the last whole packet among them and the rest of the sprite is 0.
  size_t size = uint16_t(dir[38].w * dir[38].h);
  Bytes want;
  // Replays the packets over the first 64,000 packed bytes only. A run packet takes two bytes and
  // a literal 1 + n, and the first packet reaching past the limit ends decoding.
  for (size_t at = dir[38].at, end = at + 64000; want.size() < size;) {
    uint8_t c = pat[at];
    size_t n = c & 0x7F, len = (c & 0x80) ? 2 : 1 + n;
    if (at + len > end) break;
    if (c & 0x80)
      want.insert(want.end(), n, pat[at + 1]);
    else
      want.insert(want.end(), pat.begin() + at + 1, pat.begin() + at + 1 + n);
    at += len;
  }
  want.resize(size, 0);
  EXPECT_EQ(guest_bytes(cut, size), want);
  FarPtr next = sysv::sprite_pixels(39).get();
  // Sprite 39 must still match the file, so its offset comes from the directory and not from where
  // reading of sprite 38 stopped.
  EXPECT_EQ(guest_bytes(next, uint16_t(dir[39].w * dir[39].h)), sprite_pixels_in_file(pat, dir[39]));
}

// Found by fuzzing the sprite file: width times height beyond 16 bits. The
// game keeps the product's low 16 bits, so FFFFh x (10000h - n) is n bytes.
TEST_F(DataLoadingTest, SpriteAreaBeyondSixteenBitsKeepsItsLowSixteenBits) {
  DemoFolder folder;
  Bytes pat = folder.get("vsprite.pat");
  const int id = 1;
  DirEntry raw = sprite_directory(pat)[id];
  ASSERT_EQ(raw.packed, 0);
  uint16_t size = uint16_t(raw.w * raw.h);
  ASSERT_LT(size, 0x8000);
  // With width FFFFh, this height makes the product's low 16 bits equal size, so every later
  // offset is unchanged. For example, size 100h gives height FF00h, and FFFFh x FF00h = FEFF0100h,
  // whose low half is 0100h.
  uint16_t h = uint16_t(0x10000 - size);
  size_t entry = pat.size() - 1248 + 6 * id;
  pat[entry] = 0xFF;
  pat[entry + 1] = 0xFF;
  pat[entry + 2] = uint8_t(h);
  pat[entry + 3] = uint8_t(h >> 8);
  folder.put("vsprite.pat", pat);
  start(folder);
  kit_capture_stdout();
  EXPECT_EQ(run(0x116B, 0x0004), -1) << "the directory still fits the file";
  EXPECT_EQ(kit_captured_stdout(), "");
  sysv::sprite_wanted_flag(id).set(1);
  sysv::sprite_wanted_flag(id + 1).set(1);
  run(0x116B, 0x05F9);
  EXPECT_EQ(guest_bytes(sysv::sprite_pixels(id).get(), size), sprite_pixels_in_file(pat, raw));
  DirEntry next = sprite_directory(pat)[id + 1];
  EXPECT_EQ(guest_bytes(sysv::sprite_pixels(id + 1).get(), uint16_t(next.w * next.h)),
            sprite_pixels_in_file(pat, next));
}

struct StartupFailure {
  const char *variant;
  const char *message;
};

TEST_F(DataLoadingTest, StartupFailuresPrintTheirMessageAndEndWithStatusOne) {
  const StartupFailure cases[] = {
      {"--variant missing-kez.dat", "kez.dat file not found !!\n\n"},
      {"--variant missing-vsprite.pat", "vsprite.pat file not found !!\n\n"},
      {"--variant truncated-vsprite.pat",
       "vsprite.pat is damaged: its directory gives 8080482 bytes of sprites, only 255044 lie before it\n"},
  };
  for (const StartupFailure &f : cases) {
    SCOPED_TRACE(f.variant);
    DemoFolder folder(f.variant);
    start(folder);
    kit_capture_stdout();
    int status = run(0x116B, 0x0004);
    std::fflush(stdout);
    EXPECT_EQ(kit_captured_stdout(), f.message);
    EXPECT_EQ(status, 1);
  }
}

struct PacketCase {
  const char *what;
  Bytes packed;
  uint16_t count;
  Bytes want;
};

TEST(RunLengthDecoder, PacketTable) {
  // Each case exercises one packet rule. For example, 00h is an empty literal of one byte and 80h
  // 55h an empty run of two, so only 82h 07h writes.
  const PacketCase cases[] = {
      {"run cut by the end", {0x85, 0x11}, 3, {0x11, 0x11, 0x11}},
      {"empty packets take one and two bytes", {0x00, 0x80, 0x55, 0x82, 0x07}, 2, {0x07, 0x07}},
      {"literal", {0x03, 1, 2, 3, 0x81, 9}, 4, {1, 2, 3, 9}},
      {"literal cut by the end", {0x05, 1, 2, 3, 4, 5}, 2, {1, 2}},
      {"count zero reads one packet and writes nothing", {0x83, 0x44}, 0, {}},
  };
  for (const PacketCase &pc : cases) {
    SCOPED_TRACE(pc.what);
    kit_reset();
    heap_init(0x3000, 0xA000);
    crt_register();
    recomp_register_all();
    kit_poke(0x4000, 0, pc.packed);
    // The EEh fill lets the byte just past the expected output show any write beyond the count.
    kit_poke(0x5000, 0, Bytes(16, 0xEE));
    // The source is 4000:0000 and the destination 5000:0000, each passed as offset then segment,
    // followed by the count.
    kit_call(0x116B, 0x0DE9, {0, 0x4000, 0, 0x5000, pc.count, 0});
    Bytes got = kit_peek(0x5000, 0, pc.want.size() + 1);
    EXPECT_EQ(Bytes(got.begin(), got.end() - 1), pc.want);
    EXPECT_EQ(got.back(), 0xEE) << "nothing written past the count";
  }
}

TEST(RunLengthDecoder, LongestPackets) {
  kit_reset();
  crt_register();
  recomp_register_all();
  // A 127-byte literal (7Fh) is followed by a 127-byte run (FFh), the largest count each packet
  // kind carries, for 254 bytes in all.
  Bytes packed{0x7F};
  for (int i = 0; i < 127; ++i) packed.push_back(uint8_t(i));
  packed.push_back(0xFF);
  packed.push_back(0xAB);
  kit_poke(0x4000, 0, packed);
  kit_call(0x116B, 0x0DE9, {0, 0x4000, 0, 0x5000, 254, 0});
  Bytes got = kit_peek(0x5000, 0, 254);
  for (int i = 0; i < 127; ++i) EXPECT_EQ(got[i], i);
  for (int i = 127; i < 254; ++i) EXPECT_EQ(got[i], 0xAB);
}

}  // namespace

namespace {

// A kez.dat of our own whose first path has the count byte FFh: 127 steps
// and the loop flag, 508 position bytes.
TEST_F(DataLoadingTest, CountFFhMeans127LoopingSteps) {
  DemoFolder folder;
  // The palette is 768 bytes of 7. Path 0's count FFh means 127 steps plus the loop bit, so 254
  // bytes of x and then 254 of y follow.
  Bytes kez(768, 7);
  kez.push_back(0xFF);
  for (int i = 0; i < 127 * 4; ++i) kez.push_back(uint8_t(i));
  // The other paths have no steps, and one of them has only the loop bit. The file holds four
  // paths, so the fonts begin right after these bytes.
  for (uint8_t count : {0x00, 0x80, 0x00}) kez.push_back(count);
  size_t paths_end = kez.size();
  kez.resize(paths_end + 760 + 1520 + 4864 + 1344 + 2592, 0x5A);
  folder.put("kez.dat", kez);
  start(folder);
  ASSERT_EQ(run(0x116B, 0x0004), -1);
  GuestLoc row = sysv::path_tables.row(0);
  EXPECT_EQ(GuestU8{row}.get(), 0xFF);
  EXPECT_EQ(guest_bytes(GuestFar{row.at(1)}.get(), 254), Bytes(kez.begin() + 769, kez.begin() + 769 + 254));
  EXPECT_EQ(guest_bytes(GuestFar{row.at(5)}.get(), 254), Bytes(kez.begin() + 769 + 254, kez.begin() + 769 + 508));
  EXPECT_EQ(GuestU8{sysv::path_tables.row(2)}.get(), 0x80);
  EXPECT_EQ(guest_bytes(sysv::font_small.get(), 4), Bytes(4, 0x5A)) << "the font follows the last count byte";
}

}  // namespace

namespace {

TEST_F(DataLoadingTest, OnlyTheLastSpriteRequested) {
  DemoFolder folder;
  start(folder);
  run(0x116B, 0x0004);
  Bytes pat = folder.get("vsprite.pat");
  std::vector<DirEntry> dir = sprite_directory(pat);
  // The last sprite's pixels end just where the directory begins, so its offset is the sum of
  // every earlier entry.
  sysv::sprite_wanted_flag(207).set(1);
  run(0x116B, 0x05F9);
  for (int id = 0; id < 207; ++id) ASSERT_TRUE(far_is_null(sysv::sprite_pixels(id).get())) << id;
  EXPECT_EQ(guest_bytes(sysv::sprite_pixels(207).get(), uint16_t(dir[207].w * dir[207].h)),
            sprite_pixels_in_file(pat, dir[207]));
}

}  // namespace

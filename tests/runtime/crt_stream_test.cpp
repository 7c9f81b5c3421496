/*
 * Tests the runtime's stream natives (fopen, fread, fwrite, fseek, fclose, puts and
 * _dos_findfirst) against files in a GameFolder. A stream is a far pointer to a 16-byte record in
 * a zeroed table at crt_file_seg, the first heap block, whose bytes hold the flags and the handle.
 * fopen hands out records by index and fclose zeroes them again. call pushes arguments as
 * translated code does and checks that SP comes back to the stack top, as after a far return that
 * leaves the arguments to the caller. The tests cover open modes, slot exhaustion, whole-item
 * reads with end and error marks, segment wrap, seeks, rejected pointers, name matching and
 * replacement of a written file at close.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/crt.h"
#include "runtime/heap.h"
#include "runtime/memory.h"
#include "tests/runtime/game_folder.h"
#include "tests/support/capture.h"
#include "tests/support/testkit.h"

namespace {

using namespace crt_entry;

constexpr uint16_t kHeapStart = 0x38CD;
constexpr uint16_t kHeapEnd = 0xA000;
constexpr uint16_t kNameOff = 0x0100;
constexpr uint16_t kModeOff = 0x0200;
constexpr uint16_t kBufSeg = 0x3000;

// Split a 32-bit far pointer, segment in the high half, into the offset and segment words pushed
// to the natives.
uint16_t lo(uint32_t v) { return static_cast<uint16_t>(v); }
uint16_t hi(uint32_t v) { return static_cast<uint16_t>(v >> 16); }

class CrtStreamTest : public testing::Test {
 protected:
  GameFolder folder;

  void SetUp() override {
    kit_reset();
    // The heap is set up before crt_init because crt_init takes its stream table as the first heap
    // block.
    heap_init(kHeapStart, kHeapEnd);
    crt_register();
    crt_init();
  }
  // Closes any stream a test leaves open.
  void TearDown() override { crt_init(); }

  // Calls a native as translated code does and checks that it returned as
  // RETF does, leaving the caller to remove its arguments.
  uint16_t call(uint16_t off, std::initializer_list<uint16_t> args) {
    kit_call(kCrtCodeSeg, off, args);
    // SP back at the top means the native removed only its return address and left the arguments.
    EXPECT_EQ(g_cpu.sp, kKitStackTop) << std::hex << off;
    return g_cpu.ax;
  }
  uint32_t fopen(const std::string &name, const std::string &mode) {
    kit_poke_str(g_cpu.ds, kNameOff, name);
    kit_poke_str(g_cpu.ds, kModeOff, mode);
    call(kFopen, {kNameOff, g_cpu.ds, kModeOff, g_cpu.ds});
    // The result far pointer is DX:AX, packed with the segment in the high half; a null is 0.
    return uint32_t(g_cpu.dx) << 16 | g_cpu.ax;
  }
  uint16_t fread(uint32_t fp, uint16_t off, uint16_t size, uint16_t count) {
    return call(kFread, {off, kBufSeg, size, count, lo(fp), hi(fp)});
  }
  uint16_t fwrite(uint32_t fp, uint16_t off, uint16_t size, uint16_t count) {
    return call(kFwrite, {off, kBufSeg, size, count, lo(fp), hi(fp)});
  }
  uint16_t fseek(uint32_t fp, int32_t offset, uint16_t origin) {
    uint32_t u = static_cast<uint32_t>(offset);
    // The 32-bit offset goes after the stream pointer as two words, low first, and the origin
    // last.
    return call(kFseek, {lo(fp), hi(fp), lo(u), hi(u), origin});
  }
  uint16_t fclose(uint32_t fp) { return call(kFclose, {lo(fp), hi(fp)}); }
  uint8_t flags(uint32_t fp) { return rd8(hi(fp), static_cast<uint16_t>(lo(fp) + kGuestFileFlags)); }
};

TEST_F(CrtStreamTest, StreamNativesAreRegisteredByName) {
  struct Row {
    uint16_t off;
    const char *name;
  } rows[] = {{kFclose, "fclose"}, {kFopen, "fopen"}, {kFread, "fread"},
              {kFwrite, "fwrite"}, {kPuts, "puts"},   {kFseek, "fseek"},
              {kFindfirst, "_dos_findfirst"}};
  for (const Row &r : rows) {
    const char *name = nullptr;
    // Resolves the native at the load segment plus kCrtCodeSeg and reports the name it was
    // registered under.
    EXPECT_NE(far_lookup_ex(static_cast<uint16_t>(g_load_seg + kCrtCodeSeg), r.off, nullptr, &name), nullptr);
    EXPECT_STREQ(name, r.name);
  }
}

TEST_F(CrtStreamTest, GuestFileBlockIsTheFirstHeapBlockAndZeroed) {
  // The test repeats the set-up so that crt_init alone runs on a heap first filled with EEh.
  kit_reset();
  heap_init(kHeapStart, kHeapEnd);
  for (uint32_t k = 0; k < 400; ++k) ram[lin_addr(kHeapStart, 0) + k] = 0xEE;
  crt_init();
  EXPECT_EQ(crt_file_seg, kHeapStart);
  // 320 bytes, 20 records of 16, are zeroed and nothing more, so byte 320 keeps EEh and the next
  // allocation begins 20 paragraphs later.
  EXPECT_EQ(g_mem_writes, 320u);
  EXPECT_EQ(kit_peek(kHeapStart, 0, 320), std::vector<uint8_t>(320, 0));
  EXPECT_EQ(ram[lin_addr(kHeapStart, 320)], 0xEE);
  EXPECT_EQ(heap_alloc_paras(512), kHeapStart + 20);
}

TEST_F(CrtStreamTest, InitClosesLeftoverStreams) {
  folder.put("KEZ.DAT", "k");
  // The first stream is record 0; getting it again after crt_init shows the earlier one was
  // closed.
  ASSERT_EQ(fopen("KEZ.DAT", "rb"), uint32_t(crt_file_seg) << 16);
  crt_init();
  EXPECT_EQ(fopen("KEZ.DAT", "rb"), uint32_t(crt_file_seg) << 16);
}

TEST_F(CrtStreamTest, OpenModesSetTheRecordAndTheHostMode) {
  folder.put("KEZ.DAT", "0123456789");
  struct Case {
    const char *name, *mode;
    uint8_t flags;
    const char *after_write;  // file contents after writing "AB" at the start
  } cases[] = {
      {"kez.dat", "rb", 0x01, "0123456789"},  {"KEZ.DAT", "r", 0x01, "0123456789"},
      {"KEZ.DAT", "rt", 0x01, "0123456789"},  {"Kez.Dat", "r+", 0x03, "AB23456789"},
      {"KEZ.DAT", "r+b", 0x03, "AB23456789"}, {"KEZ.DAT", "ab", 0x02, "0123456789AB"},
      {"KEZ.DAT", "wt", 0x02, "AB"},          {"KEZ.DAT", "w+b", 0x03, "AB"},
  };
  kit_poke(kBufSeg, 0, {'A', 'B'});
  // Bit 01h marks reading and 02h writing, and names match whatever their case. The first stream
  // gets handle 5. Writing 1x2 puts "AB" at the start for r+, at the end for a, and over a
  // truncated file for w.
  for (const Case &k : cases) {
    folder.put("KEZ.DAT", "0123456789");
    uint32_t fp = fopen(k.name, k.mode);
    ASSERT_EQ(fp, uint32_t(crt_file_seg) << 16) << k.mode;
    EXPECT_EQ(flags(fp), k.flags) << k.mode;
    EXPECT_EQ(rd8(crt_file_seg, kGuestFileHandle), 5) << k.mode;
    fwrite(fp, 0, 1, 2);
    EXPECT_EQ(fclose(fp), 0);
    EXPECT_EQ(folder.get("KEZ.DAT"), k.after_write) << k.mode;
  }
}

TEST_F(CrtStreamTest, FailedOpensReturnNull) {
  folder.put("KEZ.DAT", "k");
  struct Case {
    const char *name, *mode;
  } cases[] = {{"MISSING.DAT", "rb"}, {"SUB\\NEW.DAT", "wb"}, {"..\\game\\KEZ.DAT", "rb"},
               {"..\\ESCAPE.DAT", "wb"}, {"KEZ.DAT", ""}, {"KEZ.DAT", "b"}};
  // The failures are a missing file, a subfolder, two paths that leave the game folder, and modes
  // with no r, w or a.
  for (const Case &k : cases) {
    // Both halves start at 1111h so the expected 0 shows DX and AX were both written.
    g_cpu.dx = g_cpu.ax = 0x1111;
    EXPECT_EQ(fopen(k.name, k.mode), 0u) << k.name << " " << k.mode;
  }
  // The escaping write must not create anything one level above the game folder.
  EXPECT_FALSE(std::filesystem::exists(folder.root / "ESCAPE.DAT"));
}

TEST_F(CrtStreamTest, CreatingKeepsTheGuestCase) {
  struct Case {
    const char *mode;
    uint8_t flags;
  } cases[] = {{"wb", kGuestFileWrite}, {"ab", kGuestFileWrite}, {"a+", kGuestFileRead | kGuestFileWrite}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.mode);
    std::filesystem::remove(folder.game / "Score.Dat");
    // The drive prefix is dropped and the file is created with the case the guest gave; names()
    // then shows no other file was left behind.
    uint32_t fp = fopen("C:\\Score.Dat", k.mode);
    ASSERT_NE(fp, 0u);
    EXPECT_EQ(flags(fp), k.flags);
    fclose(fp);
    EXPECT_EQ(folder.names(), std::set<std::string>{"Score.Dat"});
  }
}

TEST_F(CrtStreamTest, TwentyStreamsThenNullAndSlotReuse) {
  folder.put("KEZ.DAT", "k");
  for (int i = 0; i < kCrtStreams; ++i) {
    uint32_t fp = fopen("KEZ.DAT", "rb");
    // Record i lies at 16*i in crt_file_seg and carries handle i+5; after kCrtStreams opens the
    // next one fails.
    EXPECT_EQ(fp, uint32_t(crt_file_seg) << 16 | (16 * i));
    EXPECT_EQ(rd8(hi(fp), static_cast<uint16_t>(lo(fp) + kGuestFileHandle)), i + 5);
  }
  EXPECT_EQ(fopen("KEZ.DAT", "rb"), 0u);
  // Record 70h is index 7; closing zeroes its 16 bytes and the next open takes it as the only free
  // record.
  uint32_t seventh = uint32_t(crt_file_seg) << 16 | 0x70;
  EXPECT_EQ(fclose(seventh), 0);
  EXPECT_EQ(kit_peek(crt_file_seg, 0x70, 16), std::vector<uint8_t>(16, 0));
  EXPECT_EQ(fopen("KEZ.DAT", "rb"), seventh);
  EXPECT_EQ(flags(seventh), kGuestFileRead);
}

TEST_F(CrtStreamTest, ShortReadsCountWholeItemsAndMarkTheEnd) {
  std::string data;
  for (int i = 0; i < 2500; ++i) data.push_back(static_cast<char>('a' + i % 26));
  folder.put("DATA.BIN", data);
  struct Case {
    uint16_t size, count, items;
    uint32_t stored;
    uint8_t flags;
  } cases[] = {
      {1000, 3, 2, 2500, 0x11}, {1250, 2, 2, 2500, 0x01}, {2500, 1, 1, 2500, 0x01},
      {0, 5, 0, 0, 0x01},       {7, 0, 0, 0, 0x01},       {1, 2500, 2500, 2500, 0x01},
      {2501, 1, 0, 2500, 0x11},
  };
  // Reads count whole items. 1000x3 on 2500 bytes stores all 2500 but returns 2 and adds the end
  // mark 10h. 1250x2 ends exactly at the end of the file without that mark. A size or count of 0
  // reads nothing, and 2501x1 stores 2500 bytes yet returns 0.
  for (const Case &k : cases) {
    uint32_t fp = fopen("data.bin", "rb");
    // The buffer is cleared so bytes stored by the previous case can't pass for this one.
    for (uint32_t i = 0; i < 2600; ++i) ram[lin_addr(kBufSeg, 0) + i] = 0;
    EXPECT_EQ(fread(fp, 0, k.size, k.count), k.items) << k.size << "x" << k.count;
    EXPECT_EQ(flags(fp), k.flags) << k.size << "x" << k.count;
    std::vector<uint8_t> got = kit_peek(kBufSeg, 0, 2600);
    std::vector<uint8_t> want(2600, 0);
    std::copy(data.begin(), data.begin() + k.stored, want.begin());
    EXPECT_EQ(got, want) << k.size << "x" << k.count;
    fclose(fp);
  }
}

TEST_F(CrtStreamTest, ReadWrapsAtTheSegmentEnd) {
  std::string data;
  for (int i = 0; i < 32; ++i) data.push_back(static_cast<char>(0x40 + i));
  folder.put("DATA.BIN", data);
  uint32_t fp = fopen("DATA.BIN", "rb");
  // 32 bytes at FFF0h: 16 before the wrap and 16 from offset 0.
  EXPECT_EQ(fread(fp, 0xFFF0, 32, 1), 1);
  std::vector<uint8_t> want(data.begin(), data.end());
  EXPECT_EQ(kit_peek(kBufSeg, 0xFFF0, 16), std::vector<uint8_t>(want.begin(), want.begin() + 16));
  EXPECT_EQ(kit_peek(kBufSeg, 0x0000, 16), std::vector<uint8_t>(want.begin() + 16, want.end()));
  // The byte just past 3000:FFFF in linear memory stays 0, so nothing carried into the next
  // segment.
  EXPECT_EQ(ram[lin_addr(kBufSeg, 0xFFFF) + 1], 0);
}

// Transfers longer than one host buffer of 4096 bytes: every byte lands at
// its own place, whatever the buffer's offset in its segment.
TEST_F(CrtStreamTest, LongReadsAndWritesKeepEveryByteInPlace) {
  auto content = [](uint32_t n) {
    std::string s;
    // Byte i is i*7 mod 251; 251 does not divide 4096, so a piece landing at the wrong place shows
    // a different byte.
    for (uint32_t i = 0; i < n; ++i) s.push_back(static_cast<char>(i * 7 % 251));
    return s;
  };
  struct Case {
    uint32_t file;
    uint16_t off, size, count, items;
    uint32_t stored;
    uint8_t flags;
  } cases[] = {
      {9000, 0xF800, 9000, 1, 1, 9000, 0x01},  // three pieces, wrapping in the second
      {8192, 0x0100, 4096, 2, 2, 8192, 0x01},  // exactly two pieces
      {4096, 0x0100, 1, 5000, 4096, 4096, 0x11},
      {4097, 0x0100, 4097, 1, 1, 4097, 0x01},
      {4100, 0x0100, 1000, 5, 4, 4100, 0x11},
  };
  // The 4096-byte file read as 1x5000 yields 4096 items and the end mark; 4100 bytes read as
  // 1000x5 store all 4100 bytes yet count 4 items.
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.file << " bytes read as " << k.size << "x" << k.count);
    std::string data = content(k.file);
    folder.put("BIG.BIN", data);
    // 16 EEh bytes beyond the stored part show the read stopped there; the 16-bit offset wraps
    // just as the native's does.
    for (uint32_t i = 0; i < k.stored + 16; ++i) wr8(kBufSeg, static_cast<uint16_t>(k.off + i), 0xEE);
    uint32_t fp = fopen("BIG.BIN", "rb");
    EXPECT_EQ(fread(fp, k.off, k.size, k.count), k.items);
    EXPECT_EQ(flags(fp), k.flags);
    fclose(fp);
    for (uint32_t i = 0; i < k.stored + 16; ++i) {
      uint16_t at = static_cast<uint16_t>(k.off + i);
      int want = i < k.stored ? static_cast<uint8_t>(data[i]) : 0xEE;
      ASSERT_EQ(rd8(kBufSeg, at), want) << "byte " << i;
    }
    // The same bytes written back from the buffer make the same file.
    fp = fopen("COPY.BIN", "wb");
    // Written as single-byte items, so the count returned equals the byte count.
    EXPECT_EQ(fwrite(fp, k.off, 1, static_cast<uint16_t>(k.stored)), k.stored);
    fclose(fp);
    EXPECT_EQ(folder.get("COPY.BIN"), data.substr(0, k.stored));
  }
}

TEST_F(CrtStreamTest, SeeksMoveAndClearTheEndMark) {
  folder.put("TEN.BIN", "0123456789");
  uint32_t fp = fopen("TEN.BIN", "rb");
  // Seeking to the end leaves nothing to read, so the read returns 0 and sets the end mark 10h;
  // the seek back to the start clears it.
  EXPECT_EQ(fseek(fp, 0, 2), 0);
  EXPECT_EQ(fread(fp, 0, 1, 1), 0);
  EXPECT_EQ(flags(fp), 0x11);
  EXPECT_EQ(fseek(fp, 0, 0), 0);
  EXPECT_EQ(flags(fp), 0x01);
  struct Case {
    int32_t offset;
    uint16_t origin, ax;
    char next;  // byte read after the seek; 0 when none
  } cases[] = {
      {4, 0, 0, '4'}, {2, 1, 0, '7'}, {-3, 2, 0, '7'}, {-2, 1, 0, '6'},
      {0, 3, 0xFFFF, '7'}, {-1, 0, 0xFFFF, '8'}, {100, 0, 0, 0},
  };
  // Each read advances one byte. Seek 4 reads '4', +2 from 5 reads '7', -3 from the end reads '7'
  // and -2 from 8 reads '6'. Origin 3 and -1 from the start fail with FFFFh and leave the position
  // at 7 then 8. 100 from the start succeeds with nothing to read.
  for (const Case &k : cases) {
    EXPECT_EQ(fseek(fp, k.offset, k.origin), k.ax) << k.offset << "/" << k.origin;
    ram[lin_addr(kBufSeg, 0)] = 0;
    fread(fp, 0, 1, 1);
    EXPECT_EQ(rd8(kBufSeg, 0), static_cast<uint8_t>(k.next)) << k.offset << "/" << k.origin;
  }
}

TEST_F(CrtStreamTest, BadFilePointersFailEveryNative) {
  folder.put("TEN.BIN", "0123456789");
  uint32_t good = fopen("TEN.BIN", "r+b");
  uint32_t closed = good + 16;
  // The bad pointers are the middle of a record, the other segment, offset 140h past the 20
  // records, a record never opened, null, and offset FFF0h.
  uint32_t bad[] = {good + 8, good ^ 0x10000u, uint32_t(crt_file_seg) << 16 | 0x140, closed, 0u,
                    uint32_t(crt_file_seg) << 16 | 0xFFF0};
  std::vector<uint8_t> records = kit_peek(crt_file_seg, 0, 320);
  for (uint32_t fp : bad) {
    EXPECT_EQ(fclose(fp), 0xFFFF) << std::hex << fp;
    EXPECT_EQ(fseek(fp, 0, 0), 0xFFFF) << std::hex << fp;
    EXPECT_EQ(fread(fp, 0, 1, 4), 0) << std::hex << fp;
    EXPECT_EQ(fwrite(fp, 0, 1, 4), 0) << std::hex << fp;
  }
  // The record table is unchanged and the good stream still reads from its start.
  EXPECT_EQ(kit_peek(crt_file_seg, 0, 320), records);
  EXPECT_EQ(fread(good, 0, 1, 4), 4);
  EXPECT_EQ(kit_peek_str(kBufSeg, 0, 4), "0123");
}

TEST_F(CrtStreamTest, WritesWrapAndRefusalsMarkAnError) {
  for (int i = 0; i < 16; ++i) wr8(kBufSeg, static_cast<uint16_t>(0xFFF8 + i), static_cast<uint8_t>('A' + i));
  uint32_t fp = fopen("OUT.BIN", "wb");
  // 4x4 from FFF8h takes 8 bytes before the wrap and 8 after, giving A to P; a size or count of 0
  // writes nothing and sets no flag.
  EXPECT_EQ(fwrite(fp, 0xFFF8, 4, 4), 4);
  EXPECT_EQ(fwrite(fp, 0, 0, 4), 0);
  EXPECT_EQ(fwrite(fp, 0, 4, 0), 0);
  EXPECT_EQ(flags(fp), kGuestFileWrite);
  fclose(fp);
  EXPECT_EQ(folder.get("OUT.BIN"), "ABCDEFGHIJKLMNOP");
  fp = fopen("OUT.BIN", "rb");
  // Writing to a stream opened for reading returns 0, sets the error flag and leaves the file
  // alone.
  EXPECT_EQ(fwrite(fp, 0, 2, 3), 0);
  EXPECT_EQ(flags(fp), kGuestFileRead | kGuestFileError);
  fclose(fp);
  EXPECT_EQ(folder.get("OUT.BIN"), "ABCDEFGHIJKLMNOP");
  // The other way round: a read refused by a stream for writing is an
  // error, not the end of the file.
  fp = fopen("OUT.BIN", "ab");
  EXPECT_EQ(fread(fp, 0, 2, 3), 0);
  EXPECT_EQ(flags(fp), kGuestFileWrite | kGuestFileError);
  fclose(fp);
}

TEST_F(CrtStreamTest, PutsPrintsAtMost511CharactersAndANewline) {
  std::string text(600, 'q');
  kit_poke_str(kBufSeg, 0x10, text);
  // AX is preset so the expected 0 shows puts returns 0.
  g_cpu.ax = 0x5555;
  kit_capture_stdout();
  EXPECT_EQ(call(kPuts, {0x10, kBufSeg}), 0);
  EXPECT_EQ(kit_captured_stdout(), std::string(511, 'q') + "\n");
}

TEST_F(CrtStreamTest, FindFirstDescribesOneNamedFile) {
  folder.put("score.dat", std::string(85, 's'));
  folder.put("verylongname.dat", "v");
  folder.put("*.DAT", "w");
  // Both ends of a-z and the characters just outside them.
  folder.put("a`{z.dat", "edge");
  folder.put("big.dat", std::string(0x12345, 'b'));
  struct Case {
    const char *path;
    uint16_t ax;
    uint32_t size;
    const char *name;
  } cases[] = {
      {"SCORE.DAT", 0, 85, "SCORE.DAT"},   {"c:\\score.dat", 0, 85, "SCORE.DAT"},
      {"VeryLongName.Dat", 0, 1, "VERYLONGNAME"}, {"*.dat", 0, 1, "*.DAT"},
      {"A`{Z.DAT", 0, 4, "A`{Z.DAT"},      {"BIG.DAT", 0, 0x12345, "BIG.DAT"},
      {"*.PAT", 2, 0, ""},                 {"MISSING.DAT", 2, 0, ""},
      {"..\\game\\score.dat", 2, 0, ""},
  };
  for (const Case &k : cases) {
    kit_poke_str(g_cpu.ds, kNameOff, k.path);
    kit_poke(kBufSeg, 0x400, std::vector<uint8_t>(48, 0xEE));
    // The arguments are the name's far pointer, the word 16h, then the record's far pointer; a
    // failure returns 2 and leaves the record untouched.
    EXPECT_EQ(call(kFindfirst, {kNameOff, g_cpu.ds, 0x16, 0x400, kBufSeg}), k.ax) << k.path;
    if (k.ax) {
      EXPECT_EQ(rd8(kBufSeg, 0x400), 0xEE) << k.path;
      continue;
    }
    // On success the first 21 bytes and the four at offset 22 are zero. Names come back with only
    // a to z upper-cased, and long ones are cut to 12 characters. "*.dat" finds only the file
    // literally named "*.DAT".
    EXPECT_EQ(kit_peek(kBufSeg, 0x400, 21), std::vector<uint8_t>(21, 0)) << k.path;
    EXPECT_EQ(rd8(kBufSeg, 0x400 + kFindDataAttr), 0x20);
    EXPECT_EQ(rd32(kBufSeg, 0x400 + 22), 0u);
    EXPECT_EQ(rd32(kBufSeg, 0x400 + kFindDataSize), k.size) << k.path;
    EXPECT_EQ(kit_peek_str(kBufSeg, 0x400 + kFindDataName), k.name);
    EXPECT_EQ(rd8(kBufSeg, 0x400 + kFindDataBytes), 0xEE) << "past the record";
  }
}

}  // namespace

namespace {

TEST_F(CrtStreamTest, EmptyingStreamReplacesTheFileOnlyWhenClosed) {
  folder.put("score.dat", "old table");
  // Opening for writing leaves the old contents in place while writing; the close puts the new
  // data under the name and leaves no other file.
  uint32_t fp = fopen("score.dat", "wb");
  ASSERT_NE(fp, 0u);
  kit_poke_str(kBufSeg, 0, "new");
  EXPECT_EQ(fwrite(fp, 0, 3, 1), 1);
  EXPECT_EQ(folder.get("score.dat"), "old table") << "the old file stands until the close";
  EXPECT_EQ(fclose(fp), 0);
  EXPECT_EQ(folder.get("score.dat"), "new");
  EXPECT_EQ(folder.names(), std::set<std::string>{"score.dat"});
}

// A folder in the way of the new file stands for a folder where nothing
// can be created, for root as for anyone.
TEST_F(CrtStreamTest, FileThatCannotBeReplacedIsWrittenInPlace) {
  folder.put("score.dat", "old table");
  // A folder named score.dat.new stands in the way, so the stream writes score.dat itself and the
  // folder stays.
  std::filesystem::create_directory(folder.game / "score.dat.new");
  // Nothing is said, at the open or at the close, which renames nothing.
  std::string err = kit_stderr_of([&] {
    uint32_t fp = fopen("score.dat", "wb");
    ASSERT_NE(fp, 0u);
    kit_poke_str(kBufSeg, 0, "new");
    EXPECT_EQ(fwrite(fp, 0, 3, 1), 1);
    EXPECT_EQ(fclose(fp), 0);
  });
  EXPECT_EQ(err, "");
  EXPECT_EQ(folder.get("score.dat"), "new");
  EXPECT_TRUE(std::filesystem::is_directory(folder.game / "score.dat.new"));
}

TEST_F(CrtStreamTest, FileThatCannotBeWrittenEitherWaySaysSo) {
  // With both names taken by folders, fopen returns null and stderr names the file.
  std::filesystem::create_directory(folder.game / "score.dat");
  std::filesystem::create_directory(folder.game / "score.dat.new");
  std::string err = kit_stderr_of([&] { EXPECT_EQ(fopen("score.dat", "wb"), 0u); });
  EXPECT_NE(err.find("score.dat: cannot be written, the old file is kept"), std::string::npos);
}

}  // namespace

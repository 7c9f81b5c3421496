/*
 * Tests mz_load, which puts an MZ executable read from disk at a load segment with its prefix one
 * paragraph below, or the built-in image when no file is usable, and fills a LoadInfo with the
 * entry registers, sizes and heap start. The fixture builds a file from an MzLayout in a scratch
 * path, loads it at 0800h unless told otherwise and reads the results straight from ram. A
 * missing, non-MZ, folder or FIFO path gives the built-in image without a word, while a rejected
 * header prints a line and returns -1.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/image.h"
#include "runtime/loader.h"
#include "runtime/memory.h"
#include "tests/support/scratch.h"
#include "tests/support/testkit.h"

namespace {

// The defaults form a valid file: a 64-byte header before a module of 99,680 - 64 = 99,616 bytes,
// with cs and ss given relative to the load segment.
struct MzLayout {
  uint32_t file_bytes = 100000;
  uint16_t cblp = 0x0160;  // 195 pages, 352 bytes in the last: 99,680 bytes
  uint16_t cp = 195;
  uint16_t cparhdr = 4;  // room for the relocation entries at 1Ch
  uint16_t minalloc = 0x0100;
  uint16_t cs = 0x0010, ip = 0x0020, ss = 0x0030, sp = 0x0040;
  uint16_t lfarlc = 0x1C;
  std::vector<std::pair<uint16_t, uint16_t>> relocs;  // offset, segment
  // When false the two signature bytes are written swapped, which the loader does not take as MZ.
  bool mz = true;
};

void put16(std::vector<uint8_t> &f, size_t at, uint16_t v) {
  f[at] = static_cast<uint8_t>(v);
  f[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The module byte at offset i carries a pattern, so a misplaced copy shows.
uint8_t module_byte(uint32_t i) { return static_cast<uint8_t>(i * 7 + 3); }

// Lays out the whole file: each byte after the header holds module_byte of its module offset, the
// header words are written over that, and relocation entries follow from lfarlc. Entries that
// would run past the file are left out while the count at 06h still includes them, so a header can
// describe a table beyond the end.
std::vector<uint8_t> mz_bytes(const MzLayout &s) {
  std::vector<uint8_t> f(s.file_bytes);
  uint32_t header = s.cparhdr * 16u;
  for (uint32_t i = header; i < f.size(); ++i) f[i] = module_byte(i - header);
  f[0] = s.mz ? 'M' : 'Z';
  f[1] = s.mz ? 'Z' : 'M';
  put16(f, 0x02, s.cblp);
  put16(f, 0x04, s.cp);
  put16(f, 0x06, static_cast<uint16_t>(s.relocs.size()));
  put16(f, 0x08, s.cparhdr);
  put16(f, 0x0A, s.minalloc);
  put16(f, 0x0E, s.ss);
  put16(f, 0x10, s.sp);
  put16(f, 0x14, s.ip);
  put16(f, 0x16, s.cs);
  put16(f, 0x18, s.lfarlc);
  for (size_t i = 0; i < s.relocs.size(); ++i) {
    size_t at = s.lfarlc + 4 * i;
    if (at + 4 > f.size()) break;
    put16(f, at, s.relocs[i].first);
    put16(f, at + 2, s.relocs[i].second);
  }
  return f;
}

class LoaderTest : public testing::Test {
 protected:
  void SetUp() override {
    kit_reset();
    // Starting at 1000h lets a test see that loading sets g_load_seg to the load segment.
    g_load_seg = 0x1000;
    path_ = scratch_path("test.exe");
  }

  void write(const std::vector<uint8_t> &bytes) {
    std::FILE *f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) {
      ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
  }

  int load(const MzLayout &s, const char *tail = nullptr, uint16_t seg = 0x0800) {
    write(mz_bytes(s));
    return load_file(tail, seg);
  }
  int load_file(const char *tail = nullptr, uint16_t seg = 0x0800) { return mz_load(path_.c_str(), seg, tail, &info_); }

  std::string path_;
  LoadInfo info_{};
};

// The prefix sits one paragraph below 0800h, and ss is the image's data segment 1ADFh moved up by
// 0800h.
void expect_builtin(const LoadInfo &i) {
  EXPECT_EQ(i.psp, 0x07F0);
  EXPECT_EQ(i.load, 0x0800);
  EXPECT_EQ(i.cs, 0x0800 + 0x134D);
  EXPECT_EQ(i.ip, 0x001A);
  EXPECT_EQ(i.ss, 0x22DF);
  EXPECT_EQ(i.sp, 0x2CBE);
  EXPECT_EQ(i.image_bytes, 118640u);
  EXPECT_EQ(i.relocs, 0);
  EXPECT_EQ(i.heap_start, 0x38CD);
}

TEST_F(LoaderTest, BuiltInImageWhenThereIsNoUsableExecutable) {
  EXPECT_EQ(mz_load(nullptr, 0x0800, nullptr, &info_), 0);
  expect_builtin(info_);
  EXPECT_EQ(g_load_seg, 0x0800);
  EXPECT_EQ(rd32(0x22DF, 0x1518), 1u);  // rand_seed placed with the image
  EXPECT_EQ(rd16(0x0800 + 0x10A7, 0x000A), 0xA400);
  // The image goes into ram directly, without any of the counted writes.
  EXPECT_EQ(g_mem_writes, 0u);

  std::string err = kit_stderr_of([&] {
    EXPECT_EQ(mz_load((path_ + ".missing").c_str(), 0x0800, nullptr, &info_), 0);
    MzLayout not_mz;
    not_mz.mz = false;
    EXPECT_EQ(load(not_mz), 0);
  });
  expect_builtin(info_);
  EXPECT_EQ(err, "");
}

TEST_F(LoaderTest, WhyAnExecutableIsNotUsed) {
  EXPECT_STREQ(mz_unusable(nullptr), "no file named");
  EXPECT_STREQ(mz_unusable((path_ + ".missing").c_str()), "not found");
  write({});
  EXPECT_STREQ(mz_unusable(path_.c_str()), "shorter than 100000 bytes");
  MzLayout s;
  s.file_bytes = 99999;
  write(mz_bytes(s));
  EXPECT_STREQ(mz_unusable(path_.c_str()), "shorter than 100000 bytes");
  s.mz = false;
  s.file_bytes = 100000;
  write(mz_bytes(s));
  EXPECT_STREQ(mz_unusable(path_.c_str()), "not an MZ executable");
  s.mz = true;
  write(mz_bytes(s));
  EXPECT_EQ(mz_unusable(path_.c_str()), nullptr);
}

// A folder or a FIFO named as the executable gives the built-in image at
// once: no read of a folder's "size", no wait for a writer.
TEST_F(LoaderTest, FoldersAndFifosGiveTheBuiltInImage) {
  std::string dir = path_ + ".d", fifo = path_ + ".fifo";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  std::string err = kit_stderr_of([&] {
    EXPECT_EQ(mz_load(dir.c_str(), 0x0800, nullptr, &info_), 0);
    expect_builtin(info_);
    EXPECT_EQ(mz_load(fifo.c_str(), 0x0800, nullptr, &info_), 0);
    expect_builtin(info_);
  });
  EXPECT_EQ(err, "");
  EXPECT_STREQ(mz_unusable(dir.c_str()), "a folder");
  EXPECT_STREQ(mz_unusable(fifo.c_str()), "not a regular file");
}

// ru_maxrss is the peak resident size, in kilobytes on Linux; a peak never drops, so a difference
// taken around a call is its growth.
long max_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// A file of a gigabyte (sparse: it takes no disk) whose header describes
// the usual 100,000-byte image: only that much is read.
TEST_F(LoaderTest, OnlyTheImageTheHeaderDescribesIsRead) {
  MzLayout s;
  write(mz_bytes(s));
  ASSERT_EQ(truncate(path_.c_str(), 1L << 30), 0);
  long before = max_rss_kb();
  ASSERT_EQ(load_file(), 0);
  EXPECT_LT(max_rss_kb() - before, 64 * 1024) << "kilobytes grown while loading";
  EXPECT_EQ(info_.image_bytes, 99680u - 64u);
  EXPECT_FALSE(info_.builtin);
  EXPECT_EQ(ram[lin_addr(0x0800, 0)], module_byte(0));
}

TEST_F(LoaderTest, ExecutablesBelow100000BytesAreIgnored) {
  MzLayout s;
  // cp 300 gives 299 × 512 + 352 bytes, far longer than the file.
  s.cp = 300;  // a header that would be bad if it were examined
  s.file_bytes = 99999;
  EXPECT_EQ(load(s), 0);
  expect_builtin(info_);
  s.file_bytes = 100000;
  EXPECT_EQ(kit_stderr_of([&] { EXPECT_EQ(load(s), -1); }), path_ + ": bad header\n");
}

TEST_F(LoaderTest, ImageSizeFromPageCountAndLastPage) {
  struct Case {
    uint16_t cblp, cp;
    uint32_t image;
  };
  // cblp 0 means a full last page, 200 × 512 = 102,400 bytes, and cblp 100 gives 199 × 512 + 100 =
  // 101,988. The heap starts at the load segment plus minalloc's 100h paragraphs plus the module's
  // paragraphs, rounded up.
  for (Case c : {Case{0, 200, 102400}, Case{100, 200, 101988}}) {
    SCOPED_TRACE(c.cblp);
    MzLayout s;
    s.cblp = c.cblp;
    s.cp = c.cp;
    s.file_bytes = 102400;
    ASSERT_EQ(load(s), 0);
    EXPECT_EQ(info_.image_bytes, c.image - 64);
    EXPECT_EQ(info_.heap_start, 0x0800 + 0x0100 + (c.image - 64 + 15) / 16);
  }
}

TEST_F(LoaderTest, ExecutableFromDiskIsPlacedAndReported) {
  MzLayout s;
  ASSERT_EQ(load(s, " a v"), 0);
  uint32_t module = 99680 - 64;
  EXPECT_EQ(info_.psp, 0x07F0);
  EXPECT_EQ(info_.load, 0x0800);
  // cs and ss are the header values plus the load segment, while ip and sp are kept as written.
  EXPECT_EQ(info_.cs, 0x0810);
  EXPECT_EQ(info_.ip, 0x0020);
  EXPECT_EQ(info_.ss, 0x0830);
  EXPECT_EQ(info_.sp, 0x0040);
  EXPECT_EQ(info_.image_bytes, module);
  EXPECT_EQ(info_.relocs, 0);
  EXPECT_EQ(info_.heap_start, 0x0800 + 0x0100 + (module + 15) / 16);
  // Segment 0800h is linear 8000h, so module byte i lands at 8000h + i, and the byte just past the
  // module stays 0.
  for (uint32_t i : {0u, 1u, 0x8000u, module - 1}) EXPECT_EQ(ram[0x8000 + i], module_byte(i)) << i;
  EXPECT_EQ(ram[0x8000 + module], 0);
  EXPECT_EQ(g_mem_writes, 0u);
}

TEST_F(LoaderTest, RelocationsAddTheLoadSegment) {
  MzLayout s;
  // Each entry is an offset, then a segment relative to the load segment: 1000:0002 patches linear
  // 18002h, and 0000:FFFF patches a word across 17FFFh and 18000h. Each patched word gains 0800h.
  s.relocs = {{0x0004, 0x0000}, {0x0002, 0x1000}, {0xFFFF, 0x0000}};
  ASSERT_EQ(load(s), 0);
  EXPECT_EQ(info_.relocs, 3);
  auto word = [](uint32_t i) { return static_cast<uint16_t>(module_byte(i) | (module_byte(i + 1) << 8)); };
  auto at = [](uint32_t l) { return static_cast<uint16_t>(ram[l] | (ram[l + 1] << 8)); };
  EXPECT_EQ(at(0x8004), static_cast<uint16_t>(word(4) + 0x0800));
  EXPECT_EQ(at(0x18002), static_cast<uint16_t>(word(0x10002) + 0x0800));
  EXPECT_EQ(at(0x17FFF), static_cast<uint16_t>(word(0xFFFF) + 0x0800));  // straddles a segment edge
  EXPECT_EQ(at(0x8002), word(2));
  EXPECT_EQ(at(0x8006), word(6));
  EXPECT_EQ(g_mem_writes, 0u);
}

TEST_F(LoaderTest, BadHeadersAreRejected) {
  // (100,000 - 65,534) / 4 gives 8616 entries.
  constexpr int kRelocsToEnd = (100000 - 0xFFFE) / 4;  // the last one ends 2 bytes before the end
  struct Case {
    const char *what;
    uint16_t cblp, cp, cparhdr, lfarlc;
    int relocs;
  };
  // 196 full pages are 100,352 bytes; one page of 512 bytes is less than a 21h-paragraph header of
  // 528; 4000h entries from FFF0h overrun the file; 8617 entries from FFFEh end at 100,002.
  const Case cases[] = {
      {"image longer than the file", 0, 196, 4, 0x1C, 0},
      {"image shorter than its header", 0, 1, 0x21, 0x1C, 0},
      {"relocation table past the end", 0x0160, 195, 4, 0xFFF0, 0x4000},
      {"last relocation entry cut by the end", 0x0160, 195, 4, 0xFFFE, kRelocsToEnd + 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    MzLayout s;
    s.cblp = c.cblp;
    s.cp = c.cp;
    s.cparhdr = c.cparhdr;
    s.lfarlc = c.lfarlc;
    s.relocs.assign(c.relocs, {0, 0});
    std::string err = kit_stderr_of([&] { EXPECT_EQ(load(s), -1); });
    EXPECT_EQ(err, path_ + ": bad header\n");
    EXPECT_EQ(ram[0x8000], 0);
  }
  // An image no longer than its header is an empty module, not a bad header.
  MzLayout empty;
  empty.cp = 1;
  empty.cblp = 64;
  // cp 1 and cblp 64 make a 64-byte image, all of it header.
  ASSERT_EQ(load(empty), 0);
  EXPECT_EQ(info_.image_bytes, 0u);
  EXPECT_EQ(info_.heap_start, 0x0800 + 0x0100);
  MzLayout full;
  full.lfarlc = 0xFFFE;
  full.relocs.assign(kRelocsToEnd, {0, 0});
  ASSERT_EQ(load(full), 0);
  EXPECT_EQ(info_.relocs, kRelocsToEnd);
}

TEST_F(LoaderTest, ImagesReachingTheVgaWindowAreRejected) {
  MzLayout s;
  // At 9000h the module's 1852h paragraphs would end at A852h, past A000h.
  std::string err = kit_stderr_of([&] { EXPECT_EQ(load(s, nullptr, 0x9000), -1); });
  EXPECT_EQ(err, path_ + ": image too large\n");

  uint16_t module_paras = (99680 - 64 + 15) / 16;
  // This minalloc puts the heap start at exactly A000h, which is refused; one paragraph less
  // starts it at 9FFFh.
  s.minalloc = static_cast<uint16_t>(0xA000 - 0x0800 - module_paras);
  err = kit_stderr_of([&] { EXPECT_EQ(load(s), -1); });
  EXPECT_EQ(err, path_ + ": image too large\n");
  EXPECT_EQ(ram[0x8000], 0);

  --s.minalloc;
  ASSERT_EQ(load(s), 0);
  EXPECT_EQ(info_.heap_start, 0x9FFF);
}

std::vector<uint8_t> psp_of(uint16_t load) { return kit_peek(static_cast<uint16_t>(load - 0x10), 0, 256); }

TEST_F(LoaderTest, PrefixHoldsTheCommandTail) {
  struct Case {
    const char *what;
    std::string tail;
    bool null;
  };
  const Case cases[] = {
      {"null", "", true},
      {"empty", "", false},
      {"short", " a v", false},
      {"130 characters", std::string(130, 'x'), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ram[lin_addr(0x07F0, 0x00F0)] = 0x55;  // stale byte the prefix must clear
    ASSERT_EQ(mz_load(nullptr, 0x0800, c.null ? nullptr : c.tail.c_str(), nullptr), 0);
    std::vector<uint8_t> psp = psp_of(0x0800);
    size_t n = std::min<size_t>(c.tail.size(), 126);
    std::vector<uint8_t> want(256, 0);
    // The prefix starts with CD 20, holds A000h in its word at 2, the tail length at 80h and the
    // tail from 81h ended by 0Dh, and is zero everywhere else. Tails are cut to 126 characters, so
    // the 130-character case puts 0Dh at FFh.
    want[0] = 0xCD;
    want[1] = 0x20;
    want[3] = 0xA0;
    want[0x80] = static_cast<uint8_t>(n);
    std::copy(c.tail.begin(), c.tail.begin() + n, want.begin() + 0x81);
    want[0x81 + n] = 0x0D;
    EXPECT_EQ(psp, want);
  }
}

TEST_F(LoaderTest, BuiltInImageIsNotCopiedWhereItWouldNotFit) {
  // At F309h the image's 1CF70h bytes end at linear 10FFFFh, and it is still copied.
  ASSERT_EQ(mz_load(nullptr, 0xF309, " a", &info_), 0);
  EXPECT_EQ(ram[0xF3090 + 0x1ADF0 + 0x1518], 1);  // rand_seed near the top of memory
  mem_reset();
  // One paragraph higher the image is not copied at all, yet the prefix below it is still written,
  // and heap_start is still computed in 16 bits: F30Ah + 30CDh = 123D7h wraps to 23D7h.
  ASSERT_EQ(mz_load(nullptr, 0xF30A, " a", &info_), 0);
  EXPECT_EQ(info_.heap_start, static_cast<uint16_t>(0xF30A + 0x30CD));
  EXPECT_EQ(psp_of(0xF30A)[0x80], 2);
  int nonzero = 0;
  for (uint32_t l = 0xF30A0; l < kRamSize; ++l) nonzero += ram[l] != 0;
  EXPECT_EQ(nonzero, 0);
}

}  // namespace

/*
 * Tests the DOS int 21h services and the BIOS int 10h handling reached through rt_interrupt, with
 * guest files kept in a GameFolder on the host. The DosTest helpers load registers as the DOS
 * functions take them, with names placed at DS:0100. Success shows as a clear carry and failure as
 * carry set with the error code in AX. The tests cover name resolution, which stays inside the
 * game folder and ignores case. They also cover the handle table limits, read, write and seek with
 * segment wrap, console output, vectors, date and version, unhandled functions and termination.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/dos.h"
#include "runtime/memory.h"
#include "runtime/unwind.h"
#include "runtime/vga.h"
#include "tests/runtime/game_folder.h"
#include "tests/support/capture.h"
#include "tests/support/testkit.h"

namespace {

constexpr uint16_t kNameOff = 0x0100;
constexpr uint16_t kBufSeg = 0x3000;

class DosTest : public testing::Test {
 protected:
  void SetUp() override { kit_reset(); }

  // The file at folder.root lies outside the game folder; resolve cuts folder.game's path off the
  // host names it reports.
  GameFolder folder;

  void int21(uint16_t ax) {
    g_cpu.ax = ax;
    rt_interrupt(&g_cpu, 0x21);
  }
  // Function 3Ch or 3Dh on a name placed at DS:0100.
  void open_name(uint8_t fn, const std::string &name, uint8_t access = 0) {
    kit_poke_str(g_cpu.ds, kNameOff, name);
    g_cpu.dx = kNameOff;
    // AH holds the function and AL the access mode.
    int21(static_cast<uint16_t>(fn << 8 | access));
  }
  uint16_t open_ok(const std::string &name, uint8_t access = 0) {
    open_name(0x3D, name, access);
    EXPECT_EQ(g_cpu.cf, 0) << name;
    return g_cpu.ax;
  }
  // DS is left at seg afterwards, and later calls in a test can rely on that.
  void read(uint16_t handle, uint16_t seg, uint16_t off, uint16_t count) {
    g_cpu.bx = handle;
    g_cpu.cx = count;
    g_cpu.ds = seg;
    g_cpu.dx = off;
    int21(0x3F00);
  }
  void seek(uint16_t handle, uint8_t origin, uint32_t offset) {
    g_cpu.bx = handle;
    g_cpu.cx = static_cast<uint16_t>(offset >> 16);
    g_cpu.dx = static_cast<uint16_t>(offset);
    // AL is the origin and CX:DX the 32-bit offset, high word in CX.
    int21(static_cast<uint16_t>(0x4200 | origin));
  }
  // A negative return becomes "FAIL". An empty result means the game folder itself.
  std::string resolve(const std::string &name, int must_exist) {
    char out[kDosPathMax];
    if (dos_resolve(name.c_str(), out, sizeof out, must_exist) < 0) return "FAIL";
    return std::string(out).substr(folder.game.string().size());
  }
};

// Trailing separators of either kind are trimmed, but a lone root stays "/" and a null folder
// becomes ".". The final call restores the default.
TEST(DosInit, GameFolderText) {
  struct Case {
    const char *given, *kept;
  } cases[] = {{nullptr, "."}, {"games/shooter//", "games/shooter"}, {"/", "/"},
               {"//", "/"},    {"games\\kez\\", "games\\kez"},     {"kez", "kez"}};
  for (const Case &k : cases) {
    EXPECT_EQ(dos_init(k.given), 0);
    EXPECT_STREQ(dos_game_dir(), k.kept) << (k.given ? k.given : "null");
  }
  dos_init(nullptr);
}

// "abc" fills FFFD–FFFF and "def" starts at offset 0 of the same segment, so a read from FFFD
// wraps to give "abcdef". The size includes the terminator, so size 4 yields "abc" and size 1
// yields "".
TEST_F(DosTest, GuestStringsAreCutToTheBufferAndWrapInTheSegment) {
  kit_poke(kBufSeg, 0xFFFD, {'a', 'b', 'c'});
  kit_poke_str(kBufSeg, 0, "def");
  struct Case {
    size_t size;
    const char *got;
  } cases[] = {{1, ""}, {2, "a"}, {4, "abc"}, {7, "abcdef"}, {100, "abcdef"}};
  for (const Case &k : cases) {
    char buf[100];
    std::memset(buf, 'x', sizeof buf);
    dos_read_cstr(kBufSeg, 0xFFFD, buf, k.size);
    EXPECT_STREQ(buf, k.got) << k.size;
  }
}

// A drive letter A–Z in either case is dropped, while the neighbours '@', '[', '`' and '{' make no
// drive. Repeated separators and "." are ignored. Any ".." is refused even when it would stay
// inside. With must_exist 0 only a missing last name is allowed, and it keeps the guest's case.
TEST_F(DosTest, NameResolutionStaysInTheFolderAndIgnoresCase) {
  folder.put("score.dat", "s");
  folder.put("KEZ.DAT", "k");
  folder.put("Data/Song.Bin", "b");
  std::ofstream(folder.root / "outside.dat") << "x";
  struct Case {
    const char *dos;
    int must_exist;
    const char *host;  // after the game folder; FAIL when refused
  } cases[] = {
      {"score.dat", 1, "/score.dat"},
      {"D:\\SCORE.DAT", 1, "/score.dat"},
      {"\\SCORE.DAT", 1, "/score.dat"},
      {"/Score.Dat", 1, "/score.dat"},
      {"kez.dat", 1, "/KEZ.DAT"},
      {"c:kez.dat", 1, "/KEZ.DAT"},
      {"A:KEZ.DAT", 1, "/KEZ.DAT"},
      {"z:\\kez.dat", 1, "/KEZ.DAT"},
      {"Z:kez.dat", 1, "/KEZ.DAT"},
      {"1:KEZ.DAT", 1, "FAIL"},  // no drive: a name "1:KEZ.DAT"
      {"@:KEZ.DAT", 1, "FAIL"},
      {"[:KEZ.DAT", 1, "FAIL"},
      {"`:KEZ.DAT", 1, "FAIL"},
      {"{:KEZ.DAT", 1, "FAIL"},
      {"DATA\\SONG.BIN", 1, "/Data/Song.Bin"},
      {"data//song.bin", 1, "/Data/Song.Bin"},
      {"DATA\\\\\\SONG.BIN", 0, "/Data/Song.Bin"},
      {".\\KEZ.DAT", 1, "/KEZ.DAT"},
      {"data\\.\\song.bin", 1, "/Data/Song.Bin"},
      {"DATA\\", 1, "/Data"},
      {"", 1, ""},
      {"C:\\\\", 1, ""},
      {"NEW.TXT", 1, "FAIL"},
      {"New.Txt", 0, "/New.Txt"},
      {"DATA\\NEW.TXT", 0, "/Data/NEW.TXT"},
      {"SUB\\X.DAT", 1, "FAIL"},
      {"SUB\\X.DAT", 0, "FAIL"},
      {"..\\outside.dat", 1, "FAIL"},
      {"..\\outside.dat", 0, "FAIL"},
      {"DATA\\..\\..\\outside.dat", 1, "FAIL"},
      {"DATA\\..\\KEZ.DAT", 1, "FAIL"},
      {"..", 0, "FAIL"},
      {"D:..\\game\\KEZ.DAT", 1, "FAIL"},
  };
  for (const Case &k : cases) EXPECT_EQ(resolve(k.dos, k.must_exist), k.host) << k.dos << " " << k.must_exist;
}

// The buffer must hold the whole path and its terminator. One byte short, the call fails and
// leaves the byte past the given size unwritten. A 1100-character name is refused even when it
// need not exist.
TEST_F(DosTest, ResolvedPathThatDoesNotFitIsRefused) {
  folder.put("KEZ.DAT", "k");
  // The path and its terminator fill the buffer exactly, or it is refused.
  std::string path = folder.game.string() + "/KEZ.DAT";
  std::vector<char> out(path.size() + 8, 'x');
  EXPECT_EQ(dos_resolve("KEZ.DAT", out.data(), path.size() + 1, 1), 0);
  EXPECT_EQ(std::string(out.data()), path);
  std::fill(out.begin(), out.end(), 'x');
  EXPECT_EQ(dos_resolve("KEZ.DAT", out.data(), path.size(), 1), -1);
  EXPECT_EQ(out[path.size()], 'x');
  char small[8];
  EXPECT_EQ(dos_resolve("KEZ.DAT", small, sizeof small, 1), -1);
  std::string deep = std::string(1100, 'a');
  EXPECT_EQ(dos_resolve(deep.c_str(), small, sizeof small, 0), -1);
}

// The new file takes the first handle and is named in the guest's case. A second create in another
// case reuses that entry instead of adding one.
TEST_F(DosTest, CreatedFileKeepsTheGuestCase) {
  open_name(0x3C, "C:\\New.Txt");
  ASSERT_EQ(g_cpu.cf, 0);
  EXPECT_EQ(g_cpu.ax, kDosFirstHandle);
  EXPECT_EQ(folder.names(), std::set<std::string>{"New.Txt"});
  open_name(0x3C, "NEW.TXT");  // an existing entry in another case is reused
  EXPECT_EQ(folder.names(), std::set<std::string>{"New.Txt"});
}

// Going up and back into the game folder is still refused as not found. Using an existing file as
// a directory gives the path error.
TEST_F(DosTest, OpenAndCreateErrors) {
  folder.put("KEZ.DAT", "k");
  struct Case {
    uint8_t fn;
    const char *name;
    uint16_t ax;
  } cases[] = {
      {0x3D, "MISSING.DAT", kDosErrNotFound},
      {0x3D, "SUB\\X.DAT", kDosErrNotFound},
      {0x3C, "SUB\\X.DAT", kDosErrNotFound},
      {0x3D, "..\\game\\KEZ.DAT", kDosErrNotFound},
      {0x3C, "KEZ.DAT\\X.DAT", kDosErrPath},
  };
  for (const Case &k : cases) {
    open_name(k.fn, k.name);
    EXPECT_EQ(g_cpu.cf, 1) << k.name;
    EXPECT_EQ(g_cpu.ax, k.ax) << k.name;
  }
}

// Every handle from kDosFirstHandle to kDosHandles-1 opens in order. One more open or create fails
// with too-many and leaves the file unemptied. Closing 9 frees it, and 9 is handed out again.
TEST_F(DosTest, FifteenHandlesThenTooManyWithoutTouchingTheFile) {
  folder.put("KEZ.DAT", "keep me");
  for (int h = kDosFirstHandle; h < kDosHandles; ++h) EXPECT_EQ(open_ok("KEZ.DAT"), h);
  open_name(0x3D, "KEZ.DAT");
  EXPECT_EQ(g_cpu.cf, 1);
  EXPECT_EQ(g_cpu.ax, kDosErrTooMany);
  open_name(0x3C, "KEZ.DAT");
  EXPECT_EQ(g_cpu.ax, kDosErrTooMany);
  EXPECT_EQ(folder.get("KEZ.DAT"), "keep me");
  g_cpu.bx = 9;
  int21(0x3E00);
  EXPECT_EQ(g_cpu.cf, 0);
  EXPECT_EQ(dos_handle_file(9), nullptr);
  EXPECT_EQ(open_ok("KEZ.DAT"), 9);
}

// Each handle here that is not open is refused by close, read, write and seek alike. The open
// handle is untouched, and a second close returns the negated handle error.
TEST_F(DosTest, BadHandlesAreRefused) {
  folder.put("KEZ.DAT", "k");
  uint16_t open = open_ok("KEZ.DAT");
  for (uint16_t bx : {0, 1, 4, 6, 19, 20, 0xFFFF}) {
    for (uint16_t ax : {0x3E00, 0x3F00, 0x4000, 0x4200}) {
      g_cpu.bx = bx;
      g_cpu.cx = 1;
      int21(ax);
      EXPECT_EQ(g_cpu.cf, 1) << bx << " " << ax;
      EXPECT_EQ(g_cpu.ax, kDosErrHandle) << bx << " " << ax;
    }
  }
  EXPECT_NE(dos_handle_file(open), nullptr);
  EXPECT_EQ(dos_close(open), 0);
  EXPECT_EQ(dos_close(open), -kDosErrHandle);
}

// Ten bytes from FFFC put 4 at FFFC–FFFF and wrap 6 to offsets 0–5. The byte past the segment's
// last linear address stays 0, and only the 10 stored bytes count as writes. Reading at end of
// file and reading 0 bytes both return 0.
TEST_F(DosTest, ReadsStopAtEndOfFileAndWrapInTheSegment) {
  folder.put("TEN.BIN", "0123456789");
  uint16_t h = open_ok("TEN.BIN");
  g_mem_writes = 0;
  read(h, kBufSeg, 0xFFFC, 100);
  EXPECT_EQ(g_cpu.cf, 0);
  EXPECT_EQ(g_cpu.ax, 10);
  EXPECT_EQ(kit_peek_str(kBufSeg, 0xFFFC, 4), "0123");
  EXPECT_EQ(kit_peek_str(kBufSeg, 0x0000, 6), "456789");
  EXPECT_EQ(ram[lin_addr(kBufSeg, 0xFFFF) + 1], 0) << "no byte past the segment";
  EXPECT_EQ(g_mem_writes, 10u);
  read(h, kBufSeg, 0, 5);
  EXPECT_EQ(g_cpu.cf, 0);
  EXPECT_EQ(g_cpu.ax, 0);
  seek(h, 0, 0);
  read(h, kBufSeg, 0, 0);
  EXPECT_EQ(g_cpu.ax, 0);
}

// FFFF:0000 is FFFF0h, so the first 40000-byte read ends below 10FFEFh. Starting at FFF0 reaches
// offset FFFF, which is 10FFEFh. A read aimed at F000:0 still reports and counts 100 bytes, yet
// the byte at F0000h stays 0.
TEST_F(DosTest, ReadsIntoTheTopOfMemoryAndTheRomStayInside) {
  folder.put("BIG.BIN", std::string(40000, 'z'));
  uint16_t h = open_ok("BIG.BIN");
  read(h, 0xFFFF, 0x0000, 40000);
  EXPECT_EQ(g_cpu.ax, 40000);
  EXPECT_EQ(ram[0x10FFEF], 0) << "offset 0 of FFFF lies at FFFF0h, 40000 bytes end below 10FFEFh";
  seek(h, 0, 0);
  read(h, 0xFFFF, 0xFFF0, 40000);
  EXPECT_EQ(ram[0x10FFEF], 'z');
  seek(h, 0, 0);
  g_mem_writes = 0;
  read(h, 0xF000, 0, 100);
  EXPECT_EQ(g_cpu.ax, 100);
  EXPECT_EQ(g_mem_writes, 100u);
  EXPECT_EQ(ram[0xF0000], 0);
}

// The position carries from case to case, and offsets act as signed: from 4, 0xFFFFFFFE relative
// gives 2. The cases show origins 3 and 7 measuring from the end as 2 does. A resulting position
// of -1 fails with the seek error, and 12345h returns DX:AX 1:2345h.
TEST_F(DosTest, SeeksFromEachOrigin) {
  folder.put("TEN.BIN", "0123456789");
  uint16_t h = open_ok("TEN.BIN");
  struct Case {
    uint8_t origin;
    uint32_t offset;
    uint16_t cf, dx, ax;
  } cases[] = {
      {0, 4, 0, 0, 4},
      {1, 0xFFFFFFFE, 0, 0, 2},
      {1, 3, 0, 0, 5},
      {2, 0, 0, 0, 10},
      {7, 0xFFFFFFFF, 0, 0, 9},
      // Away from the end, so that only the end as origin gives 8.
      {0, 3, 0, 0, 3},
      {3, 0xFFFFFFFE, 0, 0, 8},
      {0, 0x00012345, 0, 1, 0x2345},
      {0, 0xFFFFFFFF, 1, 0x0001, kDosErrSeek},
  };
  for (const Case &k : cases) {
    seek(h, k.origin, k.offset);
    EXPECT_EQ(g_cpu.cf, k.cf) << k.offset;
    EXPECT_EQ(g_cpu.ax, k.ax) << k.offset;
    if (!k.cf) {
      EXPECT_EQ(g_cpu.dx, k.dx) << k.offset;
    }
  }
}

// The 4-byte read moves the position to 4, so "AB" overwrites bytes 4–5 and the next read gets
// "67".
TEST_F(DosTest, WritesAndReadsShareOnePosition) {
  folder.put("TEN.BIN", "0123456789");
  uint16_t h = open_ok("TEN.BIN", 2);
  read(h, kBufSeg, 0, 4);
  kit_poke(kBufSeg, 0x20, {'A', 'B'});
  g_cpu.bx = h;
  g_cpu.cx = 2;
  g_cpu.dx = 0x20;
  // DS is still kBufSeg from read(), so the data comes from kBufSeg:0020.
  int21(0x4000);
  EXPECT_EQ(g_cpu.cf, 0);
  EXPECT_EQ(g_cpu.ax, 2);
  read(h, kBufSeg, 0, 2);
  EXPECT_EQ(kit_peek_str(kBufSeg, 0, 2), "67");
  EXPECT_EQ(dos_close(h), 0);
  EXPECT_EQ(folder.get("TEN.BIN"), "0123AB6789");
}

// Either access bit opens for writing as well as reading.
TEST_F(DosTest, WriteAccessFromEitherLowBit) {
  for (uint8_t access : {1, 2, 3, 0x41}) {
    SCOPED_TRACE(int(access));
    folder.put("TEN.BIN", "0123456789");
    uint16_t h = open_ok("TEN.BIN", access);
    kit_poke(kBufSeg, 0x20, {'A', 'B'});
    g_cpu.bx = h;
    g_cpu.cx = 2;
    g_cpu.ds = kBufSeg;
    g_cpu.dx = 0x20;
    int21(0x4000);
    EXPECT_EQ(g_cpu.cf, 0);
    EXPECT_EQ(g_cpu.ax, 2);
    EXPECT_EQ(dos_close(h), 0);
    // The write at position 0 overwrites the first two bytes.
    EXPECT_EQ(folder.get("TEN.BIN"), "AB23456789");
  }
}

// Access 0 makes the write report 0 bytes with the carry clear, and the file keeps its contents.
TEST_F(DosTest, WriteToAReadOnlyHandleWritesNothingWithoutError) {
  folder.put("TEN.BIN", "0123456789");
  uint16_t h = open_ok("TEN.BIN", 0);
  g_cpu.bx = h;
  g_cpu.cx = 5;
  g_cpu.dx = 0;
  int21(0x4000);
  EXPECT_EQ(g_cpu.cf, 0);
  EXPECT_EQ(g_cpu.ax, 0);
  EXPECT_EQ(folder.get("TEN.BIN"), "0123456789");
}

// Create on an existing file empties it before the 3 new bytes are written.
TEST_F(DosTest, CreateEmptiesAnExistingFile) {
  folder.put("score.dat", "old contents");
  open_name(0x3C, "SCORE.DAT");
  ASSERT_EQ(g_cpu.cf, 0);
  uint16_t h = g_cpu.ax;
  kit_poke_str(g_cpu.ds, 0x200, "new");
  g_cpu.bx = h;
  g_cpu.cx = 3;
  g_cpu.dx = 0x200;
  int21(0x4000);
  EXPECT_EQ(g_cpu.ax, 3);
  dos_close(h);
  EXPECT_EQ(folder.get("score.dat"), "new");
}

// Function 09h prints up to the '$' without it, and 02h prints DL. AX stays 0277h after 02h.
TEST_F(DosTest, ConsoleOutput) {
  kit_poke_str(g_cpu.ds, 0x300, "Hi there$not this");
  g_cpu.dx = 0x300;
  kit_capture_stdout();
  int21(0x0900);
  g_cpu.dx = 'X';
  int21(0x0277);
  EXPECT_EQ(kit_captured_stdout(), "Hi thereX");
  EXPECT_EQ(g_cpu.ax, 0x0277);
}

// With no '$' in all 64 KiB, output from offset 8000h wraps within the segment and stops after
// exactly 10000h bytes.
TEST_F(DosTest, WriteStringWithoutDollarStopsAfterItsSegment) {
  g_cpu.ds = kBufSeg;
  for (uint32_t k = 0; k < 0x10000; ++k) ram[lin_addr(kBufSeg, 0) + k] = 'a';
  g_cpu.dx = 0x8000;
  kit_capture_stdout();
  int21(0x0900);
  EXPECT_EQ(kit_captured_stdout().size(), 0x10000u);
}

// Function 25h stores DS:DX at vector*4 with exactly 4 byte writes, and 35h returns the entry in
// ES:BX. DS is changed between them so the read cannot just echo it.
TEST_F(DosTest, VectorsRoundTripThroughTheTable) {
  struct Case {
    uint8_t vector;
    uint16_t at;  // offset of the entry in the table
  } cases[] = {{0x08, 0x0020}, {0x00, 0x0000}, {0x40, 0x0100}, {0xFF, 0x03FC}};
  for (const Case &k : cases) {
    SCOPED_TRACE(int(k.vector));
    kit_reset();
    g_cpu.ds = 0x1234;
    g_cpu.dx = 0x5678;
    g_mem_writes = 0;
    int21(static_cast<uint16_t>(0x2500 | k.vector));
    EXPECT_EQ(g_mem_writes, 4u);
    EXPECT_EQ(rd16(0, k.at), 0x5678);
    EXPECT_EQ(rd16(0, static_cast<uint16_t>(k.at + 2)), 0x1234);
    g_cpu.es = 0;
    g_cpu.bx = 0;
    g_cpu.ds = 0x1111;
    int21(static_cast<uint16_t>(0x3500 | k.vector));
    EXPECT_EQ(g_cpu.bx, 0x5678);
    EXPECT_EQ(g_cpu.es, 0x1234);
  }
}

// The date is fixed: CX=1992, DH=10, DL=23, AL=5. The time reads as all zero, and the version
// gives AX=0005h with BX and CX cleared.
TEST_F(DosTest, DateTimeAndVersion) {
  g_cpu.bx = 0xAAAA;
  int21(0x2A00);
  EXPECT_EQ(g_cpu.cx, 1992);
  EXPECT_EQ(g_cpu.dx, 0x0A17);
  EXPECT_EQ(lo8(g_cpu.ax), 5);
  g_cpu.cx = g_cpu.dx = 0xFFFF;
  int21(0x2C00);
  EXPECT_EQ(g_cpu.cx, 0);
  EXPECT_EQ(g_cpu.dx, 0);
  g_cpu.cx = 0xFFFF;
  int21(0x3000);
  EXPECT_EQ(g_cpu.ax, 0x0005);
  EXPECT_EQ(g_cpu.bx, 0);
  EXPECT_EQ(g_cpu.cx, 0);
}

// Callers test the carry after every function, so success must clear it.
TEST_F(DosTest, FunctionsWithoutFailureClearTheCarry) {
  kit_poke_str(g_cpu.ds, 0x300, "$");
  g_cpu.dx = 0x300;
  kit_capture_stdout();
  // These cover output, vector set and get, date, time and version; each is entered with the carry
  // set.
  for (uint16_t ax : {0x0241, 0x0900, 0x2508, 0x2A00, 0x2C00, 0x3000, 0x3508}) {
    g_cpu.cf = 1;
    g_cpu.dx = 0x300;
    int21(ax);
    EXPECT_EQ(g_cpu.cf, 0) << std::hex << ax;
  }
  // Draining the capture keeps stdout clean.
  kit_captured_stdout();
}

// An unknown AH is reported on stderr and returns carry with AX=1. ZF and SF keep their earlier
// values.
TEST_F(DosTest, UnhandledFunctionSetsCarryAndTouchesNoOtherFlag) {
  g_cpu.zf = g_cpu.sf = 1;
  std::string err = kit_stderr_of([&] { int21(0x7Bcd); });
  EXPECT_EQ(err, "int21: unhandled AH=7Bh\n");
  EXPECT_EQ(g_cpu.cf, 1);
  EXPECT_EQ(g_cpu.ax, 1);
  EXPECT_EQ(g_cpu.zf, 1);
  EXPECT_EQ(g_cpu.sf, 1);
}

TEST_F(DosTest, TerminateGoesThroughTheExitHook) {
  dos_exit_hook = [](int status) { throw RtExitRequest{status}; };
  try {
    int21(0x4CFE);
    ADD_FAILURE() << "returned";
  } catch (const RtExitRequest &e) {
    // 4Ch passes AL as the status, so AX=4CFEh gives 0xFE.
    EXPECT_EQ(e.status, 0xFE);
  }
  dos_exit_hook = nullptr;
}

TEST_F(DosTest, TerminateWithoutHookEndsTheProcess) {
  dos_exit_hook = nullptr;
  EXPECT_EXIT(int21(0x4C07), testing::ExitedWithCode(7), "");
}

// Int 16h is only reported. The whole CPU state, carry included, is left byte-for-byte unchanged.
TEST_F(DosTest, OtherInterruptsAreReportedAndTouchNothing) {
  g_cpu.ax = 0x1234;
  g_cpu.cf = 1;
  CpuState before = g_cpu;
  EXPECT_EQ(kit_stderr_of([] { rt_interrupt(&g_cpu, 0x16); }), "int 16h ignored\n");
  EXPECT_EQ(std::memcmp(&before, &g_cpu, sizeof before), 0);
}

// Function 0Fh reports mode 13h in AL and 28h in AH, clears BH and keeps BL. Other functions such
// as 0Eh are silent and change nothing.
TEST_F(DosTest, BiosReportsMode13AndIgnoresOtherFunctions) {
  g_cpu.bx = 0x0377;
  g_cpu.ax = 0x0F00;
  rt_interrupt(&g_cpu, 0x10);
  EXPECT_EQ(g_cpu.ax, 0x2813);
  EXPECT_EQ(g_cpu.bx, 0x0077);
  g_cpu.ax = 0x0E41;
  g_cpu.cf = 1;
  CpuState before = g_cpu;
  EXPECT_EQ(kit_stderr_of([] { rt_interrupt(&g_cpu, 0x10); }), "");
  EXPECT_EQ(std::memcmp(&before, &g_cpu, sizeof before), 0);
}

// Only function 00h with AL's low seven bits equal to 13h switches mode, so 93h does and 0113h
// does not. The whole VGA state is compared with a copy prepared the same way, and AX must stay
// unchanged.
TEST_F(DosTest, BiosSetsMode13OnlyWhenAskedForIt) {
  struct Case {
    uint16_t ax;
    bool sets;
  } cases[] = {{0x0013, true}, {0x0093, true}, {0x0003, false}, {0x0012, false}, {0x0113, false}};
  for (const Case &k : cases) {
    vga_reset(&g_vga);
    vga_kez_set_mode_y(&g_vga);
    std::memset(g_vga.planes, 0x5A, sizeof g_vga.planes);
    auto want = std::make_unique<VgaState>(g_vga);
    if (k.sets) vga_set_mode13(want.get());
    g_cpu.ax = k.ax;
    rt_interrupt(&g_cpu, 0x10);
    EXPECT_EQ(std::memcmp(want.get(), &g_vga, sizeof g_vga), 0) << std::hex << k.ax;
    EXPECT_EQ(g_cpu.ax, k.ax);
  }
  vga_reset(&g_vga);
}

}  // namespace

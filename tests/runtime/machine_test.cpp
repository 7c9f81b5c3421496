/*
 * Tests start-up and the entry into the game's main routine. machine_start loads the image, sets
 * up the heap and registers natives, and the fixture then clears the far-call registry so kit_fake
 * can stand in for game code. machine_run builds the argument block, clears the uninitialised
 * data, pushes main's arguments and far-calls image 0000:0175. The exit status comes either from
 * main's AX or from on_exit_request, which leaves without returning to its caller.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/heap.h"
#include "runtime/machine.h"
#include "runtime/memory.h"
#include "runtime/vga.h"
#include "tests/support/scratch.h"
#include "tests/support/testkit.h"

namespace {

// The built-in image's data segment 1ADFh, loaded at 0800h.
constexpr uint16_t kDs = 0x22DF;
constexpr const char *kArgv0 = "C:\\KEZ\\KEZ.EXE";

class MachineTest : public testing::Test {
 protected:
  void SetUp() override { kit_reset(); }

  // Start-up with an empty registry, so that fakes stand at the game's addresses.
  void start(const char *tail = " a v") {
    ASSERT_EQ(machine_start(nullptr, "", tail, false), 0);
    far_clear();
  }
};

// One expected argument block: argv as the game sees it and the offset where its first text
// starts.
struct ArgLayout {
  const char *what;
  const char *tail;
  std::vector<std::string> argv;
  uint16_t text_start;
};

std::vector<std::string> tokens(int n) {
  std::vector<std::string> t;
  for (int i = 0; i < n; ++i) t.push_back("t" + std::to_string(i));
  return t;
}

std::string joined(const std::vector<std::string> &t) {
  std::string s;
  for (const std::string &x : t) s += " " + x;
  return s;
}

TEST_F(MachineTest, ArgBlockLayouts) {
  const std::string twenty = joined(tokens(20)), fourteen = joined(tokens(14)), thirteen = joined(tokens(13));
  auto with_argv0 = [](std::vector<std::string> t) {
    t.insert(t.begin(), kArgv0);
    return t;
  };
  // The block holds argc far pointers, then a null one, then envp's null pointer at 4 × argc + 4,
  // with the texts packed after them from 40h. Twenty tokens are cut to 14 (argc 15), whose table
  // of 60 + 8 bytes ends at 44h and pushes the texts there; 13 tokens end the table at exactly
  // 40h.
  const ArgLayout cases[] = {
      {"usual tail", " a v", {kArgv0, "a", "v"}, 0x40},
      {"empty", "", {kArgv0}, 0x40},
      {"null", nullptr, {kArgv0}, 0x40},
      {"blanks and tabs", " \t  \t", {kArgv0}, 0x40},
      {"tabs separate", "m\tv 3", {kArgv0, "m", "v", "3"}, 0x40},
      {"20 tokens keep 14", twenty.c_str(), with_argv0(tokens(14)), 0x44},
      {"14 tokens move the texts behind the table", fourteen.c_str(), with_argv0(tokens(14)), 0x44},
      {"13 tokens keep the texts at 40h", thirteen.c_str(), with_argv0(tokens(13)), 0x40},
  };
  for (const ArgLayout &c : cases) {
    SCOPED_TRACE(c.what);
    heap_init(0x38E1, 0xA000);
    ArgBlock a = build_args(c.tail);
    uint16_t seg = 0x38E1;
    uint16_t argc = static_cast<uint16_t>(c.argv.size());
    EXPECT_EQ(a.argc, argc);
    EXPECT_EQ(a.argv_seg, seg);
    EXPECT_EQ(a.argv_off, 0);
    EXPECT_EQ(a.envp_seg, seg);
    EXPECT_EQ(a.envp_off, 4 * argc + 4);
    uint16_t text = c.text_start;
    for (uint16_t k = 0; k < argc; ++k) {
      EXPECT_EQ(rd16(seg, 4 * k), text) << k;
      EXPECT_EQ(rd16(seg, 4 * k + 2), seg) << k;
      EXPECT_EQ(kit_peek_str(seg, text), c.argv[k]) << k;
      text = static_cast<uint16_t>(text + c.argv[k].size() + 1);
    }
    EXPECT_EQ(rd32(seg, 4 * argc), 0u);
    EXPECT_EQ(rd32(seg, 4 * argc + 4), 0u);
  }
}

TEST_F(MachineTest, UsualTailOffsets) {
  heap_init(0x38E1, 0xA000);
  ArgBlock a = build_args(" a v");
  // argv[0] is 14 characters plus a NUL from 40h, so "a" starts at 4Fh and "v" at 51h. The writes
  // are three pointers, the three texts and two null pointers.
  EXPECT_EQ(rd16(a.argv_seg, 0x04), 0x4F);
  EXPECT_EQ(rd16(a.argv_seg, 0x08), 0x51);
  EXPECT_EQ(a.envp_off, 0x10);
  EXPECT_EQ(g_mem_writes, 12u + 15 + 2 + 2 + 8);
}

TEST_F(MachineTest, NoArgBlockWithoutHeapRoom) {
  heap_init(0x9FF0, 0xA000);  // 16 paragraphs, fewer than the 32 needed
  ArgBlock a = build_args(" a v");
  EXPECT_EQ(a.argc, 0);
  EXPECT_EQ(a.argv_seg, 0);
  EXPECT_EQ(g_mem_writes, 0u);
}

TEST_F(MachineTest, StartUpLoadsTheImageAndSetsUpTheHeap) {
  g_vga.dac_mask = 0;
  std::string err = kit_stderr_of([] { ASSERT_EQ(machine_start("no/such.exe", "", " a v", true), 0); });
  EXPECT_EQ(err, "loaded the built-in image at 0800: 118640 bytes, 0 relocs; heap 38CD-9FFF\n")
      << "the line names what was placed, not the file that was not there";
  EXPECT_EQ(g_load_seg, 0x0800);
  EXPECT_EQ(rd32(kDs, 0x1518), 1u);
  EXPECT_EQ(kit_peek_str(0x07F0, 0x81), " a v\r");
  // The run-time library's FILE block is the heap's first block.
  EXPECT_EQ(heap_largest_free(), 0xA000 - 0x38E1);
  // That first block ends at 38E1h, and start-up allocates no argument block yet, so 512 bytes
  // land at 38E1h, where the argument tests place theirs.
  EXPECT_EQ(heap_alloc_paras(512), 0x38E1);
  EXPECT_EQ(g_vga.dac_mask, 0xFF);
  EXPECT_NE(far_lookup(0x0800 + 0x04A4, 0x00A2), nullptr);  // natives under image segments
  EXPECT_NE(far_lookup(0x0800, 0x0175), nullptr);
}

TEST_F(MachineTest, RejectedExecutableEndsStartUpWithStatusOne) {
  std::string path = scratch_path("bad.exe");
  std::vector<uint8_t> f(100000);
  f[0] = 'M';
  f[1] = 'Z';
  // 255 pages of 512 bytes are more than the 100,000-byte file holds.
  f[4] = 0xFF;  // 255 pages: longer than the file
  std::FILE *fp = std::fopen(path.c_str(), "wb");
  ASSERT_NE(fp, nullptr);
  std::fwrite(f.data(), 1, f.size(), fp);
  std::fclose(fp);
  std::string err = kit_stderr_of([&] { EXPECT_EQ(machine_start(path.c_str(), "", " a v", true), 1); });
  EXPECT_EQ(err, path + ": bad header\n");
}

TEST_F(MachineTest, MainRoutineEntersWithTheStartUpRegisters) {
  start();
  KitFake &main_fn = kit_fake(0x0000, 0x0175, 5);
  EXPECT_EQ(machine_run(" a v"), 0);
  ASSERT_EQ(main_fn.calls.size(), 1u);
  const KitCall &call = main_fn.calls[0];
  CpuState want{};
  want.ds = want.es = want.ss = kDs;
  want.sp = 0x2CBE - 10 - 4;  // five words, then the return address
  want.cs = 0x0800;
  want.ifl = 1;
  EXPECT_EQ(std::memcmp(&call.cpu, &want, sizeof want), 0);
  // argc is 3, argv is offset 0000h then segment 38E1h, and envp is offset 0010h then segment
  // 38E1h.
  EXPECT_EQ(call.args, (std::vector<uint16_t>{3, 0x0000, 0x38E1, 0x0010, 0x38E1}));
  EXPECT_EQ(rd32(kDs, 0x2CBE - 14), 0u);  // return address 0000:0000
  // Returning to 0000:0000 pops only the return address, so the five argument words stay on the
  // stack.
  EXPECT_EQ(g_cpu.sp, 0x2CBE - 10);
  EXPECT_EQ(g_cpu.cs, 0);
}

TEST_F(MachineTest, UninitialisedDataIsClearedThroughTheWriteRule) {
  start();
  // Filling the area with AAh makes every byte that start-up clears show.
  std::memset(ram + lin_addr(kDs, 0x2173), 0xAA, 0x24C1 - 0x2173);
  g_mem_writes = 0;
  uint32_t writes_at_entry = 0;
  std::vector<uint8_t> bss;
  kit_fake(0x0000, 0x0175, 5).action = [&](CpuState *) {
    writes_at_entry = g_mem_writes;
    bss = kit_peek(kDs, 0x2173, 0x24C1 - 0x2173);
  };
  machine_run(" a v");
  ASSERT_EQ(bss.size(), 846u);
  EXPECT_EQ(bss.front(), 0xAA);
  EXPECT_EQ(bss.back(), 0xAA);
  // Only 2174h to 24C0h is cleared; the first and last bytes of the filled range keep AAh.
  EXPECT_EQ(std::vector<uint8_t>(bss.begin() + 1, bss.end() - 1), std::vector<uint8_t>(844, 0));
  // The cleared bytes, the argument block, five pushed words and the return address.
  EXPECT_EQ(writes_at_entry, 844u + 39 + 10 + 4);
}

TEST_F(MachineTest, MainRoutineResultIsTheExitCode) {
  start();
  KitFake &main_fn = kit_fake(0x0000, 0x0175, 5);
  main_fn.set_ax = true;
  main_fn.ax = 0xFFFF;
  // AX FFFFh becomes -1 in g_exit_code, and the status returned is its low byte, 255.
  EXPECT_EQ(machine_run(" a v"), 255);
  EXPECT_EQ(g_exit_code, -1);
}

TEST_F(MachineTest, ExitRequestLeavesFromDeepInsideTheGame) {
  start();
  kit_fake(0x0E0C, 0x016A, 0).action = [](CpuState *) { on_exit_request(300); };
  KitFake &main_fn = kit_fake(0x0000, 0x0175, 5);
  bool returned = false;
  main_fn.action = [&](CpuState *) {
    kit_call(0x0E0C, 0x016A);
    returned = true;
  };
  // 300 is 12Ch, so the status is its low byte 2Ch, which is 44, and control never returns into
  // main.
  EXPECT_EQ(machine_run(" a v"), 44);
  EXPECT_EQ(g_exit_code, 300);
  EXPECT_FALSE(returned);
}

// With the registry cleared nothing answers at main's address, and the message names both the
// loaded segment 0800h and the image segment 0000h.
TEST(MachineDeathTest, RunWithoutAMainRoutineStops) {
  EXPECT_DEATH(
      {
        kit_reset();
        machine_start(nullptr, "", " a v", false);
        far_clear();
        machine_run(" a v");
      },
      "far_call: no function at 0800:0175 \\(image 0000:0175\\)");
}

}  // namespace

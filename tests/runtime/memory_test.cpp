/*
 * Tests the emulated memory. Every byte access goes by its linear address to plain ram, to the VGA
 * window or nowhere, every write adds to g_mem_writes, and stack and argument reads wrap inside
 * their segment. Each test starts from kit_reset.
 */
#include <gtest/gtest.h>

#include "runtime/memory.h"
#include "tests/support/testkit.h"

namespace {

class MemoryTest : public testing::Test {
 protected:
  void SetUp() override { kit_reset(); }
};

TEST_F(MemoryTest, ResetLeavesOnlyTheCrtcPortWord) {
  ram[0x12345] = 7;
  mem_reset();
  // Only the BIOS data word at 463h, holding the CRTC port 03D4h, survives a reset.
  EXPECT_EQ(ram[0x463], 0xD4);
  EXPECT_EQ(ram[0x464], 0x03);
  int nonzero = 0;
  for (uint32_t i = 0; i < kRamSize; ++i) nonzero += ram[i] != 0;
  EXPECT_EQ(nonzero, 2);
}

TEST_F(MemoryTest, PushAndPopWrapInsideTheStackSegment) {
  g_cpu.ss = 0x5000;
  g_cpu.sp = 0x0000;
  // SP 0 wraps to FFFEh, and the word is stored low byte first at 5000:FFFE.
  push16(&g_cpu, 0xBEEF);
  EXPECT_EQ(g_cpu.sp, 0xFFFE);
  EXPECT_EQ(ram[0x5FFFE], 0xEF);
  EXPECT_EQ(ram[0x5FFFF], 0xBE);
  EXPECT_EQ(pop16(&g_cpu), 0xBEEF);
  EXPECT_EQ(g_cpu.sp, 0x0000);
}

TEST_F(MemoryTest, WordReadWrapsInsideItsSegment) {
  ram[lin_addr(0x3000, 0xFFFF)] = 0x34;
  ram[lin_addr(0x3000, 0x0000)] = 0x12;
  ram[lin_addr(0x3000, 0xFFFF) + 1] = 0x99;  // next paragraph, must not be read
  // The high byte comes from 3000:0000, not from linear 40000h.
  EXPECT_EQ(rd16(0x3000, 0xFFFF), 0x1234);
}

TEST_F(MemoryTest, RomAreaDropsWritesButCountsThem) {
  wr8(0xF000, 0x0000, 0x55);
  EXPECT_EQ(ram[0xF0000], 0);
  EXPECT_EQ(g_mem_writes, 1u);
  wr8(0xC000, 0x0000, 0x55);
  wr8(0xFFFF, 0x000F, 0x55);
  EXPECT_EQ(ram[0xC0000], 0);
  EXPECT_EQ(ram[0xFFFFF], 0);
  EXPECT_EQ(g_mem_writes, 3u);
}

TEST_F(MemoryTest, WordStraddlingRamAndVgaWindow) {
  // 9FFF:000F is linear 9FFFFh, so the low byte goes to ram, the high byte goes to VGA offset 0,
  // and both writes count.
  wr16(0x9FFF, 0x000F, 0xA55A);
  EXPECT_EQ(ram[0x9FFFF], 0x5A);
  EXPECT_EQ(g_mem_writes, 2u);
  EXPECT_EQ(vga_mem_read(0), 0xA5);
}

TEST_F(MemoryTest, HighMemoryDoesNotWrap) {
  // FFFF:0010 is 100000h and is not folded back to 0, and FFFF:FFFF is the top, 10FFEFh.
  wr8(0xFFFF, 0x0010, 0x77);
  EXPECT_EQ(ram[0x100000], 0x77);
  EXPECT_EQ(ram[0], 0);
  wr8(0xFFFF, 0xFFFF, 0x66);
  EXPECT_EQ(ram[0x10FFEF], 0x66);
}

TEST_F(MemoryTest, FarPointerArgument) {
  g_cpu.ss = 0x4000;
  g_cpu.sp = 0x0100;
  // Argument word i is read from SP + 4 + 2i, past the far return address, and farg_ptr takes an
  // offset word and the segment word after it, so both calls index in words.
  kit_poke(0x4000, 0x0104, {0x34, 0x12, 0x00, 0xA0});
  EXPECT_EQ(farg_ptr(&g_cpu, 0), 0xA0001234u);
  EXPECT_EQ(farg16(&g_cpu, 1), 0xA000);
}

// Arguments near the top of the stack segment continue at its offset 0.
TEST_F(MemoryTest, ArgumentsWrapInsideTheStackSegment) {
  g_cpu.ss = 0x4000;
  g_cpu.sp = 0xFFFA;
  kit_poke(0x4000, 0xFFFE, {0x34, 0x12});
  kit_poke(0x4000, 0x0000, {0x00, 0xA0, 0x78, 0x56});
  ram[lin_addr(0x4000, 0xFFFF) + 1] = 0xEE;  // the next paragraph, not to be read
  // Pointer 0 takes its offset from FFFEh and its segment from 0000h; pointer 1 starts one word
  // later, at 0000h.
  EXPECT_EQ(farg_ptr(&g_cpu, 0), 0xA0001234u);
  EXPECT_EQ(farg_ptr(&g_cpu, 1), 0x5678A000u);
  EXPECT_EQ(farg16(&g_cpu, 0), 0x1234);
  EXPECT_EQ(farg16(&g_cpu, 1), 0xA000);
  EXPECT_EQ(farg16(&g_cpu, 2), 0x5678);
}

// Each byte goes by its linear address: ordinary memory up to 9FFFFh, the
// VGA from A0000h to AFFFFh, memory again to BFFFFh, dropped from C0000h
// to FFFFFh, memory from 100000h; every write is counted.
TEST_F(MemoryTest, EveryByteIsRoutedByItsLinearAddress) {
  enum Where { kRam, kVga, kDropped };
  struct Case {
    uint16_t seg, off;
    uint32_t lin;
    Where where;
  } cases[] = {
      {0x9000, 0xFFFF, 0x9FFFF, kRam},     {0xA000, 0x0000, 0xA0000, kVga},
      {0x9FFF, 0xFFFF, 0xAFFEF, kVga},     {0xA000, 0xFFFF, 0xAFFFF, kVga},
      {0xB000, 0x0000, 0xB0000, kRam},     {0xBFFF, 0x000F, 0xBFFFF, kRam},
      {0xC000, 0x0000, 0xC0000, kDropped}, {0xF000, 0xFFFF, 0xFFFFF, kDropped},
      {0xFFFF, 0x0010, 0x100000, kRam},    {0xFFFF, 0xFFFF, 0x10FFEF, kRam},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.lin);
    kit_reset();
    wr8(k.seg, k.off, 0x5A);
    EXPECT_EQ(g_mem_writes, 1u);
    EXPECT_EQ(ram[k.lin], k.where == kRam ? 0x5A : 0);
    if (k.where == kVga) {
      EXPECT_EQ(vga_mem_read(k.lin - 0xA0000), 0x5A);
    }
    // Dropped bytes read back as 0, and VGA bytes read back through the same window.
    EXPECT_EQ(rd8(k.seg, k.off), k.where == kDropped ? 0 : 0x5A);
  }
}

}  // namespace

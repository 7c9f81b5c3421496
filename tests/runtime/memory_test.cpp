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
  EXPECT_EQ(ram[0x463], 0xD4);
  EXPECT_EQ(ram[0x464], 0x03);
  int nonzero = 0;
  for (uint32_t i = 0; i < kRamSize; ++i) nonzero += ram[i] != 0;
  EXPECT_EQ(nonzero, 2);
}

TEST_F(MemoryTest, PushAndPopWrapInsideTheStackSegment) {
  g_cpu.ss = 0x5000;
  g_cpu.sp = 0x0000;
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
  wr16(0x9FFF, 0x000F, 0xA55A);
  EXPECT_EQ(ram[0x9FFFF], 0x5A);
  EXPECT_EQ(g_mem_writes, 2u);
  EXPECT_EQ(vga_mem_read(0), 0xA5);
}

TEST_F(MemoryTest, HighMemoryDoesNotWrap) {
  wr8(0xFFFF, 0x0010, 0x77);
  EXPECT_EQ(ram[0x100000], 0x77);
  EXPECT_EQ(ram[0], 0);
  wr8(0xFFFF, 0xFFFF, 0x66);
  EXPECT_EQ(ram[0x10FFEF], 0x66);
}

TEST_F(MemoryTest, FarPointerArgument) {
  g_cpu.ss = 0x4000;
  g_cpu.sp = 0x0100;
  kit_poke(0x4000, 0x0104, {0x34, 0x12, 0x00, 0xA0});
  EXPECT_EQ(farg_ptr(&g_cpu, 0), 0xA0001234u);
  EXPECT_EQ(farg16(&g_cpu, 1), 0xA000);
}

}  // namespace

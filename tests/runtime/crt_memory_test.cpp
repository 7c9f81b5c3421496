/*
 * Exercises the runtime's far string and memory natives (strcpy, strlen, memmove, memcpy, two
 * memset entries) plus abs and rand, each called with far arguments pushed offset then segment.
 * The rule checked throughout is that an offset wraps to 0 inside its own segment instead of
 * carrying into the next. A far result comes back as DX:AX naming the destination. fill_segment
 * and ramp lay down known contents so that bytes beyond a call's reach can be checked as
 * unchanged.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/crt.h"
#include "runtime/memory.h"
#include "tests/runtime/crt_test_support.h"
#include "tests/support/testkit.h"

namespace {

using namespace crt_entry;

constexpr uint16_t kSeg = 0x3000;
constexpr uint16_t kOtherSeg = 0x5000;

class CrtMemoryTest : public testing::Test {
 protected:
  void SetUp() override {
    kit_reset();
    crt_register();
  }
};

void fill_segment(uint16_t seg, uint8_t v) {
  // The counter is 32-bit so the loop can reach all 65536 offsets; a 16-bit one would never pass
  // FFFFh.
  for (uint32_t k = 0; k < 0x10000; ++k) wr8(seg, static_cast<uint16_t>(k), v);
}

TEST_F(CrtMemoryTest, StrcpyCopiesThroughTheNulWrappingBothOffsets) {
  kit_poke_str(kSeg, 0xFFFD, "ABCDE");  // D, E and the NUL wrap to offset 0
  kit_poke(kOtherSeg, 0x0010, std::vector<uint8_t>(8, 0xEE));
  // BX is preset to show that strcpy leaves it unchanged.
  g_cpu.bx = 0x7777;
  EXPECT_EQ(crt_test_call(kFstrcpy, {0x0010, kOtherSeg, 0xFFFD, kSeg}), 0);
  // The EEh after the NUL shows the copy stops at the terminator.
  EXPECT_EQ(kit_peek(kOtherSeg, 0x0010, 7), (std::vector<uint8_t>{'A', 'B', 'C', 'D', 'E', 0, 0xEE}));
  EXPECT_EQ(g_cpu.ax, 0x0010);
  EXPECT_EQ(g_cpu.dx, kOtherSeg);
  EXPECT_EQ(g_cpu.bx, 0x7777);
}

TEST_F(CrtMemoryTest, StringsWithoutNulStopAfterOneSegment) {
  fill_segment(kSeg, 'x');
  uint32_t writes = 0;
  crt_test_call(kFstrcpy, {0x0000, kOtherSeg, 0x0000, kSeg}, &writes);
  // With no NUL in the source segment the copy stops after exactly 65536 bytes, and the byte just
  // past 5000:FFFF in linear memory stays 0.
  EXPECT_EQ(writes, 0x10000u);
  EXPECT_EQ(rd8(kOtherSeg, 0xFFFF), 'x');
  EXPECT_EQ(rd8(uint16_t(kOtherSeg + 0x1000), 0x0000), 0);

  crt_test_call(kFstrlen, {0x1234, kSeg});
  // strlen of the same unterminated segment stops at FFFFh.
  EXPECT_EQ(g_cpu.ax, 0xFFFF);
}

TEST_F(CrtMemoryTest, StrlenCountsToTheNulAcrossTheWrap) {
  kit_poke_str(kSeg, 0x0100, "hello");
  EXPECT_EQ(crt_test_call(kFstrlen, {0x0100, kSeg}), 0);
  EXPECT_EQ(g_cpu.ax, 5);
  kit_poke_str(kSeg, 0xFFFE, "wrap");
  crt_test_call(kFstrlen, {0xFFFE, kSeg});
  EXPECT_EQ(g_cpu.ax, 4);
  crt_test_call(kFstrlen, {0x0004, kSeg});
  EXPECT_EQ(g_cpu.ax, 0);
}

// Values start at 1 so a 0 marks a byte the copy never wrote.
std::vector<uint8_t> ramp(int n) {
  std::vector<uint8_t> v;
  for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(i + 1));
  return v;
}

TEST_F(CrtMemoryTest, MoveHandlesOverlapWhileCopyRepeats) {
  kit_poke(kSeg, 100, ramp(14));
  EXPECT_EQ(crt_test_call(kFmemmove, {104, kSeg, 100, kSeg, 10}), 0);
  // memmove copies the overlapping range so the original 1 to 10 lands intact at 104.
  EXPECT_EQ(kit_peek(kSeg, 100, 14), (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(g_cpu.ax, 104);
  EXPECT_EQ(g_cpu.dx, kSeg);

  kit_poke(kSeg, 100, ramp(14));
  EXPECT_EQ(crt_test_call(kFmemcpy, {104, kSeg, 100, kSeg, 10}), 0);
  // memcpy runs forward and rereads bytes it wrote four places back, so 1, 2, 3, 4 repeats.
  EXPECT_EQ(kit_peek(kSeg, 100, 14), (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2}));
  EXPECT_EQ(g_cpu.ax, 104);
  EXPECT_EQ(g_cpu.dx, kSeg);
}

TEST_F(CrtMemoryTest, MoveComparesLinearAddressesNotOffsets) {
  // Destination 3001:0004 (linear 30014h) lies above source 3000:0010.
  kit_poke(kSeg, 0x10, ramp(8));
  // 3001:0004 is linear 30014h, four above the source's 30010h, so memmove must copy from the top
  // down despite the smaller offset.
  crt_test_call(kFmemmove, {0x0004, uint16_t(kSeg + 1), 0x0010, kSeg, 8});
  EXPECT_EQ(kit_peek(kSeg, 0x10, 12), (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8}));
  // Downwards the forward copy is the right one.
  kit_poke(kSeg, 0x40, ramp(8));
  crt_test_call(kFmemmove, {0x003C, kSeg, 0x0040, kSeg, 8});
  EXPECT_EQ(kit_peek(kSeg, 0x3C, 8), ramp(8));
}

// Both offsets wrap within their own segments, whichever way the copy runs.
TEST_F(CrtMemoryTest, CopiesWrapWithinTheirSegments) {
  struct Case {
    const char *what;
    uint16_t entry;
    uint16_t dst_seg, dst_off, src_off, count;
    std::vector<uint8_t> want;  // the destination's segment from FFF0h, then from 0000h
  } cases[] = {
      {"memcpy to another segment", kFmemcpy, kOtherSeg, 0xFFFE, 0xFFFC, 6,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 13, 14, 15, 16, 17, 18, 0, 0}},
      {"memmove up inside the segment", kFmemmove, kSeg, 0xFFF4, 0xFFF0, 16,
       {1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 21, 22}},
      {"memmove down across the wrap", kFmemmove, kSeg, 0xFFF0, 0xFFF4, 16,
       {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 17, 18, 19, 20, 21, 22}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    fill_segment(kSeg, 0);
    fill_segment(kOtherSeg, 0);
    // kSeg holds 1 to 16 at FFF0h to FFFFh and 17 to 32 from 0000h, so a source read past FFFFh
    // continues with 17; in the memcpy case source FFFCh gives 13 to 18, landing at FFFEh, FFFFh,
    // then 0000h to 0003h of kOtherSeg.
    kit_poke(kSeg, 0xFFF0, ramp(16));
    std::vector<uint8_t> low = ramp(32);
    kit_poke(kSeg, 0x0000, std::vector<uint8_t>(low.begin() + 16, low.end()));
    EXPECT_EQ(crt_test_call(k.entry, {k.dst_off, k.dst_seg, k.src_off, kSeg, k.count}), 0);
    std::vector<uint8_t> got = kit_peek(k.dst_seg, 0xFFF0, 16);
    std::vector<uint8_t> rest = kit_peek(k.dst_seg, 0x0000, 6);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got, k.want);
    EXPECT_EQ(g_cpu.ax, k.dst_off);
    EXPECT_EQ(g_cpu.dx, k.dst_seg);
  }
}

TEST_F(CrtMemoryTest, MoveOfNothingWritesNothing) {
  uint32_t writes = 1;
  // writes starts at 1 so the expected 0 shows a count was stored and no byte was written.
  crt_test_call(kFmemmove, {0x0000, kSeg, 0x0010, kSeg, 0}, &writes);
  EXPECT_EQ(writes, 0u);
}

TEST_F(CrtMemoryTest, MemsetWrapsWithinItsSegmentAtBothAddresses) {
  for (uint16_t off : {kFmemset, kFmemset2}) {
    fill_segment(kSeg, 0);
    uint32_t writes = 0;
    // The fill value is pushed as the word 1234h and only its low byte 34h is stored; 20 bytes
    // from FFF8h are 8 before the wrap and 12 after, and offsets 000Ch and FFF7h stay 0.
    EXPECT_EQ(crt_test_call(off, {0xFFF8, kSeg, 0x1234, 20}, &writes), 0);
    EXPECT_EQ(writes, 20u);
    EXPECT_EQ(kit_peek(kSeg, 0xFFF8, 8), std::vector<uint8_t>(8, 0x34));
    EXPECT_EQ(kit_peek(kSeg, 0x0000, 12), std::vector<uint8_t>(12, 0x34));
    EXPECT_EQ(rd8(kSeg, 0x000C), 0);
    EXPECT_EQ(rd8(kSeg, 0xFFF7), 0);
    EXPECT_EQ(g_cpu.ax, 0xFFF8);
    EXPECT_EQ(g_cpu.dx, kSeg);
  }
}

TEST_F(CrtMemoryTest, AbsKeepsTheMostNegativeValue) {
  const struct {
    uint16_t in, out;
  } cases[] = {{0x8000, 0x8000}, {uint16_t(-5), 5}, {5, 5}, {0, 0}, {0x7FFF, 0x7FFF}, {0xFFFF, 1}};
  for (const auto &k : cases) {
    EXPECT_EQ(crt_test_call(kAbs, {k.in}), 0);
    EXPECT_EQ(g_cpu.ax, k.out) << std::hex << k.in;
  }
}

TEST_F(CrtMemoryTest, RandFromTheStartUpSeed) {
  crt_set_rand_seed(1);
  EXPECT_EQ(rd32(uint16_t(g_load_seg + kCrtDataImageSeg), kRandSeedOff), 1u);
  uint32_t writes = 0;
  EXPECT_EQ(crt_test_call(kRand, {}, &writes), 0);
  // Seed 1 becomes 1 * 214013 + 2531011 = 2745024 = 0029E2C0h; AX is the high half 0029h cut to 15
  // bits, 41, DX is the whole high half, and the four writes store the new 32-bit seed.
  EXPECT_EQ(g_cpu.ax, 41);
  EXPECT_EQ(g_cpu.dx, 0x0029);
  EXPECT_EQ(writes, 4u);
  EXPECT_EQ(crt_rand_seed(), 1u * 214013 + 2531011);
  // DX keeps bit 15 of the seed's high half that AX drops.
  const struct {
    uint16_t ax, dx;
  } next[] = {{18467, 0xC823}, {6334, 0x18BE}, {26500, 0xE784}, {19169, 0xCAE1}, {15724, 0x3D6C}};
  for (const auto &want : next) {
    crt_test_call(kRand, {});
    EXPECT_EQ(g_cpu.ax, want.ax);
    EXPECT_EQ(g_cpu.dx, want.dx);
  }
}

}  // namespace

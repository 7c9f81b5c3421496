/*
 * Drives the paragraph heap through its public calls only: heap_alloc_paras hands out blocks first
 * fit from the low end and returns 0 when nothing fits, and heap_free answers 0 or -1. Each
 * expected segment is the segment given to heap_init plus the paragraphs handed out before it.
 */
#include <gtest/gtest.h>

#include "runtime/heap.h"
#include "tests/support/testkit.h"

namespace {

class HeapTest : public testing::Test {
 protected:
  void SetUp() override { kit_reset(); }
};

TEST_F(HeapTest, FirstBlocksOfTheBuiltInImageHeap) {
  // 320 bytes take 14h paragraphs, so the second block starts at 38E1h, and after its 20h
  // paragraphs the rest runs from 3901h to A000h: 66FFh paragraphs.
  heap_init(0x38CD, 0xA000);
  EXPECT_EQ(heap_alloc_paras(320), 0x38CD);
  EXPECT_EQ(heap_alloc_paras(512), 0x38E1);
  EXPECT_EQ(heap_largest_free(), 0x66FF);
  EXPECT_EQ(heap_block_bytes(0x38CD), 320u);
  EXPECT_EQ(heap_block_bytes(0x38E1), 512u);
}

TEST_F(HeapTest, SizesRoundUpToWholeParagraphs) {
  heap_init(0x1000, 0x2000);
  // The zero-byte block still takes a paragraph, as the next one starts at 1001h, yet
  // heap_block_bytes gives back the requested size, not the rounded one.
  EXPECT_EQ(heap_alloc_paras(0), 0x1000);
  EXPECT_EQ(heap_alloc_paras(16), 0x1001);
  EXPECT_EQ(heap_alloc_paras(17), 0x1002);
  EXPECT_EQ(heap_alloc_paras(1), 0x1004);
  EXPECT_EQ(heap_block_bytes(0x1000), 0u);
  EXPECT_EQ(heap_block_bytes(0x1002), 17u);
}

TEST_F(HeapTest, RequestsBeyondTheHeapFail) {
  heap_init(0x1000, 0x1010);
  EXPECT_EQ(heap_alloc_paras(0x101), 0);
  // A request near 2^32 bytes must fail rather than wrap to a small paragraph count.
  EXPECT_EQ(heap_alloc_paras(0xFFFFFFFFu), 0);
  EXPECT_EQ(heap_alloc_paras(0x100), 0x1000);
  EXPECT_EQ(heap_largest_free(), 0);
  EXPECT_EQ(heap_alloc_paras(1), 0);
}

TEST_F(HeapTest, FreeingBetweenTwoFreeBlocksMergesAllThree) {
  heap_init(0x1000, 0x100F);  // 1 + 2 + 3 + 4 + 5 paragraphs, no rest
  uint16_t x = heap_alloc_paras(16), a = heap_alloc_paras(32), b = heap_alloc_paras(48);
  uint16_t c = heap_alloc_paras(64), y = heap_alloc_paras(80);
  ASSERT_EQ(y, 0x100A);
  ASSERT_EQ(heap_free(a), 0);
  ASSERT_EQ(heap_free(c), 0);
  EXPECT_EQ(heap_largest_free(), 4);
  // Freeing b joins the holes of 2 and 4 paragraphs on either side of it into one hole of 9
  // paragraphs, starting at a.
  ASSERT_EQ(heap_free(b), 0);
  EXPECT_EQ(heap_largest_free(), 9);
  EXPECT_EQ(heap_alloc_paras(9 * 16), a);
  EXPECT_EQ(heap_largest_free(), 0);
  EXPECT_EQ(heap_block_bytes(x), 16u);
}

// A freed block merges with a free block before it at the very start of
// the table, and with the free rest after it.
TEST_F(HeapTest, FreeingTheSecondBlockMergesWithTheFirst) {
  heap_init(0x1000, 0x1010);
  uint16_t a = heap_alloc_paras(16), b = heap_alloc_paras(32);
  ASSERT_EQ(heap_free(a), 0);
  EXPECT_EQ(heap_largest_free(), 0x10 - 3);
  ASSERT_EQ(heap_free(b), 0);
  EXPECT_EQ(heap_largest_free(), 0x10);
  EXPECT_EQ(heap_alloc_paras(0x100), 0x1000);
}

TEST_F(HeapTest, FreedAndForeignSegmentsAreNoBlocks) {
  heap_init(0x1000, 0x1100);
  uint16_t a = heap_alloc_paras(64);
  uint16_t b = heap_alloc_paras(64);
  EXPECT_EQ(heap_free(static_cast<uint16_t>(a + 1)), -1);  // inside a block
  EXPECT_EQ(heap_free(0x1008), -1);                          // start of the free rest
  EXPECT_EQ(heap_free(a), 0);
  EXPECT_EQ(heap_block_bytes(a), 0u);
  EXPECT_EQ(heap_free(a), -1);
  EXPECT_EQ(heap_block_bytes(b), 64u);
  // The largest hole is the rest from 1008h, yet the next 64 bytes go to a, the first hole that
  // fits.
  EXPECT_EQ(heap_largest_free(), 0x1100 - 0x1008);
  EXPECT_EQ(heap_alloc_paras(64), a);
}

TEST_F(HeapTest, FullTableRefusesASplitButGrantsAnExactFit) {
  constexpr int kUsed = 1023;
  heap_init(0x1000, 0x1000 + kUsed + 5);
  for (int i = 0; i < kUsed; ++i) ASSERT_EQ(heap_alloc_paras(16), 0x1000 + i);
  ASSERT_EQ(heap_free(0x1001), 0);  // a one-paragraph hole: still 1024 entries
  // Splitting the rest would need a 1025th table entry, so the request fails, while an exact fit
  // needs no new entry.
  EXPECT_EQ(heap_alloc_paras(32), 0);  // first fit is the five-paragraph rest
  EXPECT_EQ(heap_alloc_paras(80), 0x1000 + kUsed);
  EXPECT_EQ(heap_alloc_paras(16), 0x1001);
}

}  // namespace

/*
 * Checks the runtime's far-heap natives over a 256-paragraph heap from 3000h to 3100h. fmalloc
 * returns a paragraph block as DX:AX with offset 0, and fmsize reports the bytes asked for. ffree
 * acts only on a pointer that names a block, and the DOS allocation call stores either the new
 * segment or the largest free size.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/crt.h"
#include "runtime/heap.h"
#include "runtime/memory.h"
#include "tests/runtime/crt_test_support.h"
#include "tests/support/testkit.h"

namespace {

using namespace crt_entry;

constexpr uint16_t kHeapFirst = 0x3000;
constexpr uint16_t kHeapEnd = 0x3100;  // 256 paragraphs
constexpr uint16_t kOutSeg = 0x6000;
constexpr uint16_t kOutOff = 0x0040;

class CrtHeapTest : public testing::Test {
 protected:
  void SetUp() override {
    kit_reset();
    crt_register();
    heap_init(kHeapFirst, kHeapEnd);
  }

  // The offset in AX is always expected to be 0, so the segment in DX is the whole answer.
  uint16_t fmalloc(uint16_t size) {
    EXPECT_EQ(crt_test_call(kFmalloc, {size}), 0);
    EXPECT_EQ(g_cpu.ax, 0);
    return g_cpu.dx;
  }
};

TEST_F(CrtHeapTest, FmallocGivesParagraphBlocksAndZeroIsOne) {
  uint16_t a = fmalloc(0);
  EXPECT_EQ(a, kHeapFirst);
  uint16_t b = fmalloc(100);
  // 100 bytes round up to 7 paragraphs, so the third block starts 1 + 7 paragraphs above the heap;
  // a size of 0 still takes one paragraph.
  EXPECT_EQ(b, kHeapFirst + 1);
  EXPECT_EQ(fmalloc(16), kHeapFirst + 1 + 7);

  crt_test_call(kFmsize, {0x0000, b});
  EXPECT_EQ(g_cpu.ax, 100);
  crt_test_call(kFmsize, {0x0000, a});
  EXPECT_EQ(g_cpu.ax, 1);
  // b+1 lies inside b's block, not at its start, so it names no block and the size is 0.
  crt_test_call(kFmsize, {0x0000, uint16_t(b + 1)});
  EXPECT_EQ(g_cpu.ax, 0);
}

TEST_F(CrtHeapTest, FmallocThatCannotBeMetReturnsNull) {
  g_cpu.ax = 0x5555;
  EXPECT_EQ(fmalloc(0xFFFF), 0);  // 4096 paragraphs, the heap has 256
  // The failed request took nothing, so 1000h bytes, exactly the heap's 256 paragraphs, still fit
  // from its start.
  EXPECT_EQ(fmalloc(0x1000), kHeapFirst);
}

TEST_F(CrtHeapTest, FfreeIgnoresPointersThatNameNoBlock) {
  uint16_t a = fmalloc(32);
  g_cpu.ax = 0x1234;
  crt_test_call(kFfree, {0x0004, a});
  EXPECT_EQ(g_cpu.ax, 0x1234);
  EXPECT_EQ(heap_block_bytes(a), 32u);
  crt_test_call(kFfree, {0x0000, 0x0000});
  EXPECT_EQ(heap_block_bytes(a), 32u);
  crt_test_call(kFfree, {0x0000, a});
  EXPECT_EQ(heap_block_bytes(a), 0u);
  EXPECT_EQ(g_cpu.ax, 0x1234);
  EXPECT_EQ(fmalloc(32), a);
}

TEST_F(CrtHeapTest, DosAllocmemStoresTheSegmentOrTheLargestFreeSize) {
  uint32_t writes = 0;
  EXPECT_EQ(crt_test_call(kDosAllocmem, {0x0010, kOutOff, kOutSeg}, &writes), 0);
  EXPECT_EQ(g_cpu.ax, 0);
  EXPECT_EQ(writes, 2u);
  EXPECT_EQ(rd16(kOutSeg, kOutOff), kHeapFirst);
  EXPECT_EQ(heap_block_bytes(kHeapFirst), 0x100u);

  crt_test_call(kDosAllocmem, {0x0100, kOutOff, kOutSeg}, &writes);
  EXPECT_EQ(g_cpu.ax, 8);
  EXPECT_EQ(writes, 2u);
  // After 10h paragraphs were taken, F0h of the heap's 100h remain; the failure returns 8 and
  // stores that free count in the one output word.
  EXPECT_EQ(rd16(kOutSeg, kOutOff), 0x00F0);

  // The largest count there is: FFFFh paragraphs, FFFF0h bytes.
  crt_test_call(kDosAllocmem, {0xFFFF, kOutOff, kOutSeg});
  EXPECT_EQ(g_cpu.ax, 8);
  EXPECT_EQ(rd16(kOutSeg, kOutOff), 0x00F0);
}

}  // namespace

/*
 * Manages a segment range as a list of blocks counted in paragraphs, kept sorted by segment and
 * covering the range without gaps. heap_init makes one free block. heap_alloc_paras takes the
 * first free block large enough and splits off the rest. heap_free marks a block free and merges
 * it with free neighbours. Blocks are known by their starting segment, and heap_init must run
 * before any other call.
 */
#include "runtime/heap.h"

#include <cstring>

namespace {

constexpr int kHeapMaxBlocks = 1024;
constexpr uint32_t kParaBytes = 16;

// bytes is the size asked for and paras the size given; a free block has bytes 0.
struct HeapBlock {
  uint16_t seg;
  uint16_t paras;
  uint32_t bytes;
  uint8_t used;
};

HeapBlock g_b[kHeapMaxBlocks];
int g_n;

int heap_find_used(uint16_t seg) {
  for (int i = 0; i < g_n; ++i)
    if (g_b[i].used && g_b[i].seg == seg) return i;
  return -1;
}

// Entries stay sorted by segment, so inserting and removing shift the tail.
void heap_insert_after(int i, HeapBlock b) {
  // The caller must leave room: g_n must be below kHeapMaxBlocks.
  std::memmove(&g_b[i + 2], &g_b[i + 1], sizeof(HeapBlock) * (g_n - i - 1));
  g_b[i + 1] = b;
  ++g_n;
}

void heap_remove(int i) {
  std::memmove(&g_b[i], &g_b[i + 1], sizeof(HeapBlock) * (g_n - i - 1));
  --g_n;
}

void heap_take(HeapBlock *b, uint32_t bytes) {
  b->used = 1;
  b->bytes = bytes;
}

}  // namespace

void heap_init(uint16_t first_seg, uint16_t end_seg) {
  g_n = 1;
  g_b[0] = HeapBlock{first_seg, static_cast<uint16_t>(end_seg - first_seg), 0, 0};
}

uint16_t heap_alloc_paras(uint32_t bytes) {
  // Rounded up without the 32-bit overflow that bytes + 15 would have.
  uint32_t paras = bytes / kParaBytes + (bytes % kParaBytes != 0);
  // A zero-byte request still takes a paragraph, so its segment stays distinct from others.
  if (paras == 0) paras = 1;
  for (int i = 0; i < g_n; ++i) {
    HeapBlock &b = g_b[i];
    if (b.used || b.paras < paras) continue;
    if (b.paras == paras) {
      heap_take(&b, bytes);
      return b.seg;
    }
    // The first fit decides even when its split has no entry left.
    if (g_n == kHeapMaxBlocks) return 0;
    // A free block at 1000h of 100h paragraphs asked for 20h gives a used block 1000h/20h and a
    // free one 1020h/E0h.
    HeapBlock rest{static_cast<uint16_t>(b.seg + paras), static_cast<uint16_t>(b.paras - paras), 0, 0};
    heap_insert_after(i, rest);
    g_b[i].paras = static_cast<uint16_t>(paras);
    heap_take(&g_b[i], bytes);
    return g_b[i].seg;
  }
  // 0 means failure.
  return 0;
}

int heap_free(uint16_t seg) {
  int i = heap_find_used(seg);
  if (i < 0) return -1;
  g_b[i].used = 0;
  g_b[i].bytes = 0;
  // The next block is merged first and the previous second, so freeing between two free blocks
  // leaves one block.
  if (i + 1 < g_n && !g_b[i + 1].used) {
    g_b[i].paras = static_cast<uint16_t>(g_b[i].paras + g_b[i + 1].paras);
    heap_remove(i + 1);
  }
  if (i > 0 && !g_b[i - 1].used) {
    g_b[i - 1].paras = static_cast<uint16_t>(g_b[i - 1].paras + g_b[i].paras);
    heap_remove(i);
  }
  return 0;
}

uint32_t heap_block_bytes(uint16_t seg) {
  int i = heap_find_used(seg);
  return i < 0 ? 0 : g_b[i].bytes;
}

uint16_t heap_largest_free() {
  uint16_t best = 0;
  for (int i = 0; i < g_n; ++i)
    if (!g_b[i].used && g_b[i].paras > best) best = g_b[i].paras;
  return best;
}

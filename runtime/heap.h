// The DOS heap: paragraphs from the image's end up to A000h, first fit,
// at most 1024 blocks.
#pragma once
#include <cstdint>

void heap_init(uint16_t first_seg, uint16_t end_seg);
// Segment of a block of at least `bytes` bytes, or 0.
uint16_t heap_alloc_paras(uint32_t bytes);
// 0, or -1 when no used block starts at `seg`.
int heap_free(uint16_t seg);
uint32_t heap_block_bytes(uint16_t seg);
uint16_t heap_largest_free();

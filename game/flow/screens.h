// What the title, menu, options and high-score screens share beyond the
// common guest calls: the keys they act on and their tables of texts.
#pragma once
#include "game/guest.h"

// Make codes the screens act on.
constexpr uint8_t kScanEsc = 0x01, kScanEnter = 0x1C, kScanSpace = 0x39, kScanY = 0x15, kScanN = 0x31,
                  kScanF10 = 0x44;
constexpr uint8_t kScanUp = 0x48, kScanLeft = 0x4B, kScanRight = 0x4D, kScanDown = 0x50;

// A buffer of `bytes` in the routine's stack frame; the caller restores SP.
FarPtr screen_stack_buffer(CpuState *c, uint16_t bytes);

// Texts in fixed-size cells, back to back in the routine's stack frame as
// the game builds its tables; the caller restores SP. The texts have no
// known place in the data segment to copy them from, so they are written
// into the cells directly.
FarPtr screen_stack_table(CpuState *c, const char *const *texts, int count, uint16_t cell);
inline FarPtr screen_table_cell(FarPtr table, int index, uint16_t cell) {
  return far_add(table, static_cast<uint16_t>(index * cell));
}

/*
 * Carves word-aligned buffers and fixed-cell text tables out of the guest stack by lowering SP.
 */
#include "game/flow/screens.h"

#include <cstring>

FarPtr screen_stack_buffer(CpuState *c, uint16_t bytes) {
  // Rounds up to an even size so SP stays word-aligned: 13 bytes takes 14.
  c->sp = static_cast<uint16_t>(c->sp - ((bytes + 1u) & ~1u));
  return FarPtr{c->sp, c->ss};
}

FarPtr screen_stack_table(CpuState *c, const char *const *texts, int count, uint16_t cell) {
  FarPtr table = screen_stack_buffer(c, static_cast<uint16_t>(count * cell));
  for (int i = 0; i < count; ++i) {
    size_t n = std::strlen(texts[i]);
    for (uint16_t k = 0; k < cell; ++k) {
      // Texts too long for a cell are cut, and each cell always ends in a NUL.
      uint8_t b = (k < n && k + 1 < cell) ? static_cast<uint8_t>(texts[i][k]) : 0;
      wr8(table.seg, static_cast<uint16_t>(table.off + i * cell + k), b);
    }
  }
  return table;
}

/*
 * Copies a C string and its terminator onto the guest stack below SP, returning its far address.
 */
#include "game/guest.h"

#include <cstring>

FarPtr guest_stack_text(CpuState *c, const char *text) {
  size_t n = std::strlen(text) + 1;
  // The space is rounded up to an even byte count so SP stays word-aligned, e.g. "Quit (Y/N)"
  // needs 11 bytes and takes 12.
  c->sp = static_cast<uint16_t>(c->sp - ((n + 1) & ~size_t(1)));
  for (size_t i = 0; i < n; ++i) wr8(c->ss, static_cast<uint16_t>(c->sp + i), static_cast<uint8_t>(text[i]));
  return FarPtr{c->sp, c->ss};
}

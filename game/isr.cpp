/*
 * Builds and removes the interrupt handlers' register frame: entry pushes ten words, with SP as it
 * was on entry, and points DS at the game's data; leave pops them in reverse and finishes as IRET.
 */
#include "game/isr.h"

#include "game/guest.h"

void isr_enter(CpuState *c) {
  uint16_t sp = c->sp;
  for (uint16_t r : {c->ax, c->cx, c->dx, c->bx, sp, c->bp, c->si, c->di, c->ds, c->es}) push16(c, r);
  c->bp = c->sp;
  c->ds = guest_seg(kDataSeg);
  c->df = 0;
}

void isr_leave(CpuState *c) {
  c->es = pop16(c);
  c->ds = pop16(c);
  c->di = pop16(c);
  c->si = pop16(c);
  c->bp = pop16(c);
  pop16(c);
  c->bx = pop16(c);
  c->dx = pop16(c);
  c->cx = pop16(c);
  c->ax = pop16(c);
  // IRET: offset and segment go back to whoever delivered the interrupt.
  c->sp = static_cast<uint16_t>(c->sp + 4);
  cpu_set_flags_word(c, pop16(c));
}

// The one list of translated routines, by image address in ascending order.
// Interrupt handlers carry flag 1 so the dispatcher runs them as handlers.
#include "runtime/registry.h"

namespace {

struct RecompRow {
  uint16_t seg, off;
  GuestFn fn;
  const char *name;
  uint32_t flags;
};

#define KEZ_ROUTINE(seg, off, fl) {0x##seg, 0x##off, f_##seg##_##off, "f_" #seg "_" #off, fl}

const RecompRow kRoutines[] = {
    {0, 0, nullptr, nullptr, 0},
};

#undef KEZ_ROUTINE

}  // namespace

void recomp_register_all() {
  for (const RecompRow &r : kRoutines)
    if (r.fn) far_register_flags(r.seg, r.off, r.fn, r.name, r.flags);
}

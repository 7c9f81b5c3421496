// The one list of translated routines, by image address in ascending order.
// Interrupt handlers carry flag 1 so the dispatcher runs them as handlers.
#include "game/flow/flow.h"
#include "game/player/player.h"
#include "game/sound/sound.h"
#include "game/system/system.h"
#include "game/world/world.h"
#include "runtime/registry.h"

namespace {

// Each row gives the segment and offset a routine is registered under, the function to run there,
// its printable name and the flags, and all five are passed on to far_register_flags unchanged.
struct RecompRow {
  uint16_t seg, off;
  GuestFn fn;
  // The name points to a string literal built by the macro, which lasts for the whole run of the
  // program.
  const char *name;
  // Every row passes 0 here except three, which pass kFarIsr.
  uint32_t flags;
};

// The macro builds a whole row from the hex digits alone, so the address, the function and the
// name cannot drift apart. For example, KEZ_ROUTINE(078E, 0B73, 0) gives {0x078E, 0x0B73,
// f_078E_0B73, "f_078E_0B73", 0}. The digits must be written exactly as they appear in the
// function's name, with the same case and all four digits, or the pasted identifier does not exist
// and the build fails.
#define KEZ_ROUTINE(seg, off, fl) {0x##seg, 0x##off, f_##seg##_##off, "f_" #seg "_" #off, fl}

// To add a routine, insert its row at its place by segment, then by offset.
const RecompRow kRoutines[] = {
    KEZ_ROUTINE(0000, 0000, 0),
    KEZ_ROUTINE(0000, 00D8, 0),
    KEZ_ROUTINE(0000, 0118, 0),
    KEZ_ROUTINE(0000, 0175, 0),
    KEZ_ROUTINE(0000, 0367, 0),
    KEZ_ROUTINE(0000, 0B00, 0),
    KEZ_ROUTINE(0000, 0E9D, 0),
    KEZ_ROUTINE(0000, 119F, 0),
    KEZ_ROUTINE(0000, 26DF, 0),
    KEZ_ROUTINE(0000, 2BB0, 0),
    KEZ_ROUTINE(04A4, 000E, 0),
    KEZ_ROUTINE(04A4, 0104, 0),
    KEZ_ROUTINE(04A4, 0B74, 0),
    KEZ_ROUTINE(04A4, 0C1F, 0),
    KEZ_ROUTINE(04A4, 0C33, 0),
    KEZ_ROUTINE(04A4, 0CCA, 0),
    KEZ_ROUTINE(04A4, 107D, 0),
    KEZ_ROUTINE(04A4, 10D2, 0),
    KEZ_ROUTINE(04A4, 1107, 0),
    KEZ_ROUTINE(04A4, 1121, 0),
    KEZ_ROUTINE(04A4, 116C, 0),
    KEZ_ROUTINE(04A4, 1189, 0),
    KEZ_ROUTINE(04A4, 11A1, 0),
    KEZ_ROUTINE(04A4, 11C6, 0),
    KEZ_ROUTINE(04A4, 11DF, 0),
    KEZ_ROUTINE(04A4, 125E, 0),
    KEZ_ROUTINE(04A4, 12D6, 0),
    KEZ_ROUTINE(078E, 0008, 0),
    KEZ_ROUTINE(078E, 0B73, 0),
    KEZ_ROUTINE(078E, 0BFA, 0),
    KEZ_ROUTINE(078E, 2592, 0),
    KEZ_ROUTINE(078E, 2AE4, 0),
    KEZ_ROUTINE(078E, 2C6C, 0),
    KEZ_ROUTINE(078E, 2DE9, 0),
    KEZ_ROUTINE(0C6A, 0006, 0),
    KEZ_ROUTINE(0C6A, 0110, 0),
    KEZ_ROUTINE(0C6A, 0139, kFarIsr),
    KEZ_ROUTINE(0C6A, 0903, 0),
    KEZ_ROUTINE(0C6A, 0A35, 0),
    KEZ_ROUTINE(0E0C, 0008, 0),
    KEZ_ROUTINE(0E0C, 0053, 0),
    KEZ_ROUTINE(0E0C, 0090, 0),
    KEZ_ROUTINE(0E0C, 014B, 0),
    KEZ_ROUTINE(0E0C, 016A, kFarIsr),
    KEZ_ROUTINE(0E0C, 0261, 0),
    KEZ_ROUTINE(0E39, 000C, 0),
    KEZ_ROUTINE(0E39, 090F, 0),
    KEZ_ROUTINE(0E39, 0BF6, 0),
    KEZ_ROUTINE(113E, 0002, 0),
    KEZ_ROUTINE(113E, 0056, 0),
    KEZ_ROUTINE(113E, 007B, 0),
    KEZ_ROUTINE(113E, 010D, 0),
    KEZ_ROUTINE(113E, 0178, 0),
    KEZ_ROUTINE(116B, 0004, 0),
    KEZ_ROUTINE(116B, 05F9, 0),
    KEZ_ROUTINE(116B, 089D, 0),
    KEZ_ROUTINE(116B, 091E, 0),
    KEZ_ROUTINE(116B, 0DE9, 0),
    KEZ_ROUTINE(1255, 0002, 0),
    KEZ_ROUTINE(1258, 000E, 0),
    KEZ_ROUTINE(1265, 000E, 0),
    KEZ_ROUTINE(1265, 0038, 0),
    KEZ_ROUTINE(1265, 00EE, 0),
    KEZ_ROUTINE(1265, 016B, 0),
    KEZ_ROUTINE(1265, 01C7, 0),
    KEZ_ROUTINE(1265, 01F7, 0),
    KEZ_ROUTINE(1265, 022C, 0),
    KEZ_ROUTINE(1265, 02FF, 0),
    KEZ_ROUTINE(1265, 03A3, 0),
    KEZ_ROUTINE(1265, 0400, 0),
    KEZ_ROUTINE(1265, 04DF, 0),
    KEZ_ROUTINE(1265, 0568, 0),
    KEZ_ROUTINE(1265, 065A, 0),
    KEZ_ROUTINE(1265, 0696, 0),
    KEZ_ROUTINE(1265, 0702, 0),
    KEZ_ROUTINE(1265, 0752, 0),
    KEZ_ROUTINE(1265, 07FD, 0),
    KEZ_ROUTINE(1265, 0852, 0),
    KEZ_ROUTINE(1265, 093F, 0),
    KEZ_ROUTINE(1265, 0972, 0),
    KEZ_ROUTINE(1265, 09E4, 0),
    KEZ_ROUTINE(1265, 0A3C, 0),
    KEZ_ROUTINE(1265, 0A94, 0),
    KEZ_ROUTINE(1265, 0B5E, 0),
    KEZ_ROUTINE(1265, 0BCD, 0),
    KEZ_ROUTINE(1265, 0C1B, 0),
    KEZ_ROUTINE(1265, 0C5A, 0),
    KEZ_ROUTINE(1337, 0021, 0),
    KEZ_ROUTINE(1337, 0030, 0),
    KEZ_ROUTINE(1337, 0040, 0),
    KEZ_ROUTINE(1337, 0064, 0),
    KEZ_ROUTINE(1337, 00AC, 0),
    KEZ_ROUTINE(1337, 00C4, 0),
    KEZ_ROUTINE(1337, 00D3, kFarIsr),
    KEZ_ROUTINE(159E, 03A5, 0),
    KEZ_ROUTINE(159E, 03DF, 0),
    KEZ_ROUTINE(159E, 03EF, 0),
    KEZ_ROUTINE(159E, 0403, 0),
    KEZ_ROUTINE(159E, 040C, 0),
    KEZ_ROUTINE(159E, 0415, 0),
    KEZ_ROUTINE(159E, 0432, 0),
    KEZ_ROUTINE(159E, 0446, 0),
    KEZ_ROUTINE(159E, 044F, 0),
    KEZ_ROUTINE(159E, 0458, 0),
};

#undef KEZ_ROUTINE

}  // namespace

// Registers the rows one at a time in table order, with one far_register_flags call per row.
// Nothing here filters, checks or deduplicates the rows.
void recomp_register_all() {
  // The loop over the array takes its length from the array's type, so a new row needs no count
  // updated anywhere.
  for (const RecompRow &r : kRoutines) far_register_flags(r.seg, r.off, r.fn, r.name, r.flags);
}

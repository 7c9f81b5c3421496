// Recording fakes at the run-time library entry points that the page,
// palette and text routines call, doing the library's work so that the
// routines' effect on the VGA and memory can be checked.
#pragma once
#include "runtime/memory.h"
#include "runtime/ports.h"
#include "runtime/crt.h"
#include "tests/support/testkit.h"

struct CrtStandIns {
  KitFake *outp, *fmemmove, *fmemset, *fstrlen;
};

inline CrtStandIns crt_stand_ins() {
  CrtStandIns f;
  f.outp = &kit_fake(kCrtCodeSeg, crt_entry::kOutp, 2);
  f.outp->action = [](CpuState *c) { port_out8(farg16(c, 0), lo8(farg16(c, 1))); };
  f.fmemmove = &kit_fake(kCrtCodeSeg, crt_entry::kFmemmove, 5);
  f.fmemmove->action = [](CpuState *c) {
    uint16_t doff = farg16(c, 0), dseg = farg16(c, 1), soff = farg16(c, 2), sseg = farg16(c, 3);
    for (uint16_t k = 0; k < farg16(c, 4); ++k)
      wr8(dseg, static_cast<uint16_t>(doff + k), rd8(sseg, static_cast<uint16_t>(soff + k)));
  };
  f.fmemset = &kit_fake(kCrtCodeSeg, crt_entry::kFmemset, 4);
  f.fmemset->action = [](CpuState *c) {
    for (uint16_t k = 0; k < farg16(c, 3); ++k) wr8(farg16(c, 1), static_cast<uint16_t>(farg16(c, 0) + k), lo8(farg16(c, 2)));
  };
  f.fstrlen = &kit_fake(kCrtCodeSeg, crt_entry::kFstrlen, 2);
  f.fstrlen->action = [](CpuState *c) {
    uint16_t n = 0;
    while (rd8(farg16(c, 1), static_cast<uint16_t>(farg16(c, 0) + n))) ++n;
    c->ax = n;
  };
  return f;
}

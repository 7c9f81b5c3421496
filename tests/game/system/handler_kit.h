// Shared by the clock and keyboard tests: the run-time library natives the
// handlers call, standing in at their addresses; a log of port writes and
// vector changes in order; the BIOS timer handler; and interrupt delivery
// as the host's pump does it.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/memory.h"
#include "runtime/ports.h"
#include "runtime/registry.h"
#include "tests/support/testkit.h"

namespace hkit {

constexpr uint16_t kCrtSeg = 0x134D;
constexpr uint16_t kBiosSeg = 0xF000, kBiosTimerOff = 0xFEA5;
constexpr uint16_t kBiosDataSeg = 0x0040, kBiosTickOff = 0x006C;
constexpr uint16_t kDeliverReturn = 0xFFFF;

inline std::vector<std::string> &events() {
  static std::vector<std::string> log;
  return log;
}

inline std::string hex_event(const char *fmt, unsigned a, unsigned b, unsigned d = 0) {
  char buf[48];
  std::snprintf(buf, sizeof buf, fmt, a, b, d);
  return buf;
}

inline void log_port(int direction, uint16_t port, uint8_t value) {
  if (direction == 1) events().push_back(hex_event("out %02X %02X", port, value));
}

inline std::vector<std::string> port_writes() {
  std::vector<std::string> outs;
  for (const std::string &e : events())
    if (e.rfind("out ", 0) == 0) outs.push_back(e);
  return outs;
}

inline uint16_t ivt_off(uint8_t v) { return static_cast<uint16_t>(v * 4); }

inline void set_vector(uint8_t v, uint16_t seg, uint16_t off) {
  wr16(0, ivt_off(v), off);
  wr16(0, static_cast<uint16_t>(ivt_off(v) + 2), seg);
}

// IRET as the BIOS handlers do it: only IF and DF come back.
inline void bios_iret(CpuState *c) {
  uint16_t flags = rd16(c->ss, static_cast<uint16_t>(c->sp + 4));
  c->ifl = (flags >> 9) & 1;
  c->df = (flags >> 10) & 1;
  c->sp = static_cast<uint16_t>(c->sp + 2);  // the fake's RETF drops the other 4
}

inline void chain_intr(CpuState *c) {
  uint16_t h_off = farg16(c, 0), h_seg = farg16(c, 1);
  uint16_t f = c->bp;
  auto at = [&](uint16_t o) { return rd16(c->ss, static_cast<uint16_t>(f + o)); };
  c->es = at(0), c->ds = at(2), c->di = at(4), c->si = at(6), c->bp = at(8);
  c->bx = at(12), c->dx = at(14), c->cx = at(16), c->ax = at(18);
  c->sp = static_cast<uint16_t>(f + 20);
  GuestFn next = far_lookup(h_seg, h_off);
  if (next) {
    uint16_t kept = c->cs;
    c->cs = h_seg;
    rt_isr_call(c, next);
    c->cs = kept;
  } else {
    wr32(kBiosDataSeg, kBiosTickOff, rd32(kBiosDataSeg, kBiosTickOff) + 1);
    c->sp = static_cast<uint16_t>(c->sp + 4);
    uint16_t flags = pop16(c);
    c->ifl = (flags >> 9) & 1;
    c->df = (flags >> 10) & 1;
  }
  rt_isr_unwind();
}

inline void long_result(CpuState *c, int32_t v) {
  c->ax = static_cast<uint16_t>(v);
  c->dx = static_cast<uint16_t>(static_cast<uint32_t>(v) >> 16);
  c->sp = static_cast<uint16_t>(c->sp + 8);
}

inline int32_t long_arg(CpuState *c, int i) { return static_cast<int32_t>(farg_ptr(c, i)); }

// Natives with the library's behaviour; the tests watch ports and vectors.
inline void install_natives() {
  events().clear();
  g_io.trace = log_port;
  kit_fake(kCrtSeg, 0x2004, 1).action = [](CpuState *c) { c->ax = port_in8(farg16(c, 0)); };
  kit_fake(kCrtSeg, 0x2012, 2).action = [](CpuState *c) {
    port_out8(farg16(c, 0), lo8(farg16(c, 1)));
    c->ax = lo8(farg16(c, 1));
  };
  kit_fake(kCrtSeg, 0x2266, 2).action = chain_intr;
  kit_fake(kCrtSeg, 0x2282, 1).action = [](CpuState *c) {
    c->ax = rd16(0, ivt_off(lo8(farg16(c, 0))));
    c->dx = rd16(0, static_cast<uint16_t>(ivt_off(lo8(farg16(c, 0))) + 2));
  };
  kit_fake(kCrtSeg, 0x22D2, 3).action = [](CpuState *c) {
    set_vector(lo8(farg16(c, 0)), farg16(c, 2), farg16(c, 1));
    events().push_back(hex_event("setvect %u %04X:%04X", lo8(farg16(c, 0)), farg16(c, 2), farg16(c, 1)));
  };
  kit_fake(kCrtSeg, 0x22E8, 0).action = [](CpuState *c) { c->ifl = 0; };
  kit_fake(kCrtSeg, 0x22EA, 0).action = [](CpuState *c) { c->ifl = 1; };
  kit_fake(kCrtSeg, 0x22EC, 4).action = [](CpuState *c) { long_result(c, long_arg(c, 0) / long_arg(c, 2)); };
  kit_fake(kCrtSeg, 0x23B8, 4).action = [](CpuState *c) { long_result(c, long_arg(c, 0) % long_arg(c, 2)); };
}

// The replacement BIOS timer handler at F000:FEA5, counting its ticks.
inline KitFake &install_bios_timer() {
  KitFake &bios = kit_fake(static_cast<uint16_t>(kBiosSeg - 0x0800), kBiosTimerOff, 0);
  bios.action = [](CpuState *c) {
    wr32(kBiosDataSeg, kBiosTickOff, rd32(kBiosDataSeg, kBiosTickOff) + 1);
    bios_iret(c);
  };
  set_vector(8, kBiosSeg, kBiosTimerOff);
  return bios;
}

inline uint32_t bios_ticks() { return rd32(kBiosDataSeg, kBiosTickOff); }

// IRQ 0 or 1 through the vector table, as the host's pump delivers it.
inline void deliver_irq(CpuState *c, int irq) {
  uint8_t v = static_cast<uint8_t>(8 + irq);
  uint16_t off = rd16(0, ivt_off(v)), seg = rd16(0, static_cast<uint16_t>(ivt_off(v) + 2));
  uint32_t flags = 0;
  GuestFn fn = far_lookup_ex(seg, off, &flags, nullptr);
  ASSERT_NE(fn, nullptr) << "no handler on IRQ " << irq;
  push16(c, static_cast<uint16_t>(0x0002 | (c->ifl << 9) | (c->df << 10)));
  push16(c, c->cs);
  push16(c, kDeliverReturn);
  c->ifl = 0;
  uint16_t kept = c->cs;
  c->cs = seg;
  rt_isr_call(c, fn);
  c->cs = kept;
}

// One scan code through the keyboard port and IRQ 1.
inline void press(CpuState *c, uint8_t code) {
  g_io.kbd_data = code;
  deliver_irq(c, 1);
}

}  // namespace hkit

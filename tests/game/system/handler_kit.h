// Shared by the clock and keyboard tests: the run-time library natives the
// handlers call, a log of port writes and vector changes in order, the BIOS
// timer handler, and interrupt delivery as the host's pump does it.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/poll.h"
#include "runtime/crt.h"
#include "runtime/memory.h"
#include "runtime/ports.h"
#include "runtime/registry.h"
#include "tests/support/testkit.h"

namespace hkit {

constexpr uint16_t kBiosSeg = 0xF000, kBiosTimerOff = 0xFEA5;
constexpr uint16_t kBiosDataSeg = 0x0040, kBiosTickOff = 0x006C;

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

inline void log_vector(int vector, uint16_t seg, uint16_t off) {
  events().push_back(hex_event("setvect %u %04X:%04X", static_cast<unsigned>(vector), seg, off));
}

// The run-time library's natives, with ports and vector changes logged.
inline void install_natives() {
  events().clear();
  g_io.trace = log_port;
  crt_vector_hook = log_vector;
  crt_register();
}

inline void remove_natives() { crt_vector_hook = nullptr; }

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

// IRQ 0 or 1 through the vector table: the host's own delivery.
inline void deliver_irq(CpuState *c, int irq) { deliver(c, irq); }

// One scan code through the keyboard port and IRQ 1.
inline void press(CpuState *c, uint8_t code) {
  g_io.kbd_data = code;
  deliver_irq(c, 1);
}

}  // namespace hkit

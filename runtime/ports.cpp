/*
 * Routes every guest port access. Ports 3B0h–3DFh go to the VGA. All others go to a small switch
 * that keeps timer, interrupt-mask, keyboard and speaker state in g_io and hands OPL traffic to
 * g_opl_sink. Each byte access is traced, a write before delivery and a read after. Word accesses
 * outside the VGA range become two byte accesses, low port first.
 */
#include "runtime/ports.h"

#include "runtime/vga.h"

IoState g_io;
OplSink g_opl_sink;

namespace {

constexpr uint16_t kVgaFirstPort = 0x3B0;
constexpr uint16_t kVgaLastPort = 0x3DF;
constexpr uint8_t kKbdStatusIdle = 0x14;
constexpr uint8_t kPitReadBack = 3;
constexpr uint16_t kOplBank1 = 0x100;
constexpr double kPitClockHz = 1193181.667;
constexpr double kPitFullCount = 65536.0;

inline bool is_vga_port(uint16_t port) {
  // The unsigned difference wraps ports below 3B0h to large values, so one compare checks both
  // bounds.
  return unsigned(port - kVgaFirstPort) <= unsigned(kVgaLastPort - kVgaFirstPort);
}

inline void trace(int direction, uint16_t port, uint8_t value) {
  if (g_io.trace) g_io.trace(direction, port, value);
}

// Data bytes alternate low, high whatever access mode the control byte set.
void pit_data_write(int channel, uint8_t value) {
  std::atomic<uint16_t> &reload = g_io.pit_reload[channel];
  uint16_t old = reload.load(std::memory_order_relaxed);
  if (!g_io.pit_hilo[channel])
    reload.store(static_cast<uint16_t>((old & 0xFF00) | value), std::memory_order_relaxed);
  else
    reload.store(static_cast<uint16_t>((old & 0x00FF) | (value << 8)), std::memory_order_relaxed);
  g_io.pit_hilo[channel] ^= 1;
}

void pit_control_write(uint8_t value) {
  int channel = value >> 6;
  // Channel bits 11b select the read-back command, which is ignored; indexing the three-entry
  // arrays with 3 would run past them.
  if (channel == kPitReadBack) return;
  g_io.pit_mode[channel] = value;
  g_io.pit_hilo[channel] = 0;
}

void device_out8(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x20: break;  // end of interrupt: nothing is in service to clear
    case 0x21: g_io.pic_mask = value; break;
    case 0x40: case 0x41: case 0x42: pit_data_write(port - 0x40, value); break;
    case 0x43: pit_control_write(value); break;
    case 0x61: g_io.port61.store(value, std::memory_order_relaxed); break;
    case 0x228: case 0x388: g_io.opl_index = value; break;
    // Bank 1 registers are offset by 100h: 05h written here selects 105h.
    case 0x38A: g_io.opl_index = static_cast<uint16_t>(value + kOplBank1); break;
    // Each data port writes to whichever index was latched last, so the bank follows the last
    // index port written, not the data port used.
    case 0x229: case 0x389: case 0x38B:
      if (g_opl_sink.write) g_opl_sink.write(g_io.opl_index, value);
      break;
    default: ++g_io.unhandled; break;
  }
}

uint8_t device_in8(uint16_t port) {
  switch (port) {
    case 0x21: return g_io.pic_mask;
    case 0x60: return g_io.kbd_data;
    case 0x61: return g_io.port61.load(std::memory_order_relaxed);
    case 0x64: return kKbdStatusIdle;
    case 0x228: case 0x388: return g_opl_sink.status ? g_opl_sink.status() : 0xFF;
    default: ++g_io.unhandled; return 0xFF;
  }
}

}  // namespace

void port_out8(uint16_t port, uint8_t value) {
  trace(1, port, value);
  if (is_vga_port(port))
    vga_port_out8(&g_vga, port, value);
  else
    device_out8(port, value);
}

void port_out16(uint16_t port, uint16_t value) {
  uint8_t lo = static_cast<uint8_t>(value);
  uint8_t hi = static_cast<uint8_t>(value >> 8);
  uint16_t next = static_cast<uint16_t>(port + 1);
  if (!is_vga_port(port)) {
    port_out8(port, lo);
    port_out8(next, hi);
    return;
  }
  // Traced as two bytes but delivered to the VGA as one word.
  trace(1, port, lo);
  trace(1, next, hi);
  vga_port_out16(&g_vga, port, value);
}

uint8_t port_in8(uint16_t port) {
  uint8_t result = is_vga_port(port) ? vga_port_in8(&g_vga, port) : device_in8(port);
  trace(0, port, result);
  return result;
}

uint16_t port_in16(uint16_t port) {
  uint8_t lo = port_in8(port);
  return static_cast<uint16_t>(lo | (port_in8(static_cast<uint16_t>(port + 1)) << 8));
}

double pit_ch0_hz() {
  uint16_t reload = g_io.pit_reload[0].load(std::memory_order_relaxed);
  // A zero reload counts as 65536, about 18.2 Hz; a reload of 11932 gives about 100 Hz.
  return kPitClockHz / (reload ? reload : kPitFullCount);
}

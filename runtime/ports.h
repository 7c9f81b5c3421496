// The I/O port space of the emulated PC: the VGA's ports go to the VGA, the
// OPL ports to the host's chip through g_opl_sink, and the small state of the timer, interrupt
// controller, keyboard controller and speaker gate lives in g_io for the
// host's poll and mixer to read.
#pragma once
#include <atomic>
#include <cstdint>

struct IoState {
  // Channel reload values, 0 standing for 65536. Atomic because the mixer
  // reads channel 2 from the audio thread for the speaker tone.
  std::atomic<uint16_t> pit_reload[3];
  uint8_t pit_hilo[3];  // 1 when the channel's next data byte is the high byte
  uint8_t pit_mode[3];  // last control byte per channel
  uint8_t pic_mask;     // bit n set: IRQ n masked
  uint8_t kbd_data;     // the scan code port 60h returns; the poll stores it
  std::atomic<uint8_t> port61;  // bits 0 and 1 gate the speaker; read by the mixer
  uint16_t opl_index;   // 000h-0FFh bank 0, 100h-1FFh bank 1
  uint32_t unhandled;   // accesses to ports nothing serves
  // Observer of every access: direction 1 for a write, 0 for a read.
  void (*trace)(int direction, uint16_t port, uint8_t value);
};

extern IoState g_io;

// The OPL chip lives in the host's mixer; start-up installs its two ends.
// Without them writes go nowhere and the status reads FFh, as an empty port.
struct OplSink {
  void (*write)(int reg, int value);
  uint8_t (*status)();
};
extern OplSink g_opl_sink;

void port_out8(uint16_t port, uint8_t value);
void port_out16(uint16_t port, uint16_t value);
uint8_t port_in8(uint16_t port);
uint16_t port_in16(uint16_t port);

// Timer interrupts per second as channel 0 is programmed.
double pit_ch0_hz();

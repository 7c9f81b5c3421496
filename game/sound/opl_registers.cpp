// The OPL driver's lowest layer: one register write with the chip's
// settling delays, the detection of the chip by its timer 1, and the
// global registers BDh and 08h.
#include "game/crt_calls.h"
#include "game/sound/opl_calls.h"
#include "game/sound/sound_vars.h"
#include "runtime/ports.h"

namespace {

// Status reads a real chip needs after an index write and after a data write.
constexpr int kIndexDelayReads = 6;
constexpr int kDataDelayReads = 35;

// Timer control values: mask both timers, reset the flags, start timer 1.
constexpr uint16_t kTimersMasked = 0x60;
constexpr uint16_t kTimerFlagsReset = 0x80;
constexpr uint16_t kTimer1Start = 0x21;
constexpr uint16_t kTimer1Preset = 0xFF;
// Long enough for timer 1 to overflow from FFh on a real card.
constexpr int kTimer1WaitReads = 200;
constexpr uint8_t kStatusFlags = 0xE0;
constexpr uint8_t kStatusTimer1Fired = 0xC0;

constexpr uint8_t kBdAmDepth = 0x80, kBdVibratoDepth = 0x40, kBdRhythm = 0x20;
constexpr uint8_t kNoteSelectBit = 0x40;

uint8_t status_reads(uint16_t port, int n) {
  uint8_t status = 0;
  for (int i = 0; i < n; ++i) status = port_in8(port);
  return status;
}

void timers_stop(CpuState *c) {
  opl::write(c, opl::kRegTimerControl, kTimersMasked);
  opl::write(c, opl::kRegTimerControl, kTimerFlagsReset);
}

}  // namespace

int f_1255_0002(CpuState *c) {
  uint16_t port = sndv::fm_port.get();
  port_out8(port, lo8(farg16(c, 0)));
  status_reads(port, kIndexDelayReads);
  port_out8(static_cast<uint16_t>(port + 1), lo8(farg16(c, 1)));
  c->ax = status_reads(port, kDataDelayReads);
  return guest_retf(c);
}

int f_1265_0C5A(CpuState *c) {
  uint16_t port = sndv::fm_port.get();
  timers_stop(c);
  uint8_t before = crt_inp(c, port);
  opl::write(c, opl::kRegTimer1, kTimer1Preset);
  opl::write(c, opl::kRegTimerControl, kTimer1Start);
  for (int i = 0; i < kTimer1WaitReads; ++i) {
    crt_inp(c, port);
    rt_poll_tick(c, image_addr(opl::kDriverSeg, 0x0C5A));
  }
  uint8_t after = crt_inp(c, port);
  timers_stop(c);
  bool found = (before & kStatusFlags) == 0 && (after & kStatusFlags) == kStatusTimer1Fired;
  c->ax = found ? 1 : 0;
  return guest_retf(c);
}

int f_1265_01F7(CpuState *c) {
  sndv::fm_am_depth.set(lo8(farg16(c, 0)));
  sndv::fm_vibrato_depth.set(lo8(farg16(c, 1)));
  sndv::fm_note_select.set(lo8(farg16(c, 2)));
  opl::call(c, f_1265_0B5E, 0x0B5E);
  opl::call(c, f_1265_093F, 0x093F);
  return guest_retf(c);
}

int f_1265_0B5E(CpuState *c) {
  uint16_t value = sndv::fm_drum_bits.get();
  if (sndv::fm_am_depth.get() != 0) value |= kBdAmDepth;
  if (sndv::fm_vibrato_depth.get() != 0) value |= kBdVibratoDepth;
  if (sndv::fm_rhythm_mode.get() != 0) value |= kBdRhythm;
  opl::write(c, opl::kRegRhythm, value);
  return guest_retf(c);
}

int f_1265_093F(CpuState *c) {
  opl::write(c, opl::kRegNoteSelect, sndv::fm_note_select.get() != 0 ? kNoteSelectBit : 0);
  return guest_retf(c);
}

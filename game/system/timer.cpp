// The game clock: timer channel 0 at 72.8 Hz drives the game's INT 8
// handler, which releases a frame every `frame_period` ticks, ends the
// sound effects' speaker beeps and passes every fourth tick on to the
// handler it replaced. Also the PC-speaker tone and the delay a key cuts
// short.
#include "game/crt_calls.h"
#include "game/flow/flow_vars.h"
#include "game/isr.h"
#include "game/sound/sound_vars.h"
#include "game/system/system.h"
#include "game/system/system_vars.h"

namespace {

constexpr uint16_t kClockSeg = 0x0E0C;
constexpr uint8_t kTimerVector = 8;

constexpr uint16_t kPitCommand = 0x43, kPitChannel0 = 0x40, kPitChannel2 = 0x42;
// Channel 0 or 2, low byte then high byte, square wave, binary count.
constexpr uint8_t kPitSquare0 = 0x36, kPitSquare2 = 0xB6;
// Divisor 4000h: 72.8 Hz, four times the BIOS rate of divisor 0.
constexpr uint8_t kGameDivisorHigh = 0x40;

constexpr uint16_t kPicCommand = 0x20;
constexpr uint8_t kEndOfInterrupt = 0x20;

constexpr uint16_t kSystemControl = 0x61;
constexpr uint8_t kSpeakerOn = 0x4F, kSpeakerOff = 0x4C;

constexpr int32_t kPitInputHz = 1193180;
constexpr int32_t kByte = 256;

// The previous INT 8 handler runs on every fourth tick, at the BIOS rate.
constexpr uint16_t kTicksPerBiosTick = 4;

constexpr int16_t kShortestDelay = 18;
constexpr int16_t kDelayPerTick = 18;

void pit_channel0(CpuState *c, uint8_t divisor_high) {
  crt_outp(c, kPitCommand, kPitSquare0);
  crt_outp(c, kPitChannel0, 0x00);
  crt_outp(c, kPitChannel0, divisor_high);
}

void end_beep(CpuState *c) {
  if (sndv::music_device.get() == sndv::kDeviceSpeaker)
    game_call(c, f_0E0C_0090, kClockSeg, 0x0090, {sysv::tone_hz.get()});
  else
    crt_outp(c, kSystemControl, kSpeakerOff);
  sndv::beep_pending.set(0);
}

bool phase_paused() {
  uint8_t phase = flowv::game_phase.get();
  return phase == flowv::kPhasePausedPlay || phase == flowv::kPhasePausedBoss;
}

void frame_boundary(CpuState *c) {
  if (sndv::beep_pending.get() != 0) end_beep(c);
  sysv::frame_tick.set(0);
  if (!phase_paused()) sysv::frame_wait.set(0);
}

}  // namespace

int f_0E0C_0008(CpuState *c) {
  sysv::old_int8.set(crt_getvect(c, kTimerVector));
  pit_channel0(c, kGameDivisorHigh);
  crt_setvect(c, kTimerVector, FarPtr{0x016A, guest_seg(kClockSeg)});
  return guest_retf(c);
}

int f_0E0C_0053(CpuState *c) {
  pit_channel0(c, 0x00);
  crt_setvect(c, kTimerVector, sysv::old_int8.get());
  game_call(c, f_0E0C_014B, kClockSeg, 0x014B);
  return guest_retf(c);
}

int f_0E0C_0090(CpuState *c) {
  int16_t hz = static_cast<int16_t>(farg16(c, 0));
  // A tone asked for during a beep sounds, but the music's tone is kept
  // for the beep's end.
  if (sndv::beep_pending.get() != 1) sysv::tone_hz.set(static_cast<uint16_t>(hz));
  if (hz == 0) {
    game_call(c, f_0E0C_014B, kClockSeg, 0x014B);
  } else {
    int32_t count = crt_long_div(c, kPitInputHz, hz);
    crt_outp(c, kPitCommand, kPitSquare2);
    crt_outp(c, kPitChannel2, static_cast<uint8_t>(crt_long_rem(c, count, kByte)));
    crt_outp(c, kPitChannel2, static_cast<uint8_t>(crt_long_div(c, count, kByte)));
    crt_outp(c, kSystemControl, kSpeakerOn);
  }
  return guest_retf(c);
}

int f_0E0C_014B(CpuState *c) {
  crt_outp(c, kSystemControl, kSpeakerOff);
  return guest_retf(c);
}

int f_0E0C_016A(CpuState *c) {
  isr_enter(c);
  sysv::tick_count.set(sysv::tick_count.get() + 1);
  sysv::chain_count.set(static_cast<uint16_t>(sysv::chain_count.get() + 1));
  sysv::frame_tick.set(static_cast<int16_t>(sysv::frame_tick.get() + 1));
  if (sysv::frame_tick.get() >= static_cast<int16_t>(flowv::frame_period.get())) frame_boundary(c);
  if (sysv::chain_count.get() == kTicksPerBiosTick) {
    sysv::chain_count.set(0);
    // The previous handler ends the interrupt and returns for us.
    crt_chain_intr(c, sysv::old_int8.get());
    return 0;
  }
  crt_outp(c, kPicCommand, kEndOfInterrupt);
  isr_leave(c);
  return 0;
}

int f_0E0C_0261(CpuState *c) {
  int16_t n = static_cast<int16_t>(farg16(c, 0));
  c->ax = 0;
  if (n >= kShortestDelay) {
    sysv::tick_count.set(0);
    uint32_t ticks = static_cast<uint32_t>(static_cast<int32_t>(n / kDelayPerTick));
    while (sysv::tick_count.get() < ticks) {
      if (sysv::input_bits.get() & sysv::kInputKeyDown) {
        c->ax = 1;
        break;
      }
      rt_poll_tick(c, image_addr(kClockSeg, 0x0261));
    }
  }
  return guest_retf(c);
}

void timer_frame_wait(CpuState *c, uint32_t at) {
  while (sysv::frame_wait.get() != 0) rt_poll_tick(c, at);
  sysv::frame_wait.set(1);
}

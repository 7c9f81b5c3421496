// The music timer: a handler in front of the game's INT 8 handler. While a
// song plays, timer channel 0 runs at one interrupt per MIDI tick; the
// handler keeps the game's clock going by passing an interrupt on whenever
// 4000h timer clocks have gathered, and runs the music tick on a stack of
// its own whenever the ticks the sequencer asked for have passed.
#include "game/guest.h"
#include "game/isr.h"
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "runtime/dos.h"
#include "runtime/ports.h"

namespace {

using sndv::kMusicTimerSeg;

constexpr uint8_t kTimerVector = 8;
constexpr uint8_t kDosGetVector = 0x35, kDosSetVector = 0x25;

constexpr uint16_t kPitCommand = 0x43, kPitChannel0 = 0x40;
// Channel 0, low byte then high byte, square wave, binary count.
constexpr uint8_t kPitSquare0 = 0x36;
// The game's own rate, 72.8 Hz: one game tick per interrupt.
constexpr uint16_t kGameDivisor = 0x4000;
// Timer clocks that make one game tick.
constexpr uint16_t kClocksPerGameTick = 0x4000;

constexpr uint16_t kPicCommand = 0x20;
constexpr uint8_t kEndOfInterrupt = 0x20;

constexpr uint16_t kHandlerOff = 0x00D3;

void program_divisor(CpuState *c, uint16_t divisor) {
  c->ax = divisor;
  game_call(c, f_1337_0021, kMusicTimerSeg, 0x0021);
}

void dos_vector(CpuState *c, uint8_t function) {
  c->ax = static_cast<uint16_t>((function << 8) | kTimerVector);
  rt_interrupt(c, 0x21);
}

// The kept vector is called as an interrupt: FLAGS, then a far call. The
// game's handler sends the end of interrupt itself.
void chain_game_clock(CpuState *c) {
  push16(c, cpu_flags_word(c));
  FarPtr old = sndv::mt_old_int8.get();
  rt_call_far_ptr(c, old.seg, old.off, c->cs, kHandlerOff);
}

// Runs the music tick until the ticks it asks for lie ahead; ticks that
// arrived meanwhile count against its answer, and a burst of late ticks
// beyond one answer is forgotten.
void run_music_ticks(CpuState *c) {
  for (;;) {
    sndv::mt_busy.set(static_cast<uint8_t>(sndv::mt_busy.get() + 1));
    c->ifl = 1;
    game_call(c, f_030C_0F95, kMusicCodeSeg, 0x0F95);
    c->ifl = 0;
    sndv::mt_busy.set(static_cast<uint8_t>(sndv::mt_busy.get() - 1));
    uint16_t asked = c->ax;
    uint16_t late = static_cast<uint16_t>(0 - static_cast<uint16_t>(sndv::mt_countdown.get()));
    if (late < asked) {
      sndv::mt_countdown.set(static_cast<int16_t>(sndv::mt_countdown.get() + asked));
      return;
    }
    sndv::mt_countdown.set(0);
    rt_poll_tick(c, image_addr(kMusicTimerSeg, kHandlerOff));
  }
}

}  // namespace

int f_1337_0021(CpuState *c) {
  port_out8(kPitCommand, kPitSquare0);
  port_out8(kPitChannel0, lo8(c->ax));
  port_out8(kPitChannel0, hi8(c->ax));
  guest_retf(c);
  return 0;
}

int f_1337_0030(CpuState *c) {
  c->ifl = farg16(c, 0) != 0 ? 1 : 0;
  guest_retf(c);
  return 0;
}

int f_1337_0040(CpuState *c) {
  uint16_t divisor = farg16(c, 0);
  uint8_t kept_if = c->ifl;
  c->ifl = 0;
  sndv::mt_divisor.set(divisor);
  program_divisor(c, divisor);
  c->ifl = kept_if;
  c->ax = divisor;
  guest_retf(c);
  return 0;
}

int f_1337_0064(CpuState *c) {
  uint16_t ax = c->ax, dx = c->dx, ds = c->ds, es = c->es;
  program_divisor(c, 0);
  sndv::mt_divisor.set(0);
  sndv::mt_chain_acc.set(0);
  sndv::mt_busy.set(0);
  sndv::mt_ds.set(ds);
  dos_vector(c, kDosGetVector);
  sndv::mt_old_int8.set(FarPtr{c->bx, c->es});
  c->ds = c->cs;
  c->dx = kHandlerOff;
  dos_vector(c, kDosSetVector);
  c->ax = ax, c->dx = dx, c->ds = ds, c->es = es;
  guest_retf(c);
  return 0;
}

int f_1337_00AC(CpuState *c) {
  uint16_t ax = c->ax, dx = c->dx, ds = c->ds;
  program_divisor(c, kGameDivisor);
  FarPtr old = sndv::mt_old_int8.get();
  c->ds = old.seg;
  c->dx = old.off;
  dos_vector(c, kDosSetVector);
  c->ax = ax, c->dx = dx, c->ds = ds;
  guest_retf(c);
  return 0;
}

int f_1337_00C4(CpuState *c) {
  uint16_t ticks = farg16(c, 0);
  uint8_t kept_if = c->ifl;
  c->ifl = 0;
  sndv::mt_countdown.set(static_cast<int16_t>(ticks));
  c->ifl = kept_if;
  c->ax = ticks;
  guest_retf(c);
  return 0;
}

int f_1337_00D3(CpuState *c) {
  isr_enter(c);
  uint16_t acc = static_cast<uint16_t>(sndv::mt_chain_acc.get() + sndv::mt_divisor.get());
  sndv::mt_chain_acc.set(acc);
  // Unsigned, unlike the signed test of the DOS code: the two agree for
  // every divisor below 8000h, and above it the signed one starves or
  // stops the game's clock.
  if (acc >= kClocksPerGameTick) {
    sndv::mt_chain_acc.set(0);
    chain_game_clock(c);
  } else {
    port_out8(kPicCommand, kEndOfInterrupt);
  }
  sndv::mt_countdown.set(static_cast<int16_t>(sndv::mt_countdown.get() - 1));
  if (sndv::mt_countdown.get() == 0 && sndv::mt_busy.get() == 0) {
    sndv::mt_saved_ss.set(c->ss);
    sndv::mt_saved_sp.set(c->sp);
    c->ss = c->ds = c->es = sndv::mt_ds.get();
    c->sp = sndv::kMusicIsrStackTop;
    run_music_ticks(c);
    c->ss = sndv::mt_saved_ss.get();
    c->sp = sndv::mt_saved_sp.get();
  }
  isr_leave(c);
  return 0;
}

// The game's doorway to the resident CT-VOICE driver: each routine loads the
// function number into BX and its other registers, far-calls the driver's
// entry and leaves the driver's AX as its result.
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "host/ctvoice.h"

namespace {

void driver(CpuState *c, CtVoiceFunction fn) {
  c->bx = fn;
  game_call(c, nullptr, kCtVoiceSeg, kCtVoiceOff);
}

// The driver takes its buffers in ES:DI; the caller's pair comes back.
void driver_at(CpuState *c, CtVoiceFunction fn, FarPtr p) {
  uint16_t es = c->es, di = c->di;
  c->es = p.seg;
  c->di = p.off;
  driver(c, fn);
  c->es = es;
  c->di = di;
}

FarPtr ptr_arg(CpuState *c) { return FarPtr{farg16(c, 0), farg16(c, 1)}; }

}  // namespace

int f_159E_03A5(CpuState *c) {
  uint16_t ds = c->ds;
  c->ds = guest_seg(kDataSeg);
  c->ax = sndv::sb_port.get();
  driver(c, kCtSetPort);
  c->ax = sndv::sb_irq.get();
  driver(c, kCtSetIrq);
  driver(c, kCtInitialise);
  driver_at(c, kCtStatusAddress, sndv::voice_status.loc.ptr());
  c->ds = ds;
  return guest_retf(c);
}

int f_159E_03DF(CpuState *c) {
  c->ax = farg16(c, 0);
  driver(c, kCtSpeaker);
  return guest_retf(c);
}

int f_159E_03EF(CpuState *c) {
  driver_at(c, kCtStatusAddress, ptr_arg(c));
  return guest_retf(c);
}

int f_159E_0403(CpuState *c) {
  driver(c, kCtStop);
  return guest_retf(c);
}

int f_159E_040C(CpuState *c) {
  driver(c, kCtTerminate);
  return guest_retf(c);
}

// Buffer, then its length in CX (low) and DX (high), then the rate in AX.
int f_159E_0415(CpuState *c) {
  c->cx = farg16(c, 2);
  c->dx = farg16(c, 3);
  c->ax = farg16(c, 4);
  driver_at(c, kCtInput, ptr_arg(c));
  return guest_retf(c);
}

int f_159E_0432(CpuState *c) {
  driver_at(c, kCtOutput, ptr_arg(c));
  return guest_retf(c);
}

int f_159E_0446(CpuState *c) {
  driver(c, kCtPause);
  return guest_retf(c);
}

int f_159E_044F(CpuState *c) {
  driver(c, kCtContinue);
  return guest_retf(c);
}

int f_159E_0458(CpuState *c) {
  c->ax = farg16(c, 0);
  driver(c, kCtBreakLoop);
  return guest_retf(c);
}

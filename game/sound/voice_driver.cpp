// The game's doorway to the resident CT-VOICE driver: each routine loads the
// function number into BX and its other registers, far-calls the driver's
// entry and leaves the driver's AX as its result.
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"

namespace {

constexpr uint16_t kDriverSeg = 0x15E5;
constexpr uint16_t kDriverOff = 0x0000;

enum CtFunction : uint16_t {
  kSetPort = 1,
  kSetIrq = 2,
  kInitialise = 3,
  kSpeaker = 4,
  kStatusAddress = 5,
  kOutput = 6,
  kInput = 7,
  kStop = 8,
  kTerminate = 9,
  kPause = 10,
  kContinue = 11,
  kBreakLoop = 12,
};

void driver(CpuState *c, uint16_t fn) {
  c->bx = fn;
  game_call(c, nullptr, kDriverSeg, kDriverOff);
}

// The driver takes its buffers in ES:DI; the caller's pair comes back.
void driver_at(CpuState *c, uint16_t fn, FarPtr p) {
  uint16_t es = c->es, di = c->di;
  c->es = p.seg;
  c->di = p.off;
  driver(c, fn);
  c->es = es;
  c->di = di;
}

FarPtr ptr_arg(CpuState *c) { return FarPtr{farg16(c, 0), farg16(c, 1)}; }

int retf(CpuState *c) {
  c->sp = static_cast<uint16_t>(c->sp + 4);
  return 0;
}

}  // namespace

int f_159E_03A5(CpuState *c) {
  uint16_t ds = c->ds;
  c->ds = guest_seg(kDataSeg);
  c->ax = sndv::sb_port.get();
  driver(c, kSetPort);
  c->ax = sndv::sb_irq.get();
  driver(c, kSetIrq);
  driver(c, kInitialise);
  driver_at(c, kStatusAddress, sndv::voice_status.loc.ptr());
  c->ds = ds;
  return retf(c);
}

int f_159E_03DF(CpuState *c) {
  c->ax = farg16(c, 0);
  driver(c, kSpeaker);
  return retf(c);
}

int f_159E_03EF(CpuState *c) {
  driver_at(c, kStatusAddress, ptr_arg(c));
  return retf(c);
}

int f_159E_0403(CpuState *c) {
  driver(c, kStop);
  return retf(c);
}

int f_159E_040C(CpuState *c) {
  driver(c, kTerminate);
  return retf(c);
}

// Buffer, then its length in CX (low) and DX (high), then the rate in AX.
int f_159E_0415(CpuState *c) {
  c->cx = farg16(c, 2);
  c->dx = farg16(c, 3);
  c->ax = farg16(c, 4);
  driver_at(c, kInput, ptr_arg(c));
  return retf(c);
}

int f_159E_0432(CpuState *c) {
  driver_at(c, kOutput, ptr_arg(c));
  return retf(c);
}

int f_159E_0446(CpuState *c) {
  driver(c, kPause);
  return retf(c);
}

int f_159E_044F(CpuState *c) {
  driver(c, kContinue);
  return retf(c);
}

int f_159E_0458(CpuState *c) {
  c->ax = farg16(c, 0);
  driver(c, kBreakLoop);
  return retf(c);
}

// The CT-VOICE driver the game far-calls with a function number in BX, and
// the three probes of its Sound Blaster detection. The game waits for a
// voice by polling its status word: FFFFh while a clip plays, 0 after.
#include "host/ctvoice.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/memory.h"
#include "runtime/registry.h"

namespace {

constexpr uint16_t kDriverSeg = 0x15E5;
constexpr uint16_t kDriverOff = 0x0000;
constexpr uint16_t kProbeSeg = 0x159E;
constexpr uint16_t kDetectOff = 0x01F4;
constexpr uint16_t kIrqProbeOff = 0x00E8;
constexpr uint16_t kDspResetOff = 0x036C;

// The game's data segment, relative to the load segment, and its two
// Sound Blaster variables there.
constexpr uint16_t kGameDataSeg = 0x1ADF;
constexpr uint16_t kSbIrqOff = 0x10F2;
constexpr uint16_t kSbPicMaskOff = 0x10EC;
constexpr uint8_t kSbIrq = 7;
// Bit 2: the DSP answered; bit 1: the FM chip answered.
constexpr uint16_t kSbDetected = 0x0006;

constexpr uint16_t kDriverVersion = 0x0202;
constexpr uint16_t kStatusPlaying = 0xFFFF;

enum CtFunction : uint16_t {
  kFnVersion = 0,
  kFnSetPort = 1,
  kFnSetIrq = 2,
  kFnInit = 3,
  kFnSpeaker = 4,
  kFnStatusAddr = 5,
  kFnOutput = 6,
  kFnInput = 7,
  kFnStop = 8,
  kFnTerminate = 9,
  kFnPause = 10,
  kFnContinue = 11,
  kFnBreakLoop = 12,
};

struct CtVoiceState {
  bool status_set;
  uint16_t status_seg;
  uint16_t status_off;
  bool playing;
};
CtVoiceState ctvoice;

void set_status(uint16_t value) {
  if (ctvoice.status_set) wr16(ctvoice.status_seg, ctvoice.status_off, value);
}

void ctvoice_output(CpuState *c) {
  VoiceClip clip = voc_decode(c->es, c->di);
  if (clip.length) {
    audio_voice_play(clip.data, clip.length, clip.rate_hz);
    ctvoice.playing = true;
    set_status(kStatusPlaying);
  }
  std::free(clip.data);
  c->ax = 0;
}

void ctvoice_stop() {
  audio_voice_stop();
  ctvoice.playing = false;
  set_status(0);
}

void ctvoice_dispatch(CpuState *c) {
  switch (c->bx) {
    case kFnVersion: c->ax = kDriverVersion; break;
    case kFnSetPort:
    case kFnSetIrq:
    case kFnInit:
    case kFnPause:
    case kFnContinue: c->ax = 0; break;
    case kFnSpeaker: break;
    case kFnStatusAddr:
      ctvoice = CtVoiceState{true, c->es, c->di, ctvoice.playing};
      set_status(0);
      break;
    case kFnOutput: ctvoice_output(c); break;
    case kFnInput: c->ax = 1; break;
    case kFnStop:
    case kFnTerminate:
    case kFnBreakLoop: ctvoice_stop(); break;
    default:
      std::fprintf(stderr, "ctvoice: unknown function %u\n", unsigned(c->bx));
      c->ax = 1;
      break;
  }
}

void retf(CpuState *c) { c->sp = uint16_t(c->sp + 4); }

uint16_t game_data_seg() { return uint16_t(g_load_seg + kGameDataSeg); }

}  // namespace

void ctvoice_register() {
  far_register(kDriverSeg, kDriverOff, ctvoice_entry, "ctvoice_entry");
  far_register(kProbeSeg, kDetectOff, sb_detect, "sb_detect");
  far_register(kProbeSeg, kIrqProbeOff, sb_irq_probe, "sb_irq_probe");
  far_register(kProbeSeg, kDspResetOff, sb_dsp_reset, "sb_dsp_reset");
}

void ctvoice_pump() {
  if (ctvoice.playing && !audio_voice_busy()) {
    ctvoice.playing = false;
    set_status(0);
  }
}

int ctvoice_entry(CpuState *c) {
  ctvoice_pump();
  ctvoice_dispatch(c);
  c->cf = 0;
  retf(c);
  return 0;
}

int sb_detect(CpuState *c) {
  c->ax = kSbDetected;
  retf(c);
  return 0;
}

int sb_irq_probe(CpuState *c) {
  wr16(game_data_seg(), kSbIrqOff, kSbIrq);
  wr8(game_data_seg(), kSbPicMaskOff, kSbIrq);
  c->ax = kSbIrq;
  retf(c);
  return 0;
}

int sb_dsp_reset(CpuState *c) {
  c->ax = 0;
  c->cf = 0;
  retf(c);
  return 0;
}

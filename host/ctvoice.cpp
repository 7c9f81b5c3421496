// The CT-VOICE driver the game far-calls with a function number in BX, and
// the three probes of its Sound Blaster detection. The game waits for a
// voice by polling its status word: FFFFh while a clip plays, 0 after.
#include "host/ctvoice.h"

#include <cstdio>
#include <cstdlib>

#include "host/poll.h"
#include "runtime/memory.h"
#include "runtime/registry.h"

namespace {

constexpr uint8_t kSbIrq = 7;
constexpr uint16_t kSbDetected = kSbDspAnswered | kSbFmAnswered;

constexpr uint16_t kDriverVersion = 0x0202;
constexpr uint16_t kStatusPlaying = 0xFFFF;

// status_set stays false until function 5 gives the address; before that no status is written.
struct CtVoiceState {
  bool status_set;
  uint16_t status_seg;
  uint16_t status_off;
  bool playing;
};
CtVoiceState ctvoice;
// Only the first clip given up as too long is reported.
bool ctvoice_too_long_reported;

void set_status(uint16_t value) {
  if (ctvoice.status_set) wr16(ctvoice.status_seg, ctvoice.status_off, value);
}

// An empty or refused clip posts nothing and leaves the status word alone; AX is 0 either way.
void ctvoice_output(CpuState *c) {
  bool too_long = false;
  VoiceClip clip = voc_decode(c->es, c->di, &too_long);
  if (too_long && !ctvoice_too_long_reported) {
    ctvoice_too_long_reported = true;
    std::fprintf(stderr, "ctvoice: a voice clip would play longer than %u s: taken as damaged, not played\n",
                 unsigned(kVocMaxSeconds));
  }
  if (clip.length) {
    pump_mix_to_now();
    audio_voice_play(clip.data, clip.length, clip.rate_hz);
    ctvoice.playing = true;
    set_status(kStatusPlaying);
  }
  // Freed here since audio_voice_play keeps its own copy.
  std::free(clip.data);
  c->ax = 0;
}

void ctvoice_stop() {
  audio_voice_stop();
  ctvoice.playing = false;
  // The status clears at once, without waiting for the mixer.
  set_status(0);
}

void ctvoice_dispatch(CpuState *c) {
  // Functions 1-3, 10 and 11 only answer 0, 4 leaves AX as it was, and input and unknown numbers
  // answer 1.
  switch (c->bx) {
    case kCtVersion: c->ax = kDriverVersion; break;
    case kCtSetPort:
    case kCtSetIrq:
    case kCtInitialise:
    case kCtPause:
    case kCtContinue: c->ax = 0; break;
    case kCtSpeaker: break;
    case kCtStatusAddress:
      // The playing flag carries over to the new address, which is written 0 at once.
      ctvoice = CtVoiceState{true, c->es, c->di, ctvoice.playing};
      set_status(0);
      break;
    case kCtOutput: ctvoice_output(c); break;
    case kCtInput: c->ax = 1; break;
    case kCtStop:
    case kCtTerminate:
    case kCtBreakLoop: ctvoice_stop(); break;
    default:
      std::fprintf(stderr, "ctvoice: unknown function %u\n", unsigned(c->bx));
      c->ax = 1;
      break;
  }
}

// Pops the far call's return offset and segment, four bytes.
void retf(CpuState *c) { c->sp = uint16_t(c->sp + 4); }

}  // namespace

SbIrqVars g_sb_irq_vars;

void ctvoice_register() {
  far_register(kCtVoiceSeg, kCtVoiceOff, ctvoice_entry, "ctvoice_entry");
  far_register(kSbProbeSeg, kSbDetectOff, sb_detect, "sb_detect");
  far_register(kSbProbeSeg, kSbIrqProbeOff, sb_irq_probe, "sb_irq_probe");
  far_register(kSbProbeSeg, kSbDspResetOff, sb_dsp_reset, "sb_dsp_reset");
}

void ctvoice_reset() {
  ctvoice = CtVoiceState{};
  ctvoice_too_long_reported = false;
}

void ctvoice_pump() {
  // The playing flag makes the status clear once per clip.
  if (ctvoice.playing && !audio_voice_busy()) {
    ctvoice.playing = false;
    set_status(0);
  }
}

int ctvoice_entry(CpuState *c) {
  // Runs first so a finished clip's status is clear before the called function acts.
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
  // The image segment is relative to the load segment.
  if (g_sb_irq_vars.image_seg) {
    uint16_t seg = uint16_t(g_load_seg + g_sb_irq_vars.image_seg);
    wr16(seg, g_sb_irq_vars.irq_off, kSbIrq);
    wr8(seg, g_sb_irq_vars.pic_mask_off, kSbIrq);
  }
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

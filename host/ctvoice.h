// The native CT-VOICE driver and the game's Sound Blaster probes: voice
// data in guest memory becomes a clip for the mixer.
#pragma once
#include <cstdint>

#include "host/audio.h"
#include "runtime/cpu.h"

// Image addresses at which the game far-calls the driver and its probes.
constexpr uint16_t kCtVoiceSeg = 0x15E5;
constexpr uint16_t kCtVoiceOff = 0x0000;
constexpr uint16_t kSbProbeSeg = 0x159E;
constexpr uint16_t kSbDetectOff = 0x01F4;
constexpr uint16_t kSbIrqProbeOff = 0x00E8;
constexpr uint16_t kSbDspResetOff = 0x036C;

// The detection's answer: bit 2 a DSP, bit 1 an FM chip.
constexpr uint16_t kSbDspAnswered = 0x0004;
constexpr uint16_t kSbFmAnswered = 0x0002;

// The CT-VOICE functions, by the number the caller loads into BX.
enum CtVoiceFunction : uint16_t {
  kCtVersion = 0,
  kCtSetPort = 1,
  kCtSetIrq = 2,
  kCtInitialise = 3,
  kCtSpeaker = 4,
  kCtStatusAddress = 5,
  kCtOutput = 6,
  kCtInput = 7,
  kCtStop = 8,
  kCtTerminate = 9,
  kCtPause = 10,
  kCtContinue = 11,
  kCtBreakLoop = 12,
};

// Where the game keeps the interrupt line the IRQ probe reports and the
// interrupt-mask byte it sets: an image segment and two offsets, handed over
// by start-up. Until then (all zero) the probe only answers in AX.
struct SbIrqVars {
  uint16_t image_seg;
  uint16_t irq_off;
  uint16_t pic_mask_off;
};
extern SbIrqVars g_sb_irq_vars;

// Registers the driver entry and the three probes at their image addresses.
void ctvoice_register();

int ctvoice_entry(CpuState *c);
int sb_detect(CpuState *c);
int sb_irq_probe(CpuState *c);
int sb_dsp_reset(CpuState *c);

// Clears the game's status word once the mixer has finished the clip.
void ctvoice_pump();

// Decodes the voice block chain at seg:off into a malloc'd clip (data is
// null and length 0 when nothing decoded; rate 8000 when no block set one).
// A chain that would play longer than kVocMaxSeconds at its rate yields no
// clip either, and sets *too_long when given.
// The record is returned by value; the caller frees `data`.
VoiceClip voc_decode(uint16_t seg, uint16_t off, bool *too_long = nullptr);

// Back to the driver state of a fresh program (tests run many in one process).
void ctvoice_reset();

// The decoded clip never grows past this; a longer chain ends there.
constexpr uint32_t kVocMaxBytes = 4u << 20;
// Nor may it play longer than this at its rate. The title, the opening and
// the stage start wait for their clips without reading keys, and the title
// leaves for the score table when its song has ended, so a clip that
// outlasts the title song shuts the menu for good. The game's size table
// allows a clip 19,813 bytes at most: all samples at the slowest rate a
// time constant gives (3,906 Hz), that lasts 5.1 s; the demo data's clips
// last under 3 s. Only repeat and silence blocks stretch a clip past the
// bound, and such a clip is damaged: it is not played at all, since any cut
// long enough for honest clips would still hold up the title.
constexpr uint32_t kVocMaxSeconds = 6;

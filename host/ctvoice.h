// The native CT-VOICE driver and the game's Sound Blaster probes: voice
// data in guest memory becomes a clip for the mixer.
#pragma once
#include <cstdint>

#include "host/audio.h"
#include "runtime/cpu.h"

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
// The record is returned by value; the caller frees `data`.
VoiceClip voc_decode(uint16_t seg, uint16_t off);

// The decoded clip never grows past this; a longer chain ends there.
constexpr uint32_t kVocMaxBytes = 4u << 20;

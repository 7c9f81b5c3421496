// Translated routines of the game's system layer.
#pragma once
#include "runtime/cpu.h"

int f_04A4_000E(CpuState *c);  // start-up
int f_04A4_0C33(CpuState *c);  // quit
int f_04A4_11C6(CpuState *c);  // free sprites and songs
int f_04A4_11DF(CpuState *c);  // free sprites
int f_04A4_125E(CpuState *c);  // free songs
int f_116B_0004(CpuState *c);  // start-up loader
int f_116B_05F9(CpuState *c);  // load the requested sprites
int f_116B_0DE9(CpuState *c);  // run-length decoder

// Where the packed input of the next decoder call ends (offset in its
// segment, exclusive); kRleNoLimit when the caller gives none.
constexpr uint32_t kRleNoLimit = 0x10000;
extern uint32_t g_rle_input_end;

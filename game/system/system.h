// Translated routines of the game's system layer.
#pragma once
#include "runtime/cpu.h"

int f_04A4_000E(CpuState *c);  // start-up
int f_04A4_0B74(CpuState *c);  // load a range of DAC colours
int f_04A4_0C1F(CpuState *c);  // set a video mode through the BIOS
int f_04A4_0C33(CpuState *c);  // quit
int f_04A4_0CCA(CpuState *c);  // palette fade to dark or up from black
int f_04A4_107D(CpuState *c);  // put pixel
int f_04A4_10D2(CpuState *c);  // clear the draw page
int f_04A4_1107(CpuState *c);  // swap the draw page
int f_04A4_1121(CpuState *c);  // copy a page through the latches
int f_04A4_116C(CpuState *c);  // set the write mode
int f_04A4_1189(CpuState *c);  // set the map mask
int f_04A4_11A1(CpuState *c);  // wait for the start of a vertical retrace
int f_04A4_11C6(CpuState *c);  // free sprites and songs
int f_04A4_11DF(CpuState *c);  // free sprites
int f_04A4_125E(CpuState *c);  // free songs
int f_04A4_12D6(CpuState *c);  // copy a clipped rectangle through the latches
int f_116B_0004(CpuState *c);  // start-up loader
int f_116B_05F9(CpuState *c);  // load the requested sprites
int f_116B_089D(CpuState *c);  // text in the 8x8 font
int f_116B_091E(CpuState *c);  // text in the 8x16 font with composed Hangul
int f_116B_0DE9(CpuState *c);  // run-length decoder

// Where the packed input of the next decoder call ends (offset in its
// segment, exclusive); kRleNoLimit when the caller gives none.
constexpr uint32_t kRleNoLimit = 0x10000;
extern uint32_t g_rle_input_end;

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
int f_0C6A_0006(CpuState *c);  // keyboard handler install
int f_0C6A_0110(CpuState *c);  // keyboard handler restore
int f_0C6A_0139(CpuState *c);  // keyboard interrupt handler
int f_0C6A_0903(CpuState *c);  // scan code to character
int f_0C6A_0A35(CpuState *c);  // line editor
int f_0E0C_0008(CpuState *c);  // timer handler install
int f_0E0C_0053(CpuState *c);  // timer handler restore
int f_0E0C_0090(CpuState *c);  // speaker tone
int f_0E0C_014B(CpuState *c);  // speaker off
int f_0E0C_016A(CpuState *c);  // timer interrupt handler
int f_0E0C_0261(CpuState *c);  // delay or key
int f_116B_0004(CpuState *c);  // start-up loader
int f_116B_05F9(CpuState *c);  // load the requested sprites
int f_116B_089D(CpuState *c);  // text in the 8x8 font
int f_116B_091E(CpuState *c);  // text in the 8x16 font with composed Hangul
int f_116B_0DE9(CpuState *c);  // run-length decoder

// The quit routine's way out (text mode, music and handlers off, high
// scores written) ending with `status`; the routine itself ends with 0.
void game_quit(CpuState *c, int16_t status);

// Where the packed input of the next decoder call ends (offset in its
// segment, exclusive); kRleNoLimit when the caller gives none.
constexpr uint32_t kRleNoLimit = 0x10000;
extern uint32_t g_rle_input_end;

// Frame pacing, once per pass of every frame-paced loop: spins while the
// game clock has not released the frame (the poll at the loop's back-edge,
// `at`, lets the timer interrupt in), then claims the frame by setting
// `frame_wait` to 1. Releases do not pile up: a slow frame is followed at
// once by the next, and a paused game stays in here.
void timer_frame_wait(CpuState *c, uint32_t at);

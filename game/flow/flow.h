// Translated routines of the game flow.
#pragma once
#include "runtime/cpu.h"

int f_0000_0000(CpuState *c);  // build the sprite animation links
int f_0000_00D8(CpuState *c);  // still frames first..last
int f_0000_0118(CpuState *c);  // loop first..last
int f_0000_0175(CpuState *c);  // main routine
int f_0000_0367(CpuState *c);  // options screen
int f_0000_0B00(CpuState *c);  // title screen
int f_0000_0E9D(CpuState *c);  // main menu
int f_0000_119F(CpuState *c);  // high-score screen and name entry
int f_0000_1604(CpuState *c);  // gameplay frame loop and game phases
int f_0000_1D38(CpuState *c);  // draw the world and the status display
int f_0000_26DF(CpuState *c);  // title preparation
int f_0000_27FF(CpuState *c);  // stage start
int f_0000_2ABF(CpuState *c);  // request the stage's sprite set
int f_0000_2BB0(CpuState *c);  // sprite collision test

// Translated routines of the stage world.
#pragma once
#include "runtime/cpu.h"

int f_04A4_0104(CpuState *c);  // draw the stage background
int f_0A90_000A(CpuState *c);  // free every enemy
int f_0A90_11DC(CpuState *c);  // enemy spawner
int f_0A90_1B4E(CpuState *c);  // free enemy slot
int f_0E39_000C(CpuState *c);  // build the stage scenery
int f_0E39_090F(CpuState *c);  // move the scenery
int f_0E39_0BF6(CpuState *c);  // repair the right part of the wave page

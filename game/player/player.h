// Translated routines of the player ship and its weapons.
#pragma once
#include "runtime/cpu.h"

int f_078E_0008(CpuState *c);  // free every bullet, shot and special
int f_078E_0B73(CpuState *c);  // free main-shot slot
int f_078E_0BFA(CpuState *c);  // free special slot
int f_078E_2592(CpuState *c);  // free bullet slot
int f_078E_2AE4(CpuState *c);  // remove one bullet
int f_078E_2C6C(CpuState *c);  // direction to velocity
int f_078E_2DE9(CpuState *c);  // direction of a vector

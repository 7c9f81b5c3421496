// Translated routines of the player ship and its weapons.
#pragma once
#include "runtime/cpu.h"

int f_078E_0008(CpuState *c);  // free every bullet, shot and special
int f_078E_0080(CpuState *c);  // pod shots, a bomb and a main volley
int f_078E_054B(CpuState *c);  // launch the selected special weapon
int f_078E_0B73(CpuState *c);  // free main-shot slot
int f_078E_0BFA(CpuState *c);  // free special slot
int f_078E_0C81(CpuState *c);  // remove a special; a fire ball bursts
int f_078E_0E6F(CpuState *c);  // fly the shots and the specials
int f_078E_21A2(CpuState *c);  // an enemy's volley by its fire pattern
int f_078E_2592(CpuState *c);  // free bullet slot
int f_078E_2619(CpuState *c);  // bullets update, once per frame
int f_078E_2AE4(CpuState *c);  // remove one bullet
int f_078E_2B20(CpuState *c);  // bullet spawn
int f_078E_2C6C(CpuState *c);  // direction to velocity
int f_078E_2DE9(CpuState *c);  // direction of a vector
int f_0D24_0006(CpuState *c);  // free every item slot
int f_0D24_0037(CpuState *c);  // item drop of a dying enemy
int f_0D24_01D2(CpuState *c);  // lowest free item slot
int f_0D24_0218(CpuState *c);  // items update, once per frame
int f_0D81_0002(CpuState *c);  // ship reset for a new game or a continue
int f_0D81_00CE(CpuState *c);  // ship update, once per frame
int f_0D81_03E3(CpuState *c);  // a life lost at the end of the fall
int f_0D81_0514(CpuState *c);  // ship destroyed
int f_0D81_0562(CpuState *c);  // one hit on the ship
int f_0D81_05DD(CpuState *c);  // printer-port pad reader

// Translated routines of the story sequences and the cut-scene kit they
// share.
#pragma once
#include "runtime/cpu.h"

int f_05FC_15E2(CpuState *c);  // interlude after stage index 3
int f_05FC_1691(CpuState *c);  // interlude after stage index 4
int f_0EFF_000A(CpuState *c);  // ending and staff roll
int f_0EFF_0C27(CpuState *c);  // picture scene
int f_0EFF_0CA2(CpuState *c);  // move the ending's stars
int f_0FD8_000E(CpuState *c);  // opening
int f_0FD8_0960(CpuState *c);  // typewriter
int f_0FD8_0ACA(CpuState *c);  // dissolve-in
int f_0FD8_0C1B(CpuState *c);  // scene close
int f_0FD8_0C4E(CpuState *c);  // scene open
int f_0FD8_0C75(CpuState *c);  // story card

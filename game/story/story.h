// Translated routines of the story sequences and the cut-scene kit they
// share.
#pragma once
#include "runtime/cpu.h"

int f_0EFF_0C27(CpuState *c);  // picture scene
int f_0FD8_000E(CpuState *c);  // opening
int f_0FD8_0960(CpuState *c);  // typewriter
int f_0FD8_0ACA(CpuState *c);  // dissolve-in
int f_0FD8_0C1B(CpuState *c);  // scene close
int f_0FD8_0C4E(CpuState *c);  // scene open
int f_0FD8_0C75(CpuState *c);  // story card

// The frame that every interrupt handler of the game builds on entry and
// takes down before its IRET. The chaining native reads the interrupted
// registers back through BP, so the order is fixed: AX, CX, DX, BX, SP, BP,
// SI, DI, DS, ES pushed, ES lowest, BP = SP.
#pragma once
#include "runtime/cpu.h"

// Pushes the registers, sets BP = SP, loads the game's DS and clears DF.
void isr_enter(CpuState *c);
// Pops the registers (the stored SP is dropped) and returns as IRET does,
// taking the interrupted code's flags from the FLAGS word.
void isr_leave(CpuState *c);

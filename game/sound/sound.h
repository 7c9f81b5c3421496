// Translated routines of the music and voice system.
#pragma once
#include "runtime/cpu.h"

int f_113E_0002(CpuState *c);  // voice set-up
int f_113E_0056(CpuState *c);  // voice shutdown
int f_113E_007B(CpuState *c);  // start a clip of the bank
int f_113E_010D(CpuState *c);  // start the loaded clip
int f_113E_0178(CpuState *c);  // load a clip or the bank
int f_1337_0021(CpuState *c);  // program timer channel 0 with the divisor in AX
int f_1337_0030(CpuState *c);  // interrupt flag off or on
int f_1337_0040(CpuState *c);  // music timer rate
int f_1337_0064(CpuState *c);  // music timer install
int f_1337_00AC(CpuState *c);  // music timer remove
int f_1337_00C4(CpuState *c);  // ticks until the music tick
int f_1337_00D3(CpuState *c);  // music timer interrupt handler
int f_159E_03A5(CpuState *c);  // driver: port, interrupt, initialise, status address
int f_159E_03DF(CpuState *c);  // driver: speaker on or off
int f_159E_03EF(CpuState *c);  // driver: status address
int f_159E_0403(CpuState *c);  // driver: stop
int f_159E_040C(CpuState *c);  // driver: terminate
int f_159E_0415(CpuState *c);  // driver: start recording
int f_159E_0432(CpuState *c);  // driver: start playing
int f_159E_0446(CpuState *c);  // driver: pause
int f_159E_044F(CpuState *c);  // driver: continue
int f_159E_0458(CpuState *c);  // driver: break a voice loop

// The game's far calls of its run-time library, at the library's entry
// addresses in image segment 134D. Each pushes the arguments as the DOS
// code did, calls through the dispatcher and returns AX or DX:AX.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "game/guest.h"

constexpr uint16_t kCrtSeg = 0x134D;

void crt_exit(CpuState *c, int16_t status);
FarPtr crt_fopen(CpuState *c, FarPtr name, FarPtr mode);
uint16_t crt_fread(CpuState *c, FarPtr buf, uint16_t size, uint16_t count, FarPtr file);
uint16_t crt_fwrite(CpuState *c, FarPtr buf, uint16_t size, uint16_t count, FarPtr file);
uint16_t crt_fseek(CpuState *c, FarPtr file, int32_t offset, uint16_t origin);
uint16_t crt_fclose(CpuState *c, FarPtr file);
void crt_puts(CpuState *c, FarPtr text);
FarPtr crt_fmalloc(CpuState *c, uint16_t size);
void crt_ffree(CpuState *c, FarPtr p);
uint16_t crt_fmsize(CpuState *c, FarPtr p);
FarPtr crt_fstrcpy(CpuState *c, FarPtr dst, FarPtr src);
uint16_t crt_fstrlen(CpuState *c, FarPtr text);
FarPtr crt_fmemmove(CpuState *c, FarPtr dst, FarPtr src, uint16_t count);
FarPtr crt_fmemset(CpuState *c, FarPtr dst, uint8_t value, uint16_t count);
uint16_t crt_dos_allocmem(CpuState *c, uint16_t paras, FarPtr seg_out);
uint16_t crt_findfirst(CpuState *c, FarPtr path, uint16_t attributes, FarPtr find_data);
void crt_outp(CpuState *c, uint16_t port, uint8_t value);
int32_t crt_lmul(CpuState *c, int32_t a, int32_t b);
// The long shifts left and (arithmetic) right by n; they take registers.
int32_t crt_lshl(CpuState *c, int32_t v, uint8_t n);
int32_t crt_lshr(CpuState *c, int32_t v, uint8_t n);
// The long shift left: the value in DX:AX, the count in CL.
uint32_t crt_lshl(CpuState *c, uint32_t v, uint8_t count);
// |v|, with -32768 left as it is.
int16_t crt_abs(CpuState *c, int16_t v);
// The next 0..32767 of the one generator the whole game draws from.
int16_t crt_rand(CpuState *c);
// sprintf with the words that follow the format on the stack, in order.
uint16_t crt_sprintf(CpuState *c, FarPtr dst, FarPtr fmt, std::initializer_list<uint16_t> values);

// Interrupt vectors, the interrupt flag and ports.
FarPtr crt_getvect(CpuState *c, uint8_t vector);
void crt_setvect(CpuState *c, uint8_t vector, FarPtr handler);
// Hands the running interrupt to `handler` and abandons the caller, which
// must have built the interrupt frame with isr_enter; returns only when no
// interrupt handler runs.
void crt_chain_intr(CpuState *c, FarPtr handler);
void crt_disable(CpuState *c);
void crt_enable(CpuState *c);
uint8_t crt_inp(CpuState *c, uint16_t port);
// The long divide and remainder; like the multiply they drop their own
// arguments.
int32_t crt_long_div(CpuState *c, int32_t a, int32_t b);
int32_t crt_long_rem(CpuState *c, int32_t a, int32_t b);

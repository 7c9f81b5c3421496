// The DOS program's run-time library: native routines registered at its
// entry points in image segment 134D, and the guest FILE records that its
// stream natives hand out.
#pragma once
#include <cstdint>

#include "runtime/cpu.h"

constexpr uint16_t kCrtCodeSeg = 0x134D;

// Offsets of the library's entry points in its code segment.
namespace crt_entry {
constexpr uint16_t kExit = 0x01DF;
constexpr uint16_t kFclose = 0x06A6;
constexpr uint16_t kFopen = 0x07A0;
constexpr uint16_t kFread = 0x07BC;
constexpr uint16_t kFwrite = 0x092E;
constexpr uint16_t kPuts = 0x0AC6;
constexpr uint16_t kFmalloc = 0x19CC;
constexpr uint16_t kFfree = 0x19D2;
constexpr uint16_t kFmsize = 0x1C92;
constexpr uint16_t kFstrcpy = 0x1CE6;
constexpr uint16_t kFstrlen = 0x1D1C;
constexpr uint16_t kFseek = 0x1D7C;
constexpr uint16_t kSprintf = 0x1F98;
constexpr uint16_t kInp = 0x2004;
constexpr uint16_t kOutp = 0x2012;
constexpr uint16_t kFmemmove = 0x2020;
constexpr uint16_t kFmemset = 0x2148;
constexpr uint16_t kAbs = 0x21F4;
constexpr uint16_t kRand = 0x2214;
constexpr uint16_t kDosAllocmem = 0x224C;
constexpr uint16_t kChainIntr = 0x2266;
constexpr uint16_t kGetvect = 0x2282;
constexpr uint16_t kFindfirst = 0x229F;
constexpr uint16_t kSetvect = 0x22D2;
constexpr uint16_t kDisable = 0x22E8;
constexpr uint16_t kEnable = 0x22EA;
constexpr uint16_t kLdiv = 0x22EC;
constexpr uint16_t kLmul = 0x2386;
constexpr uint16_t kLrem = 0x23B8;
constexpr uint16_t kLshl = 0x2458;
constexpr uint16_t kLshr = 0x2464;
constexpr uint16_t kFmemcpy = 0x2470;
constexpr uint16_t kFmemset2 = 0x24CE;
}  // namespace crt_entry
constexpr int kCrtStreams = 20;

// GuestFile: 16 bytes per stream slot, back to back in one heap block.
constexpr uint16_t kGuestFileBytes = 16;
constexpr uint16_t kGuestFileFlags = 10;
constexpr uint16_t kGuestFileHandle = 11;
constexpr uint8_t kGuestFileRead = 0x01;
constexpr uint8_t kGuestFileWrite = 0x02;
constexpr uint8_t kGuestFileEof = 0x10;
constexpr uint8_t kGuestFileError = 0x20;

// FindData written by _dos_findfirst.
constexpr uint16_t kFindDataBytes = 43;
constexpr uint16_t kFindDataAttr = 21;
constexpr uint16_t kFindDataSize = 26;
constexpr uint16_t kFindDataName = 30;

// Segment of the GuestFile block; stream slot i is crt_file_seg:(16 * i).
extern uint16_t crt_file_seg;

// Registers every native at its image address.
void crt_register();
// Closes leftover streams and takes the GuestFile block, which must be the
// first block of the DOS heap.
void crt_init();

// Files and streams.
int s_fopen(CpuState *c);
int s_fread(CpuState *c);
int s_fwrite(CpuState *c);
int s_fseek(CpuState *c);
int s_fclose(CpuState *c);
int s_puts(CpuState *c);
int s_findfirst(CpuState *c);

// Memory, strings and formatting.
int s_fmalloc(CpuState *c);
int s_ffree(CpuState *c);
int s_fmsize(CpuState *c);
int s_fstrcpy(CpuState *c);
int s_fstrlen(CpuState *c);
int s_sprintf(CpuState *c);
int s_fmemmove(CpuState *c);
int s_fmemset(CpuState *c);
int s_abs(CpuState *c);
int s_rand(CpuState *c);
int s_dos_allocmem(CpuState *c);
int s_fmemcpy(CpuState *c);

// Exit, interrupts, ports and long arithmetic.
int s_exit(CpuState *c);
int s_inp(CpuState *c);
int s_outp(CpuState *c);
int s_chain_intr(CpuState *c);
int s_getvect(CpuState *c);
int s_setvect(CpuState *c);
int s_disable(CpuState *c);
int s_enable(CpuState *c);
int s_ldiv(CpuState *c);
int s_lmul(CpuState *c);
int s_lrem(CpuState *c);
int s_lshl(CpuState *c);
int s_lshr(CpuState *c);

// The generator's state: a little-endian u32 in the game's data segment.
constexpr uint16_t kCrtDataImageSeg = 0x1ADF;
constexpr uint16_t kRandSeedOff = 0x1518;
uint32_t crt_rand_seed();
void crt_set_rand_seed(uint32_t seed);

// Formats the guest format text with values from aseg:aoff upward into the
// guest buffer at dseg:doff; returns the length written before the NUL.
int crt_sprintf(uint16_t dseg, uint16_t doff, uint16_t fseg, uint16_t foff, uint16_t aseg, uint16_t aoff);

// The quotient and remainder of the long natives, with their divide-by-zero
// line and result 0.
int32_t crt_ldiv(int32_t a, int32_t b);
int32_t crt_lrem(int32_t a, int32_t b);

// Mirrors the emulated interrupt flag as the library last set it.
extern int crt_interrupts_enabled;
// Told of every vector the library sets; null unless someone listens.
extern void (*crt_vector_hook)(int vector, uint16_t seg, uint16_t off);

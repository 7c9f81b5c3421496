/*
 * Implements the library's stream, findfirst and puts natives over host files, and holds the table
 * that registers every library native. Each stream slot pairs a HostFile in crt_files with a
 * 16-byte GuestFile record at crt_file_seg:16*slot; a guest FILE pointer is that record's far
 * address, which file_slot maps back to a slot. fopen takes the lowest free slot and fills the
 * record's flag and handle bytes, fread, fwrite and fseek change only its flag byte, and fclose
 * closes the host file and zeroes the record. crt_init must run first, since no stream opens while
 * crt_file_seg is 0.
 */
#include <sys/stat.h>

#include <cstring>

#include "runtime/crt.h"
#include "runtime/dos.h"
#include "runtime/heap.h"
#include "runtime/host_file.h"
#include "runtime/memory.h"
#include "runtime/registry.h"

uint16_t crt_file_seg;

namespace {

// 20 slots of 16 bytes make one 320-byte block.
constexpr uint32_t kGuestFileBlockBytes = kCrtStreams * kGuestFileBytes;
constexpr size_t kModeMax = 16;        // mode text, terminator included
// With the "b" and the terminator, a host mode needs kHostModeMax + 2 characters.
constexpr size_t kHostModeMax = 5;     // mode letters kept before the "b"
constexpr size_t kPutsMax = 512;       // text, terminator included
constexpr size_t kFindNameMax = 12;
constexpr uint8_t kFindAttrArchive = 0x20;
constexpr uint16_t kFail16 = 0xFFFF;
constexpr uint16_t kFindNotFound = 2;

// A slot is free when its host FILE is null.
HostFile crt_files[kCrtStreams];

struct CrtRow {
  uint16_t off;
  const char *name;
  GuestFn fn;
};

// One row per library entry point, in address order.
const CrtRow kCrtRows[] = {
    {crt_entry::kExit, "exit", s_exit},
    {crt_entry::kFclose, "fclose", s_fclose},
    {crt_entry::kFopen, "fopen", s_fopen},
    {crt_entry::kFread, "fread", s_fread},
    {crt_entry::kFwrite, "fwrite", s_fwrite},
    {crt_entry::kPuts, "puts", s_puts},
    {crt_entry::kFmalloc, "_fmalloc", s_fmalloc},
    {crt_entry::kFfree, "_ffree", s_ffree},
    {crt_entry::kFmsize, "_fmsize", s_fmsize},
    {crt_entry::kFstrcpy, "_fstrcpy", s_fstrcpy},
    {crt_entry::kFstrlen, "_fstrlen", s_fstrlen},
    {crt_entry::kFseek, "fseek", s_fseek},
    {crt_entry::kSprintf, "sprintf", s_sprintf},
    {crt_entry::kInp, "inp", s_inp},
    {crt_entry::kOutp, "outp", s_outp},
    {crt_entry::kFmemmove, "_fmemmove", s_fmemmove},
    {crt_entry::kFmemset, "_fmemset", s_fmemset},
    {crt_entry::kAbs, "abs", s_abs},
    {crt_entry::kRand, "rand", s_rand},
    {crt_entry::kDosAllocmem, "_dos_allocmem", s_dos_allocmem},
    {crt_entry::kChainIntr, "_chain_intr", s_chain_intr},
    {crt_entry::kGetvect, "_dos_getvect", s_getvect},
    {crt_entry::kFindfirst, "_dos_findfirst", s_findfirst},
    {crt_entry::kSetvect, "_dos_setvect", s_setvect},
    {crt_entry::kDisable, "_disable", s_disable},
    {crt_entry::kEnable, "_enable", s_enable},
    {crt_entry::kLdiv, "_aFldiv", s_ldiv},
    {crt_entry::kLmul, "_aFlmul", s_lmul},
    {crt_entry::kLrem, "_aFlrem", s_lrem},
    {crt_entry::kLshl, "_aFlshl", s_lshl},
    {crt_entry::kLshr, "_aFlshr", s_lshr},
    {crt_entry::kFmemcpy, "_fmemcpy", s_fmemcpy},
    // The library holds two copies of its far memset.
    {crt_entry::kFmemset2, "_fmemset2", s_fmemset},
};

uint16_t ptr_off(uint32_t p) { return static_cast<uint16_t>(p); }
uint16_t ptr_seg(uint32_t p) { return static_cast<uint16_t>(p >> 16); }

// Same as crt_retf: only the 4-byte far return address comes off the stack.
int native_return(CpuState *c) {
  c->sp = static_cast<uint16_t>(c->sp + 4);
  return 0;
}

uint16_t record_off(int slot) { return static_cast<uint16_t>(slot * kGuestFileBytes); }

void zero_guest(uint16_t seg, uint16_t off, uint32_t n) {
  for (uint32_t k = 0; k < n; ++k) wr8(seg, static_cast<uint16_t>(off + k), 0);
}

// Stream slot of a guest FILE pointer, or -1 when it names no open stream.
int file_slot(uint32_t fp) {
  uint16_t off = ptr_off(fp);
  // Offset 0x30 in crt_file_seg is slot 3; 0x31 is not a record start and is refused, as is any
  // pointer into another segment.
  if (!crt_file_seg || ptr_seg(fp) != crt_file_seg || off % kGuestFileBytes) return -1;
  int slot = off / kGuestFileBytes;
  if (slot >= kCrtStreams || !crt_files[slot].f) return -1;
  return slot;
}

void or_flags(int slot, uint8_t bits) {
  // The flag byte is at record offset 10, so slot 2's is at offset 42.
  uint16_t at = static_cast<uint16_t>(record_off(slot) + kGuestFileFlags);
  wr8(crt_file_seg, at, static_cast<uint8_t>(rd8(crt_file_seg, at) | bits));
}

void clear_flags(int slot, uint8_t bits) {
  uint16_t at = static_cast<uint16_t>(record_off(slot) + kGuestFileFlags);
  wr8(crt_file_seg, at, static_cast<uint8_t>(rd8(crt_file_seg, at) & ~bits));
}

int lowest_free_slot() {
  for (int i = 0; i < kCrtStreams; ++i)
    if (!crt_files[i].f) return i;
  return -1;
}

// The mode's "r", "w", "a" and "+" in order, then "b": streams are binary.
void host_mode(const char *mode, char *out) {
  // "rt" becomes "rb" and "w+" becomes "w+b"; at most five letters are kept.
  size_t n = 0;
  for (const char *p = mode; *p && n < kHostModeMax; ++p)
    if (std::strchr("rwa+", *p)) out[n++] = *p;
  out[n++] = 'b';
  out[n] = '\0';
}

uint8_t mode_flags(const char *mode) {
  // Any '+' allows both directions; otherwise 'r' reads and 'w' or 'a' writes.
  if (std::strchr(mode, '+')) return kGuestFileRead | kGuestFileWrite;
  uint8_t f = 0;
  if (std::strchr(mode, 'r')) f |= kGuestFileRead;
  if (std::strchr(mode, 'w') || std::strchr(mode, 'a')) f |= kGuestFileWrite;
  return f;
}

// Slot of the new stream, or -1.
int stream_open(const char *name, const char *mode) {
  // dos_resolve gets its last argument set only for modes with neither 'w' nor 'a'.
  bool may_create = std::strchr(mode, 'w') || std::strchr(mode, 'a');
  int slot = lowest_free_slot();
  if (slot < 0 || !crt_file_seg) return -1;
  char path[kDosPathMax];
  if (dos_resolve(name, path, sizeof path, !may_create) < 0) return -1;
  char hmode[kHostModeMax + 2];
  host_mode(mode, hmode);
  // A stream that empties its file (the high-score table at quit) replaces
  // it only once it is completely written.
  bool replaces = std::strchr(mode, 'w') != nullptr;
  if (host_file_open(&crt_files[slot], path, hmode, replaces) < 0) return -1;
  // The record is filled only after the host open succeeded, so a failed fopen writes nothing to
  // guest memory.
  uint16_t rec = record_off(slot);
  zero_guest(crt_file_seg, rec, kGuestFileBytes);
  wr8(crt_file_seg, static_cast<uint16_t>(rec + kGuestFileFlags), mode_flags(mode));
  // The handle byte is the slot plus kDosFirstHandle, cut to 8 bits.
  wr8(crt_file_seg, static_cast<uint16_t>(rec + kGuestFileHandle), static_cast<uint8_t>(slot + kDosFirstHandle));
  return slot;
}

void read_guest_text(uint32_t p, char *buf, size_t size) { dos_read_cstr(ptr_seg(p), ptr_off(p), buf, size); }

void write_find_data(uint32_t p, const char *path, const struct stat &st) {
  uint16_t seg = ptr_seg(p), off = ptr_off(p);
  // Zeroing all 43 bytes terminates the name: 12 characters from offset 30 end at 41, leaving byte
  // 42 zero.
  zero_guest(seg, off, kFindDataBytes);
  wr8(seg, static_cast<uint16_t>(off + kFindDataAttr), kFindAttrArchive);
  wr32(seg, static_cast<uint16_t>(off + kFindDataSize), static_cast<uint32_t>(st.st_size));
  // Only the part after the last '/' of the host path is reported, upper-cased in ASCII.
  const char *slash = std::strrchr(path, '/');
  const char *name = slash ? slash + 1 : path;
  for (size_t k = 0; k < kFindNameMax && name[k]; ++k) {
    char ch = name[k];
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    wr8(seg, static_cast<uint16_t>(off + kFindDataName + k), static_cast<uint8_t>(ch));
  }
}

}  // namespace

void crt_register() {
  for (const CrtRow &r : kCrtRows) far_register(kCrtCodeSeg, r.off, r.fn, r.name);
}

// Without its block (a heap that cannot give 320 bytes) no stream opens, so
// no GuestFile record is ever written at segment 0.
void crt_init() {
  for (HostFile &h : crt_files) host_file_close(&h);
  crt_file_seg = heap_alloc_paras(kGuestFileBlockBytes);
  if (crt_file_seg) zero_guest(crt_file_seg, 0, kGuestFileBlockBytes);
}

int s_fopen(CpuState *c) {
  char name[kDosNameMax], mode[kModeMax];
  read_guest_text(farg_ptr(c, 0), name, sizeof name);
  read_guest_text(farg_ptr(c, 2), mode, sizeof mode);
  int slot = stream_open(name, mode);
  // A failed open returns the null far pointer 0000:0000.
  c->dx = slot < 0 ? 0 : crt_file_seg;
  c->ax = slot < 0 ? 0 : record_off(slot);
  return native_return(c);
}

int s_fread(CpuState *c) {
  uint32_t buf = farg_ptr(c, 0);
  uint16_t size = farg16(c, 2), count = farg16(c, 3);
  int slot = file_slot(farg_ptr(c, 4));
  c->ax = 0;
  if (slot < 0 || !size) return native_return(c);
  // The product is taken in 32 bits, since 512 by 200 is 102400. The result counts whole elements
  // only: size 10, count 3 and 25 bytes read give 2.
  uint32_t total = uint32_t(size) * count;
  HostFile *h = &crt_files[slot];
  uint32_t got = host_file_read_guest(h, ptr_seg(buf), ptr_off(buf), total);
  // A short read sets the EOF bit when the host stream reached end of file, otherwise the error
  // bit.
  if (got < total) or_flags(slot, std::feof(h->f) ? kGuestFileEof : kGuestFileError);
  c->ax = static_cast<uint16_t>(got / size);
  return native_return(c);
}

int s_fwrite(CpuState *c) {
  uint32_t buf = farg_ptr(c, 0);
  uint16_t size = farg16(c, 2), count = farg16(c, 3);
  int slot = file_slot(farg_ptr(c, 4));
  c->ax = 0;
  // A zero size or count writes nothing and returns 0.
  if (slot < 0 || !size || !count) return native_return(c);
  uint32_t total = uint32_t(size) * count;
  uint32_t put = host_file_write_guest(&crt_files[slot], ptr_seg(buf), ptr_off(buf), total);
  if (put < total) or_flags(slot, kGuestFileError);
  c->ax = static_cast<uint16_t>(put / size);
  return native_return(c);
}

int s_fseek(CpuState *c) {
  int slot = file_slot(farg_ptr(c, 0));
  // The offset is argument words 2 and 3 as a signed 32-bit value; origins 0, 1 and 2 become
  // SEEK_SET, SEEK_CUR and SEEK_END, and any origin above 2 fails with 0xFFFF.
  long offset = static_cast<int32_t>(farg_ptr(c, 2));
  uint16_t origin = farg16(c, 4);
  static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (slot < 0 || origin > 2 || host_file_seek(&crt_files[slot], offset, kWhence[origin]) < 0) {
    c->ax = kFail16;
    return native_return(c);
  }
  // Only the EOF bit is cleared on success; the error bit stays.
  clear_flags(slot, kGuestFileEof);
  c->ax = 0;
  return native_return(c);
}

int s_fclose(CpuState *c) {
  int slot = file_slot(farg_ptr(c, 0));
  if (slot < 0) {
    c->ax = kFail16;
    return native_return(c);
  }
  host_file_close(&crt_files[slot]);
  // The record is zeroed so its flag and handle bytes read 0 after close.
  zero_guest(crt_file_seg, record_off(slot), kGuestFileBytes);
  c->ax = 0;
  return native_return(c);
}

int s_puts(CpuState *c) {
  char text[kPutsMax];
  read_guest_text(farg_ptr(c, 0), text, sizeof text);
  // Text is cut to 511 characters; a newline follows and stdout is flushed at once.
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  c->ax = 0;
  return native_return(c);
}

int s_findfirst(CpuState *c) {
  char name[kDosNameMax], path[kDosPathMax];
  read_guest_text(farg_ptr(c, 0), name, sizeof name);
  struct stat st;
  // Resolves with the last argument 1, as fopen does for read modes; a failure there or in stat
  // returns 2 in AX.
  if (dos_resolve(name, path, sizeof path, 1) < 0 || stat(path, &st) != 0) {
    c->ax = kFindNotFound;
    return native_return(c);
  }
  // The find data pointer is argument words 3 and 4, after the name pointer and one more word.
  write_find_data(farg_ptr(c, 3), path, st);
  c->ax = 0;
  return native_return(c);
}

// The small DOS and BIOS behind INT 21h and INT 10h: files by DOS handle on
// host files under the game folder, console output, vectors, exit, and the
// BIOS video mode. Also the DOS name resolution and the guest string reader
// that the run-time library natives share.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "runtime/cpu.h"

constexpr int kDosFirstHandle = 5;
constexpr int kDosHandles = 20;
constexpr size_t kDosPathMax = 1024;  // host paths, terminator included
constexpr size_t kDosNameMax = 260;   // guest names, terminator included

// DOS error codes, returned in AX with the carry set.
constexpr int kDosErrFunction = 1;
constexpr int kDosErrNotFound = 2;
constexpr int kDosErrPath = 3;
constexpr int kDosErrTooMany = 4;
constexpr int kDosErrHandle = 6;
constexpr int kDosErrSeek = 25;

// Called with the status by function 4Ch (and the library's exit); it must
// not return. Start-up points it at its exit request.
extern void (*dos_exit_hook)(int status);

// Game folder (null: "."); closes every open handle. Returns 0.
int dos_init(const char *folder);
const char *dos_game_dir();

// The NUL-terminated guest string at seg:off, at most size - 1 characters,
// always terminated; the offset wraps within the segment.
void dos_read_cstr(uint16_t seg, uint16_t off, char *buf, size_t size);

// Host path under the game folder for a DOS name, each component matched
// without regard to ASCII case. With must_exist 0 a missing last component
// keeps the guest's spelling. 0, or -1 when the name cannot be resolved
// inside the folder.
int dos_resolve(const char *dos_path, char *out, size_t out_size, int must_exist);

// Handle 5..19, or a negative DOS error code (-2, -3, -4).
int dos_open(const char *dos_path, uint8_t access, int create);
FILE *dos_handle_file(uint16_t handle);
// 0, or -6 for a handle that is not open.
int dos_close(uint16_t handle);

void dos_int21(CpuState *c);
void bios_int10(CpuState *c);
// The instruction INT n of translated code.
void rt_interrupt(CpuState *c, uint8_t n);

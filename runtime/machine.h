// Machine start-up and the run: from an empty PC to the game's main routine
// and back, by its return or by an exit request.
#pragma once
#include <cstdint>

constexpr uint16_t kLoadSeg = 0x0800;

// The game's exit code; the process status is its low eight bits.
extern int g_exit_code;

// Where build_args left argc, argv and envp. argv is the 512-byte block at
// argv_seg:0000: far pointers to the argument texts, a null pointer, the
// null pointer of the empty environment, and the texts from 40h on.
struct ArgBlock {
  uint16_t argc;
  uint16_t argv_off, argv_seg;
  uint16_t envp_off, envp_seg;
};

// Builds argc, argv and envp in a block of the DOS heap from a DOS command
// tail (null counts as empty).
ArgBlock build_args(const char *tail);

// Ends the game with `status`: records it and leaves the run at once.
[[noreturn]] void on_exit_request(int status);

// Registers every native and routine of the program, in the order that
// start-up fixes; the program installs it before machine_start.
extern void (*machine_register_all)();

// Resets the machine, loads the executable (the built-in image when it is
// unusable), sets up the heap and calls machine_register_all. 0, or 1 when
// the executable is rejected.
int machine_start(const char *exe_path, const char *game_dir, const char *tail, bool verbose);

// Sets the registers, clears the program's uninitialised data and far-calls
// the game's main routine with argc, argv and envp. Returns the process
// status, the low eight bits of g_exit_code.
int machine_run(const char *tail);

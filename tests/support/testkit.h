// Test kit: a fresh machine per test, recording fake routines at guest
// addresses, guest calls with pushed arguments, a scripted poll with a
// limit, and capture of faults, exits and standard error.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// Tests that register the whole list of translated routines get it here.
#include "game/recomp_register.h"
#include "runtime/cpu.h"
#include "runtime/registry.h"

// Stack used by tests: SS:SP = 7000:FFF0, DS = ES = 22DFh.
constexpr uint16_t kKitStackSeg = 0x7000;
constexpr uint16_t kKitStackTop = 0xFFF0;
constexpr uint16_t kKitDataSeg = 0x22DF;

// A fault that reached rt_trap (kind 2, 4 or 6).
struct KitTrap {
  int kind;
};
// The scripted poll ran more often than the test allowed: a wait that never ends.
struct KitPollLimit {};

// Resets memory, VGA, ports, registry, CPU, hooks, counters and nesting; loads the
// machine at segment 0800h and points rt_trap at a thrower of KitTrap. Installs
// the program as start-up does, so machine_start builds the whole game.
void kit_reset();

// kit_reset, then the built-in image loaded with the run-time library and
// every translated routine registered: the machine most routine tests use.
void kit_load_all();

// Writes sprite `id`'s width and height into the sprite directory.
void kit_sprite_size(int id, uint16_t w, uint16_t h);

struct KitCall {
  std::vector<uint16_t> args;  // argument words from SS:SP+4
  CpuState cpu;                // registers on entry
  int isr_depth;
};

struct KitFake {
  std::vector<KitCall> calls;
  std::function<void(CpuState *)> action;  // runs before the RETF
  uint16_t ax = 0;                         // result left in AX unless action sets it
  bool set_ax = false;
};

// Registers a recording fake at image seg:off (flags as far_register_flags).
// It records `nargs` argument words, runs its action and returns as RETF does.
KitFake &kit_fake(uint16_t seg, uint16_t off, int nargs = 4, uint32_t flags = 0, const char *name = "fake");

// Takes over every far call of image seg:off through the call hook, also
// when the caller passes the target's function: records like kit_fake.
KitFake &kit_intercept(uint16_t seg, uint16_t off, int nargs = 4);

// Far-calls image seg:off through the dispatcher with the argument words
// pushed (first lowest) and removes them afterwards, as translated code does.
int kit_call(uint16_t seg, uint16_t off, std::initializer_list<uint16_t> args = {});

// Installs a scripted poll; each call runs `fn`. More than `limit` polls
// throws KitPollLimit.
void kit_set_poll(std::function<void(CpuState *, uint32_t)> fn, int limit = 100000);
int kit_poll_count();

// Standard error around a piece of code.
std::string kit_stderr_of(const std::function<void()> &fn);

// Fills guest memory at seg:off with bytes (through the write rule).
void kit_poke(uint16_t seg, uint16_t off, const std::vector<uint8_t> &bytes);
std::vector<uint8_t> kit_peek(uint16_t seg, uint16_t off, size_t n);
void kit_poke_str(uint16_t seg, uint16_t off, const std::string &s);
std::string kit_peek_str(uint16_t seg, uint16_t off, size_t max = 65536);

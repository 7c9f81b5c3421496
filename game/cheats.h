// The far-call hook and the cheats: arranged music switched with the game's
// songs, two replaced sound effects, menu tracking, and the infinite shield
// with its menu key sequence. Main thread only.
#pragma once
#include <SDL_scancode.h>

#include <cstdint>

#include "runtime/cpu.h"

constexpr uint32_t kChimeBytes = 9480;
constexpr uint32_t kChimeRateHz = 22050;

// Installs the hook and the host's key and poll calls, clears the key
// sequence and builds the chime; after the routines are registered.
void cheat_init();
// 1 when the hook did the call's whole work, return address removed.
int cheat_call_hook(CpuState *c, int kind, uint16_t seg, uint16_t off);
// Keeps the shield topped up during play; first thing in every poll.
void cheat_poll();
// The menu key sequence; every key press, mapped or not.
void cheat_on_key(SDL_Scancode key);

void cheat_set_infinite_shield(int on);
int cheat_is_infinite_shield();
void cheat_set_in_menu(int on);

// The chime: 8-bit unsigned mono at 22050 Hz, built once.
const uint8_t *cheat_build_chime();
void cheat_play_sound();

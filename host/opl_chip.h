// The mixer's FM chip, for the mixer and its tests only.
#pragma once
#include <cstdint>

extern "C" {
#include <adplug/nukedopl.h>
}

extern opl3_chip g_chip;

// The envelope state of the library's slot record (eg_gen) that means
// "release" in the Nuked-OPL3 1.7 series Debian ships: off, attack, decay,
// sustain, release count from 0.
constexpr uint8_t kOplEgRelease = 4;

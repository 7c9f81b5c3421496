// Song bank files: 20 little-endian song sizes, then the songs back to back,
// every byte XORed with one 8-bit value.
#pragma once

#include <cstdint>

constexpr int kSongBankSongs = 20;
constexpr int kSongBankHeaderBytes = 2 * kSongBankSongs;

// The scramble value is not documented anywhere we could use; 0xA5 is our own
// choice, used by the demo data generator to write its banks and by the song
// loader to read them back. Banks written with another value need this changed.
constexpr uint8_t kSongBankXor = 0xA5;

// Song bank files: 20 little-endian song sizes, then the songs back to back,
// every byte XORed with one 8-bit value.
#pragma once

#include <cstdint>

constexpr int kSongBankSongs = 20;
constexpr int kSongBankHeaderBytes = 2 * kSongBankSongs;

// Our own scramble value, with which the demo data generator writes its
// banks. The song loader reads a bank's value from its songs, which all
// begin "MThd", and falls back on this one only when no song shows it.
constexpr uint8_t kSongBankXor = 0xA5;

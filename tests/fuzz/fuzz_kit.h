// Shared by the fuzz targets of the game's own files: the demo game folder,
// made once per process, with one of its files replaced by the input; a
// fresh machine started on it; and guest calls under a poll that delivers
// the timer and keyboard interrupts. A fault or a wait that never ends
// stops the fuzzer as a finding; an exit the game chose is an answer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace fuzz {

// The folder, made by the data set generator on first use.
const std::filesystem::path &folder();
std::vector<uint8_t> demo_file(const char *name);
// Replaces the folder's file with the bytes.
void put(const char *name, const uint8_t *data, size_t size);
inline void put(const char *name, const std::vector<uint8_t> &bytes) { put(name, bytes.data(), bytes.size()); }

// A fresh machine on the folder as start-up leaves it, with the host's
// interrupt vectors; every poll then delivers one timer interrupt while
// the guest takes interrupts, and the scripted keys.
void start(const char *tail = " a v");

// No MIDI interface answers here, so each byte sent would wait out 256
// status reads: after this a sink takes every byte at once, until the next
// start.
void quick_midi();

// Scan codes delivered through the keyboard interrupt in the next call, one
// every `every` polls from its poll `first` on.
void script_keys(const std::vector<uint8_t> &codes, int every, int first);

// Far-calls image seg:off with the argument words. True when it returned,
// false when the game ended the program. A fault, or more polls than
// `polls`, aborts with a line saying which.
bool call(uint16_t seg, uint16_t off, std::initializer_list<uint16_t> args = {}, int polls = 400000);

// Runs `n` polls outside any routine, as the game's idle loop would: timer
// interrupts, keys and mixing, each within `polls` polls of its own. False
// when the game ended the program. One tick may send a whole song to a MIDI
// interface that never answers, 256 status reads a byte: hence the bound.
bool ticks(int n, int polls = 2000000);

}  // namespace fuzz

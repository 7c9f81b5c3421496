// A game folder made by the data-set generator in a scratch folder of its
// own (tests/support/scratch.h; with optional generator variants), and the
// machine started on it as the game's start-up leaves it, for tests of the
// translated routines.
#pragma once
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/scratch.h"

struct DemoFolder {
  ScratchDir scratch{"kez_demo"};
  std::filesystem::path dir{scratch.path};
  explicit DemoFolder(const std::string &variants = "");
  std::vector<uint8_t> get(const char *name) const;
  void put(const char *name, const std::vector<uint8_t> &bytes) const;
};

// Resets the machine, starts it on the folder (image, DOS, heap, every
// registration) and sets the game's data segment and stack.
void kit_start_game(const DemoFolder &folder);

// Far-calls image seg:off; returns the status when the routine ended the
// program, else -1.
int kit_run_to_exit(uint16_t seg, uint16_t off, std::initializer_list<uint16_t> args = {});

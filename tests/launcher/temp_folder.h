// Scratch folders for the launcher tests (tests/support/scratch.h), and
// the working folder and file helpers that go with them.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "tests/support/scratch.h"

// A fresh folder of its own; a test may hold several.
struct TempFolder : ScratchDir {
  TempFolder() : ScratchDir("kez_launcher") {}
};

// Runs the test inside a folder and goes back afterwards.
struct WorkingFolder {
  char old[4096];
  explicit WorkingFolder(const std::string &dir) {
    if (!getcwd(old, sizeof old)) old[0] = '\0';
    if (chdir(dir.c_str()) != 0) std::abort();
  }
  ~WorkingFolder() {
    if (old[0] && chdir(old) != 0) std::abort();
  }
};

inline void write_file(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_file(const std::string &path) {
  std::string text;
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return text;
  struct stat st;
  if (fstat(fileno(f), &st) == 0) text.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  return text;
}

inline bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

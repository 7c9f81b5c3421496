// Places the DOS program's load image at its load segment, from an MZ
// executable or the built-in image, with the program segment prefix.
#pragma once
#include <cstdint>

// DOS memory ends where the VGA window begins.
constexpr uint16_t kDosMemTop = 0xA000;

struct LoadInfo {
  uint16_t psp;
  uint16_t load;
  uint16_t cs;
  uint16_t ip;
  uint16_t ss;
  uint16_t sp;
  uint32_t image_bytes;
  uint16_t relocs;
  uint16_t heap_start;
  bool builtin;  // the built-in image, not the executable, was placed
};

// 0, or -1 after "%s: bad header" or "%s: image too large". A null, missing,
// short or non-MZ executable gives the built-in image silently. Path, tail
// and info may be null.
int mz_load(const char *path, uint16_t load, const char *tail, LoadInfo *info);

// Why mz_load would place the built-in image instead of this executable
// ("not found", "a folder", "shorter than 100000 bytes", "not an MZ
// executable", ...), or null when it would examine the executable.
const char *mz_unusable(const char *path);

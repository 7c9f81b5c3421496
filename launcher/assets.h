// The check of a game folder for the DOS game's data files.
#pragma once
#include <cstddef>
#include <cstdint>

#include "launcher/launcher.h"

constexpr int kScanStatusSize = 256;

struct AssetScanResult {
  char folder[kLauncherPathSize];  // without trailing separators
  char exe[kLauncherPathSize];     // empty when no executable was found
  int32_t kez_dat;
  int32_t adlib_dat;
  int32_t voice_dat;
  int32_t stage_dat;
  int32_t vsprite_pat;
  int32_t exe_ok;
  int32_t mt32_dat;
  int32_t sc55_dat;
  int32_t arranged_tracks;
  int32_t ready;
  char status[kScanStatusSize];
};

// Examines a folder, or the folder of a chosen file: 0 ready, 1 files
// missing, -1 no path or no such path (and for a null result).
int ingest_scan(const char *path, AssetScanResult *result);

// 1 when folder/name exists and is not a folder, as spelled or with the name
// in lower case; the path that matched goes to out when out is given.
int check_asset_ci(const char *folder, const char *name, char *out, size_t out_size);

// Asset scan: which data files a folder holds, which executable would run,
// and whether the game can start from it.
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "host/enhanced_music.h"
#include "launcher/assets.h"

namespace {

// The lower-case retry copies at most this many characters of the name, plus the terminator.
constexpr size_t kLowerNameMax = 63;

// ingest_scan writes one of these two texts into the result's status once the scan has run; the
// earlier error returns write their own texts instead.
const char *const kStatusReady = "Status: DOS Assets Verified & Ready";
const char *const kStatusMissing = "Status: Missing Required DOS Assets";

// Arranged-track folders after the game folder's own, relative to the
// working folder.
const char *const kTrackFolders[] = {
    "enhanced_music",
    "kez-torvin/enhanced_music",
    "KezTorvin.app/Contents/Resources/enhanced_music",
    "../Resources/enhanced_music",
};

// Anything stat can reach that is not a folder counts, devices and pipes included; a path stat
// cannot reach counts as absent.
bool is_file(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

// Joins with '/'. It is false when snprintf fails or the joined path would be cut, so a cut path
// is never tested against the disk. Example: "kez" and "KEZ.DAT" give "kez/KEZ.DAT", n = 11.
bool form_path(char *out, const char *folder, const char *name) {
  int n = std::snprintf(out, kLauncherPathSize, "%s%c%s", folder, '/', name);
  return n >= 0 && n < kLauncherPathSize;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The folder part of a chosen file's path; "." when it has no separator.
void folder_of_file(const char *path, char *out) {
  // cut ends on the last separator. Example: "games/kez/KEZ.EXE" gives len 9 and the folder
  // "games/kez".
  const char *cut = nullptr;
  for (const char *p = path; *p; ++p)
    if (is_separator(*p)) cut = p;
  if (!cut) {
    std::snprintf(out, kLauncherPathSize, ".");
    return;
  }
  // A file right under the root lies in "/", not in "".
  int len = cut == path ? 1 : static_cast<int>(cut - path);
  std::snprintf(out, kLauncherPathSize, "%.*s", len, path);
}

// At least one character is kept, so "/" stays "/" while "kez//" becomes "kez".
void strip_trailing_separators(char *folder) {
  size_t n = std::strlen(folder);
  while (n > 1 && is_separator(folder[n - 1])) folder[--n] = '\0';
}

// Each flag is 0 or 1. Only the first five take part in ready; MT32.DAT and SC55.DAT are optional.
void scan_data_files(AssetScanResult *r) {
  const char *f = r->folder;
  r->kez_dat = check_asset_ci(f, "KEZ.DAT", nullptr, 0);
  r->adlib_dat = check_asset_ci(f, "ADLIB.DAT", nullptr, 0);
  r->voice_dat = check_asset_ci(f, "VOICE.DAT", nullptr, 0);
  r->stage_dat = check_asset_ci(f, "STAGE.DAT", nullptr, 0);
  r->vsprite_pat = check_asset_ci(f, "VSPRITE.PAT", nullptr, 0);
  r->mt32_dat = check_asset_ci(f, "MT32.DAT", nullptr, 0);
  r->sc55_dat = check_asset_ci(f, "SC55.DAT", nullptr, 0);
}

// The game folder's own track folder is tried first, then the fixed list in order. The first
// folder with tracks sets the flag; if none has tracks, the flag keeps the 0 that ingest_scan's
// memset gave it.
void scan_tracks(AssetScanResult *r) {
  char own[kLauncherPathSize];
  if (form_path(own, r->folder, "enhanced_music") && enhanced_music_has_tracks(own)) {
    r->arranged_tracks = 1;
    return;
  }
  for (const char *dir : kTrackFolders)
    if (enhanced_music_has_tracks(dir)) {
      r->arranged_tracks = 1;
      return;
    }
}

bool take_exe_in_folder(AssetScanResult *r, const char *name) {
  return check_asset_ci(r->folder, name, r->exe, sizeof r->exe) != 0;
}

// The work/ candidates are taken relative to the working folder, not the game folder, and only as
// spelled.
bool take_exe_in_work(AssetScanResult *r, const char *path) {
  if (!is_file(path)) return false;
  std::snprintf(r->exe, sizeof r->exe, "%s", path);
  return true;
}

// The built-in load image stands in when no executable is found, so an
// executable always counts as present; only the path found differs.
void scan_exe(AssetScanResult *r, const char *chosen_file) {
  r->exe_ok = 1;
  if (chosen_file && is_file(chosen_file)) {
    std::snprintf(r->exe, sizeof r->exe, "%s", chosen_file);
    return;
  }
  // Candidates are tried in this order and || stops at the first one found. When none is found,
  // exe stays empty from the memset while exe_ok stays 1.
  if (take_exe_in_folder(r, "KEZ_EN_FINAL.EXE") || take_exe_in_work(r, "work/KEZ_EN_FINAL.EXE") ||
      take_exe_in_folder(r, "KEZ_EN.EXE") || take_exe_in_folder(r, "KEZ_UNP2.EXE") ||
      take_exe_in_work(r, "work/KEZ_UNP2.EXE"))
    return;
  take_exe_in_folder(r, "KEZ.EXE");
}

}  // namespace

// The exact spelling is tried first, then the name with only ASCII A-Z lowered. Example: "KEZ.DAT"
// is retried as "kez.dat". out gets whichever path matched, cut to out_size.
int check_asset_ci(const char *folder, const char *name, char *out, size_t out_size) {
  char path[kLauncherPathSize];
  bool found = form_path(path, folder, name) && is_file(path);
  if (!found) {
    char lower[kLowerNameMax + 1];
    size_t i = 0;
    for (; name[i] && i < kLowerNameMax; ++i)
      lower[i] = (name[i] >= 'A' && name[i] <= 'Z') ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
    lower[i] = '\0';
    found = form_path(path, folder, lower) && is_file(path);
  }
  if (!found) return 0;
  if (out && out_size > 0) std::snprintf(out, out_size, "%s", path);
  return 1;
}

int ingest_scan(const char *path, AssetScanResult *r) {
  if (!r) return -1;
  // Cleared before any early return, so every flag starts at 0, exe starts empty and a failed call
  // leaves no stale values.
  std::memset(r, 0, sizeof *r);
  if (!path || !path[0]) {
    std::snprintf(r->status, sizeof r->status, "No folder or file selected.");
    return -1;
  }
  struct stat st;
  if (stat(path, &st) != 0) {
    std::snprintf(r->status, sizeof r->status, "Path not found: %s", path);
    return -1;
  }
  const char *chosen_file = nullptr;
  // For a chosen file, the scan runs in the file's folder and the file itself becomes the
  // executable candidate.
  if (S_ISDIR(st.st_mode)) {
    std::snprintf(r->folder, sizeof r->folder, "%s", path);
  } else {
    chosen_file = path;
    folder_of_file(path, r->folder);
  }
  // Done before the scans so that "kez/" gives "kez/KEZ.DAT" rather than "kez//KEZ.DAT".
  strip_trailing_separators(r->folder);
  scan_data_files(r);
  scan_tracks(r);
  scan_exe(r, chosen_file);
  // The optional MT-32, SC-55 and track flags do not affect ready.
  r->ready = r->kez_dat && r->adlib_dat && r->voice_dat && r->stage_dat && r->vsprite_pat && r->exe_ok;
  std::snprintf(r->status, sizeof r->status, "%s", r->ready ? kStatusReady : kStatusMissing);
  return r->ready ? 0 : 1;
}

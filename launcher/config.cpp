// The settings file "keztorvin.ini": key = value lines read over the
// defaults, written back whole in one fixed layout.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "launcher/launcher.h"
#include "launcher/settings_path.h"
#include "runtime/host_file.h"

namespace {

constexpr const char *kConfigName = "keztorvin.ini";
constexpr int kLineSize = 512;
// Far more lines than the file ever holds; a file that goes on regardless
// is not read to its end.
constexpr int kMaxLines = 4096;

struct IntKey {
  const char *key;
  int32_t LauncherSettings::*field;
};

const IntKey kIntKeys[] = {
    {"scale", &LauncherSettings::scale},
    {"aspect_4_3", &LauncherSettings::aspect_4_3},
    {"fullscreen", &LauncherSettings::fullscreen},
    {"sfx_mode", &LauncherSettings::sfx_mode},
    {"autofire", &LauncherSettings::autofire},
    {"infinite_shields", &LauncherSettings::infinite_shields},
    {"language", &LauncherSettings::language},
    {"music_type", &LauncherSettings::music_type},
    {"volume_master", &LauncherSettings::volume_master},
    {"volume_music", &LauncherSettings::volume_music},
    {"volume_sfx", &LauncherSettings::volume_sfx},
    {"volume_voice", &LauncherSettings::volume_voice},
};

// Only a regular file: a FIFO would block the start for ever and a link to
// a device such as /dev/zero would never end.
bool file_opens(const char *path, const char *mode) {
  FILE *f = host_fopen_regular(path, mode);
  if (!f) return false;
  std::fclose(f);
  return true;
}

// The working folder's file when it is there or can be made there, else the
// per-user folder, else the working folder's name again (which then fails).
void get_config_path(char *out) {
  if (file_opens(kConfigName, "r") || file_opens(kConfigName, "a")) {
    std::snprintf(out, kLauncherPathSize, "%s", kConfigName);
    return;
  }
  char dir[kLauncherPathSize];
  if (settings_fallback_dir(dir, sizeof dir) == 0 &&
      std::snprintf(out, kLauncherPathSize, "%s/%s", dir, kConfigName) < kLauncherPathSize)
    return;
  std::snprintf(out, kLauncherPathSize, "%s", kConfigName);
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_trailing_junk(char c) { return is_blank(c) || c == '\r' || c == '\n'; }

// Cuts leading blanks and tabs and trailing blanks, tabs and line ends in place.
char *trim(char *s) {
  while (is_blank(*s)) ++s;
  size_t n = std::strlen(s);
  while (n > 0 && is_trailing_junk(s[n - 1])) s[--n] = '\0';
  return s;
}

// The leading decimal integer as atoi reads it, held to the int32 range
// instead of overflowing.
int32_t parse_int(const char *s) {
  long long v = std::strtoll(s, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

void apply_line(LauncherSettings *s, char *line) {
  char *eq = std::strchr(line, '=');
  if (!eq) return;
  *eq = '\0';
  const char *key = trim(line);
  const char *value = trim(eq + 1);
  if (std::strcmp(key, "game_dir") == 0) {
    std::snprintf(s->game_dir, sizeof s->game_dir, "%s", value);
    return;
  }
  if (std::strcmp(key, "exe_path") == 0) {
    std::snprintf(s->exe_path, sizeof s->exe_path, "%s", value);
    return;
  }
  for (const IntKey &k : kIntKeys)
    if (std::strcmp(key, k.key) == 0) s->*k.field = parse_int(value);
}

void write_settings(FILE *f, const LauncherSettings *s) {
  std::fprintf(f, "# Kez Torvin Recomp Configuration\n\n");
  std::fprintf(f, "[game]\ngame_dir = %s\nexe_path = %s\nlanguage = %d\n\n", s->game_dir,
               s->exe_path, s->language);
  std::fprintf(f, "[video]\nscale = %d\naspect_4_3 = %d\nfullscreen = %d\n\n", s->scale,
               s->aspect_4_3, s->fullscreen);
  std::fprintf(f, "[audio]\nsfx_mode = %d\nmusic_type = %d\n", s->sfx_mode, s->music_type);
  std::fprintf(f, "volume_master = %d\nvolume_music = %d\nvolume_sfx = %d\nvolume_voice = %d\n\n",
               s->volume_master, s->volume_music, s->volume_sfx, s->volume_voice);
  std::fprintf(f, "[input]\nautofire = %d\n\n", s->autofire);
  std::fprintf(f, "[cheats]\ninfinite_shields = %d\n", s->infinite_shields);
}

// The settings outlive a power cut too: the data is on the disk before
// the rename.
bool to_disk(FILE *f) { return std::fflush(f) == 0 && fsync(fileno(f)) == 0; }

}  // namespace

void launcher_config_defaults(LauncherSettings *s) {
  std::memset(s, 0, sizeof *s);
  std::snprintf(s->game_dir, sizeof s->game_dir, "%s", "kez-torvin");
  std::snprintf(s->exe_path, sizeof s->exe_path, "%s", "work/KEZ_EN_FINAL.EXE");
  s->scale = 3;
  s->aspect_4_3 = 1;
  s->autofire = 1;
  s->volume_master = 100;
  s->volume_music = 100;
  s->volume_sfx = 100;
  s->volume_voice = 100;
}

int launcher_config_load(LauncherSettings *s) {
  launcher_config_defaults(s);
  char path[kLauncherPathSize];
  get_config_path(path);
  FILE *f = host_fopen_regular(path, "r");
  if (!f) return -1;
  char line[kLineSize];
  for (int n = 0; n < kMaxLines && std::fgets(line, sizeof line, f); ++n) apply_line(s, line);
  std::fclose(f);
  return 0;
}

// A failure halfway must not leave a cut settings file behind, so the new
// content goes into a file beside the old one and is renamed over it.
int launcher_config_save(const LauncherSettings *s) {
  char path[kLauncherPathSize];
  get_config_path(path);
  char tmp[kLauncherPathSize + 8];
  std::snprintf(tmp, sizeof tmp, "%s.tmp", path);
  FILE *f = host_fopen_regular(tmp, "w");
  if (!f) return -1;
  write_settings(f, s);
  return host_file_replace(f, tmp, path, !to_disk(f)) == 0 ? 0 : -1;
}

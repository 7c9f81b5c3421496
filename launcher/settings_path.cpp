// The per-user settings folder: Application Support on macOS, the XDG
// configuration folder elsewhere.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "launcher/settings_path.h"

namespace {

// Created folders get owner read, write and search rights, and read and search rights for everyone
// else.
constexpr mode_t kDirMode = 0755;

// True only when snprintf succeeded and did not truncate: n is the length it wanted, so with size
// 16 an n of 16 means the final character was cut to make room for the terminator.
bool fits(int n, size_t size) { return n >= 0 && static_cast<size_t>(n) < size; }

#ifndef __APPLE__
// Creates every missing folder along an absolute or relative path.
int make_dirs(char *path) {
  // Starting one past the first character keeps a leading slash from being cut into an empty name
  // to mkdir.
  for (char *p = path + 1; *p; ++p) {
    if (*p != '/') continue;
    *p = '\0';
    int rc = mkdir(path, kDirMode);
    *p = '/';
    // A folder that already exists is not an error, so a path whose parents are all present passes
    // straight through.
    if (rc != 0 && errno != EEXIST) return -1;
  }
  // The loop only makes the folders before each slash, so the last name is made here.
  if (mkdir(path, kDirMode) != 0 && errno != EEXIST) return -1;
  return 0;
}
#endif

}  // namespace

#ifdef __APPLE__
int settings_fallback_dir(char *out, size_t out_size) {
  const char *home = std::getenv("HOME");
  if (!home) return -1;
  if (!fits(std::snprintf(out, out_size, "%s/Library/Application Support/KezTorvin", home), out_size))
    return -1;
  mkdir(out, kDirMode);
  return 0;
}
#else
int settings_fallback_dir(char *out, size_t out_size) {
  const char *xdg = std::getenv("XDG_CONFIG_HOME");
  const char *home = std::getenv("HOME");
  int n;
  // A relative XDG_CONFIG_HOME is passed over for the HOME-based folder.
  if (xdg && xdg[0] == '/')
    n = std::snprintf(out, out_size, "%s/KezTorvin", xdg);
  else if (home && home[0])
    n = std::snprintf(out, out_size, "%s/.config/KezTorvin", home);
  else
    return -1;
  if (!fits(n, out_size)) return -1;
  return make_dirs(out);
}
#endif

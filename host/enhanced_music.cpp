// Arranged music tracks looked up by name in the track folders.
#include <cstdio>

#include "host/enhanced_music.h"

namespace {

constexpr int kPathSize = 512;

char g_music_dir[kPathSize] = "enhanced_music";

// A folder counts as holding tracks when one of the usual first songs is
// there under its name or its number.
const char *const kProbeTracks[] = {
    "title.ogg",    "title.wav",    "stage1.ogg",  "stage1.wav", "intro.ogg", "intro.wav",
    "track_01.ogg", "track_01.wav", "track01.ogg", "track01.wav", "01.ogg",   "01.wav",
};

}  // namespace

int enhanced_music_has_tracks(const char *dir) {
  if (!dir || !dir[0]) dir = g_music_dir;
  char path[kPathSize];
  for (const char *name : kProbeTracks) {
    int n = std::snprintf(path, sizeof path, "%s/%s", dir, name);
    if (n < 0 || n >= kPathSize) continue;
    if (FILE *f = std::fopen(path, "r")) {
      std::fclose(f);
      return 1;
    }
  }
  return 0;
}

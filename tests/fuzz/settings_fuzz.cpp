// libFuzzer target: arbitrary bytes as the settings file, read in a folder
// of its own, then used as start-up and the launcher use it (the folder
// check, the DOS command tail, one launcher screen), saved, and read back:
// what was saved must read back the same.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "app/startup.h"
#include "launcher/assets.h"
#include "launcher/launcher.h"
#include "launcher/screen.h"
#include "tests/support/scratch.h"

namespace {

// The working folder for every input: a scratch folder, removed when the
// fuzzer ends without a finding.
void enter_own_folder() {
  static ScratchDir folder("kez_settings");
  static bool done = false;
  if (done) return;
  if (chdir(folder.path.c_str()) != 0) std::abort();
  done = true;
}

// Field by field: the bytes behind a text's end are not part of it.
bool same(const LauncherSettings &a, const LauncherSettings &b) {
  return std::strcmp(a.game_dir, b.game_dir) == 0 && std::strcmp(a.exe_path, b.exe_path) == 0 &&
         a.scale == b.scale && a.aspect_4_3 == b.aspect_4_3 && a.fullscreen == b.fullscreen &&
         a.sfx_mode == b.sfx_mode && a.autofire == b.autofire && a.infinite_shields == b.infinite_shields &&
         a.language == b.language && a.music_type == b.music_type && a.volume_master == b.volume_master &&
         a.volume_music == b.volume_music && a.volume_sfx == b.volume_sfx && a.volume_voice == b.volume_voice;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  enter_own_folder();
  {
    std::ofstream out("keztorvin.ini", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
  }
  LauncherSettings s;
  if (launcher_config_load(&s) != 0) std::abort();
  AssetScanResult scan;
  ingest_scan(s.game_dir, &scan);
  volatile const char *tail = host_tail_from_settings(s.music_type, s.sfx_mode);
  (void)tail;
  static std::vector<uint32_t> frame(size_t(kScreenWidth) * kScreenHeight);
  static Star stars[kStarCount];
  screen_make_stars(stars);
  screen_draw(frame.data(), stars, s, scan, 0, true);
  if (launcher_config_save(&s) != 0) std::abort();
  LauncherSettings back;
  if (launcher_config_load(&back) != 0 || !same(s, back)) {
    std::fprintf(stderr, "fuzz: the saved settings read back differently\n");
    std::abort();
  }
  return 0;
}

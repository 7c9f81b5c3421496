// What start-up uses of the launcher: the settings record and its file, the
// launcher window, and the scripted recording of the launcher screen.
#pragma once
#include <cstdint>

constexpr int kLauncherPathSize = 512;

// The options the launcher edits; the settings file keeps them between runs.
struct LauncherSettings {
  char game_dir[kLauncherPathSize];
  char exe_path[kLauncherPathSize];
  int32_t scale;
  int32_t aspect_4_3;
  int32_t fullscreen;
  int32_t sfx_mode;          // 0 hybrid, 1 PC speaker, 2 AdLib FM
  int32_t autofire;
  int32_t infinite_shields;
  int32_t language;          // kept in the file, read by nobody
  int32_t music_type;        // 0 FM, 1 arranged tracks, 2 MT-32, 3 SC-55
  int32_t volume_master;     // percent, as are the three below
  int32_t volume_music;
  int32_t volume_sfx;
  int32_t volume_voice;
};

void launcher_config_defaults(LauncherSettings *s);
// Defaults, then "keztorvin.ini" over them: 0 when the file opened, -1 when
// none could be opened (the record then holds the defaults).
int launcher_config_load(LauncherSettings *s);
// Replaces the settings file as a whole; 0, or -1 with the old file intact.
int launcher_config_save(const LauncherSettings *s);

// The launcher window on the record: 1 start, 0 quit, -1 it cannot open,
// kVideoNoDisplay (host/platform.h) after its line when no display would
// show it. SDL stays initialised afterwards.
int launcher_run(LauncherSettings *settings);

// Writes 360 frames "DIR/frame_NNNNNN.ppm" of a scripted launcher session
// that scans `folder` (null: "kez-torvin"), making DIR when it is missing;
// 0, 1 after a line naming the first frame file that could not be written,
// or -1 without a frame buffer.
int launcher_record_demo(const char *dir, const char *folder);

// Stand-ins for interfaces whose implementations have not landed yet.
#include "host/audio.h"
#include "launcher/launcher.h"

#include <cstdio>
#include <cstring>

// Fills the settings with defaults (scale 3, 4:3 aspect, autofire on, every volume 100) yet
// returns -1, so the caller sees a failed load while holding usable values.
int launcher_config_load(LauncherSettings *s) {
  std::memset(s, 0, sizeof *s);
  std::strcpy(s->game_dir, "kez-torvin");
  std::strcpy(s->exe_path, "work/KEZ_EN_FINAL.EXE");
  s->scale = 3;
  s->aspect_4_3 = 1;
  s->autofire = 1;
  s->volume_master = s->volume_music = s->volume_sfx = s->volume_voice = 100;
  return -1;
}
// Always refuses with -1, after naming the options that avoid the launcher.
int launcher_run(LauncherSettings *) {
  std::fputs("kez-torvin: this build has no launcher; use --no-launcher or --headless\n", stderr);
  return -1;
}
int launcher_record_demo(const char *, const char *) {
  std::fputs("kez-torvin: this build has no launcher\n", stderr);
  return 0;
}

// Asking for a device fails with -1; without one, init succeeds.
int audio_init(int, int open_device) { return open_device ? -1 : 0; }
void audio_shutdown() {}
int audio_sample_rate() { return 44100; }
int audio_has_device() { return 0; }
// Writes frames * 2 zero samples, two interleaved channels per frame.
void audio_render(int16_t *out, int frames) { std::memset(out, 0, sizeof(int16_t) * 2 * size_t(frames)); }
void audio_set_master_volume(int) {}
void audio_set_music_volume(int) {}
void audio_set_sfx_volume(int) {}
void audio_set_voice_volume(int) {}
AudioStats audio_stats() { return audio_counts; }

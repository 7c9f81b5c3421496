// The host platform: run settings, window and presentation, host keys,
// scripted runs, screenshots and recording, the clock, and the statistics.
#pragma once
#include <cstdint>

struct PlatformSettings {
  int headless;
  double seconds;
  const char *wav;
  const char *shots;
  const char *record_frames;
  double record_fps;
  const char *keys;
  int scale;
  int fullscreen;
  int aspect_4_3;
  int autofire;
  int verbose;
};

struct PlatformStats {
  uint64_t irq0;
  uint64_t irq1;
  uint64_t frames;
  uint64_t idle;
  uint64_t polls;
};

// 0, or -1 after a line on standard error for each script, screenshot
// name or recording folder longer than the host can hold (a cut one would
// name another file).
int platform_check_settings(const PlatformSettings *s);
// What platform_video_start gives when SDL came up only on a video driver
// that shows nothing (offscreen, dummy) that SDL_VIDEODRIVER did not name.
constexpr int kVideoNoDisplay = -2;
// SDL_Init with `sdl_flags` (video among them) for a window the user can
// see: 0; -1 when SDL fails (SDL_GetError says why, nothing printed);
// kVideoNoDisplay after the line "no display found; --headless runs without
// one", with SDL's video shut again. A display that is named but does not
// answer gets a few more tries first, each asking only for its own driver.
int platform_video_start(uint32_t sdl_flags);
// 0, or -1 when SDL or the window cannot start or no display shows it (a
// line on standard error).
int platform_init(const PlatformSettings *s);
// Fills the vector table with the BIOS handlers, hooks the poll and the
// retrace clock, and starts the timer and refresh timelines.
void platform_install();
// Called with 0 when the run time is over or the window is closed; the
// callback must not return.
void platform_set_exit(void (*fn)(int status));
// The game's own share of the host loop, installed by the game: a call with
// every key pressed (SDL scan code, mapped or not), and one first thing in
// every poll. Null for none.
void platform_set_game_hooks(void (*on_key_press)(int sdl_scancode), void (*on_poll)());
void platform_present();
PlatformStats platform_stats();
void platform_shutdown();
// Finishes the files the host writes (the WAV dump's header); also run
// when a fault ends the process.
void platform_finish_outputs();
// A stop from outside: the run ends at its next poll, as at its time limit,
// and its files are finished by the normal shut-down. Only stores `sig`, so
// a signal handler may call it.
void platform_request_stop(int sig);
// The signal of the stop asked for since platform_init; 0 for none.
int platform_stop_signal();
// The one line for an output that cannot be written, with errno's reason;
// the run goes on without it.
void platform_report_unwritable(const char *path, const char *what);

// Makes the folder, with any missing folders above it, for output files
// the user names; 0 when it is there afterwards.
int make_folders(const char *dir);

// Writes w x h pixels of 0RGB as a binary PPM file: 0, or -1 with errno
// when the file cannot be opened or written whole. The file is written
// beside its place ("path.tmp") and renamed into it once whole, so the old
// picture stays until then, and stays when the write fails.
int ppm_write(const char *path, const uint32_t *argb, int w, int h);

// Microseconds since platform_install: the virtual clock in a headless run.
uint64_t platform_now_us();

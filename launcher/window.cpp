// The launcher window: draws its own screen every frame, edits the settings
// record through its buttons and keys, and saves after every change.
#include <SDL.h>
#include <cstdio>
#include <cstdlib>

#include "host/platform.h"
#include "launcher/dialogs.h"
#include "launcher/launcher.h"
#include "launcher/screen.h"

namespace {

constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 960;
// One ARGB8888 row of the 640-pixel screen, 2560 bytes, as SDL_UpdateTexture expects.
constexpr int kPitchBytes = kScreenWidth * 4;
constexpr Uint32 kFrameDelayMs = 16;
// START is lit for 20 frames out of every 40.
constexpr int kBlinkPeriod = 40;
constexpr int kBlinkLit = 20;
constexpr int kVolumeStep = 10;
constexpr int kVolumeMax = 100;

const char *const kFolderPrompt = "Select Kez Torvin DOS Game Folder";
const char *const kFilePrompt = "Select KEZ.EXE or Game Executable";

// Per-run state: hover is recomputed from the pointer each frame, and result is what launcher_run
// returns, 1 to start the game and 0 to quit.
struct LauncherWindow {
  SDL_Window *window = nullptr;
  SDL_Renderer *renderer = nullptr;
  SDL_Texture *texture = nullptr;
  uint32_t *pixels = nullptr;
  Star stars[kStarCount];
  AssetScanResult scan;
  int pointer_x = 0, pointer_y = 0;
  int hover = 0;
  int blink = 0;
  int result = 0;
  bool quit = false;
};

// Each handle is checked, so this also tears down a window that window_open left half built.
void window_close(LauncherWindow *w) {
  std::free(w->pixels);
  if (w->texture) SDL_DestroyTexture(w->texture);
  if (w->renderer) SDL_DestroyRenderer(w->renderer);
  if (w->window) SDL_DestroyWindow(w->window);
}

// Where the accelerated renderer is missing, SDL's own software one serves.
// 0, -1, or kVideoNoDisplay when no display would show the window.
int window_open(LauncherWindow *w) {
  // Only -1 prints the SDL error; any other nonzero code, such as the no-display case, goes back
  // to the caller silently.
  if (int r = platform_video_start(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
    if (r == -1) std::fprintf(stderr, "launcher: SDL_Init failed: %s\n", SDL_GetError());
    return r;
  }
  w->window = SDL_CreateWindow("Kez Torvin (1992) - Mission Control & Recomp Launcher",
                               SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowWidth,
                               kWindowHeight, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  if (!w->window) {
    std::fprintf(stderr, "launcher: SDL_CreateWindow failed: %s\n", SDL_GetError());
    return -1;
  }
  w->renderer = SDL_CreateRenderer(w->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!w->renderer) w->renderer = SDL_CreateRenderer(w->window, -1, 0);
  if (!w->renderer) return -1;
  // With a logical size, SDL scales the 640x480 texture to the window and reports mouse positions
  // in screen coordinates, which is what screen_hit_test needs.
  SDL_RenderSetLogicalSize(w->renderer, kScreenWidth, kScreenHeight);
  w->texture = SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, kScreenHeight);
  if (!w->texture) return -1;
  // calloc gives a zeroed buffer.
  w->pixels = static_cast<uint32_t *>(std::calloc(kScreenWidth * kScreenHeight, sizeof(uint32_t)));
  return w->pixels ? 0 : -1;
}

// When the game folder is not ready but the executable's folder is, the
// launcher offers START on the strength of that folder, so the game must
// then run from it: it becomes the game folder.
void window_first_scan(LauncherWindow *w, LauncherSettings *s) {
  // A nonzero result for the game folder falls through to the executable's path; the second scan
  // replaces the first in w->scan, so the screen then shows the executable's folder.
  if (ingest_scan(s->game_dir, &w->scan) == 0 || s->exe_path[0] == '\0') return;
  if (ingest_scan(s->exe_path, &w->scan) == 0)
    std::snprintf(s->game_dir, sizeof s->game_dir, "%s", w->scan.folder);
}

// take_exe is true only for the browse button; the B key and START on an unready folder keep the
// chosen executable. A cancelled or failed dialog changes and saves nothing.
void choose_folder(LauncherWindow *w, LauncherSettings *s, bool take_exe) {
  char path[kLauncherPathSize] = {};
  if (native_dialog_browse_folder(kFolderPrompt, path, sizeof path) != 0) return;
  std::snprintf(s->game_dir, sizeof s->game_dir, "%s", path);
  ingest_scan(s->game_dir, &w->scan);
  if (take_exe && w->scan.exe_ok && w->scan.exe[0])
    std::snprintf(s->exe_path, sizeof s->exe_path, "%s", w->scan.exe);
  launcher_config_save(s);
}

// The game folder follows the executable when its scan names a folder; otherwise the old folder
// stays.
void choose_exe(LauncherWindow *w, LauncherSettings *s) {
  char path[kLauncherPathSize] = {};
  if (native_dialog_browse_file(kFilePrompt, path, sizeof path) != 0) return;
  std::snprintf(s->exe_path, sizeof s->exe_path, "%s", path);
  ingest_scan(s->exe_path, &w->scan);
  if (w->scan.folder[0]) std::snprintf(s->game_dir, sizeof s->game_dir, "%s", w->scan.folder);
  launcher_config_save(s);
}

void leave(LauncherWindow *w, int result) {
  w->result = result;
  w->quit = true;
}

// START, Return, Space and keypad Enter: start when ready, else ask for the folder.
void start_or_browse(LauncherWindow *w, LauncherSettings *s) {
  if (!w->scan.ready) {
    choose_folder(w, s, false);
    return;
  }
  launcher_config_save(s);
  leave(w, 1);
}

// Ids 7 to 14 come in down/up pairs, so (id - 7) / 2 picks the volume: 9 and 10 give index 1,
// music. Other ids would index outside the array.
int32_t *volume_of(LauncherSettings *s, int id) {
  int32_t *volumes[] = {&s->volume_master, &s->volume_music, &s->volume_sfx, &s->volume_voice};
  return volumes[(id - kBtnMasterDown) / 2];
}

void change_volume(LauncherSettings *s, int id) {
  int32_t *v = volume_of(s, id);
  // An even offset from id 7 is a down button: id 11 gives offset 4, effects down.
  const bool down = (id - kBtnMasterDown) % 2 == 0;
  if (down)
    *v = *v <= kVolumeStep ? 0 : *v - kVolumeStep;
  else
    *v = *v >= kVolumeMax - kVolumeStep ? kVolumeMax : *v + kVolumeStep;
}

// A music choice whose bank or tracks are missing does nothing.
bool choose_music(const AssetScanResult &scan, LauncherSettings *s, int id) {
  // FM music (index 0) needs nothing, so it is always available; the others need a nonzero count
  // or flag from the scan.
  const int32_t available[] = {1, scan.arranged_tracks, scan.mt32_dat, scan.sc55_dat};
  const int type = id - kBtnMusicFm;
  if (!available[type]) return false;
  s->music_type = type;
  return true;
}

// The option buttons (ids 3-28); false when nothing was done.
bool set_option(const AssetScanResult &scan, LauncherSettings *s, int id) {
  if (id >= kBtnMusicFm && id <= kBtnMusicSc55) return choose_music(scan, s, id);
  if (id >= kBtnMasterDown && id <= kBtnVoiceUp) {
    change_volume(s, id);
    return true;
  }
  if (id >= kBtnSfxHybrid && id <= kBtnSfxAdlib) {
    // Ids 15, 16 and 17 give modes 0, 1 and 2.
    s->sfx_mode = id - kBtnSfxHybrid;
    return true;
  }
  if (id >= kBtnScale1 && id <= kBtnScale4) {
    // Id 18 gives scale 1 up to id 21 giving 4; a windowed scale also turns fullscreen off.
    s->scale = id - kBtnScale1 + 1;
    s->fullscreen = 0;
    return true;
  }
  switch (id) {
    case kBtnFull: s->fullscreen = 1; return true;
    case kBtnAspect43: s->aspect_4_3 = 1; return true;
    case kBtnAspect1610: s->aspect_4_3 = 0; return true;
    case kBtnAutofire: s->autofire = 1; return true;
    case kBtnOriginalFire: s->autofire = 0; return true;
    case kBtnNormalShields: s->infinite_shields = 0; return true;
    case kBtnInfiniteShields: s->infinite_shields = 1; return true;
    default: return false;
  }
}

// Id 0 means the pointer was over no button. Option changes are saved only when set_option reports
// one.
void click(LauncherWindow *w, LauncherSettings *s, int id) {
  switch (id) {
    case 0: return;
    case kBtnBrowseFolder: choose_folder(w, s, true); return;
    case kBtnSelectFile: choose_exe(w, s); return;
    case kBtnStart: start_or_browse(w, s); return;
    case kBtnQuit: leave(w, 0); return;
    default:
      if (set_option(w->scan, s, id)) launcher_config_save(s);
  }
}

void handle_key(LauncherWindow *w, LauncherSettings *s, SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_SPACE:
    case SDLK_KP_ENTER: start_or_browse(w, s); return;
    case SDLK_b: choose_folder(w, s, false); return;
    case SDLK_ESCAPE: leave(w, 0); return;
    default: return;
  }
}

void handle_event(LauncherWindow *w, LauncherSettings *s, const SDL_Event &e) {
  switch (e.type) {
    case SDL_QUIT: leave(w, 0); return;
    case SDL_MOUSEMOTION:
      w->pointer_x = e.motion.x;
      w->pointer_y = e.motion.y;
      return;
    case SDL_MOUSEBUTTONDOWN:
      // The click uses hover as computed before this batch of events, so motion polled in the same
      // frame does not move the target until the next frame.
      if (e.button.button == SDL_BUTTON_LEFT) click(w, s, w->hover);
      return;
    case SDL_KEYDOWN: handle_key(w, s, e.key.keysym.sym); return;
    default: return;
  }
}

// START blinks only while the folder is ready; the counter stands still otherwise.
bool advance_blink(LauncherWindow *w) {
  if (!w->scan.ready) return false;
  // The counter is advanced before the test, so the first lit frame is 1 and frames 20 to 39 are
  // dark.
  w->blink = (w->blink + 1) % kBlinkPeriod;
  return w->blink < kBlinkLit;
}

void run_frame(LauncherWindow *w, LauncherSettings *s) {
  // Hit testing happens before polling so a click in this frame acts on the button that was
  // highlighted last frame.
  w->hover = screen_hit_test(w->pointer_x, w->pointer_y);
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle_event(w, s, e);
  screen_draw(w->pixels, w->stars, *s, w->scan, w->hover, advance_blink(w));
  SDL_UpdateTexture(w->texture, nullptr, w->pixels, kPitchBytes);
  SDL_RenderClear(w->renderer);
  SDL_RenderCopy(w->renderer, w->texture, nullptr, nullptr);
  SDL_RenderPresent(w->renderer);
  // A fixed pause on top of any vsync wait keeps the loop from spinning.
  SDL_Delay(kFrameDelayMs);
}

}  // namespace

// Returns 1 to start, 0 to quit, or window_open's nonzero code when the window could not be made.
int launcher_run(LauncherSettings *settings) {
  LauncherWindow w;
  if (int r = window_open(&w)) {
    window_close(&w);
    return r;
  }
  screen_make_stars(w.stars);
  // The scan is done before the first frame so readiness, the blink and START act on the saved
  // folder from the start.
  window_first_scan(&w, settings);
  while (!w.quit) run_frame(&w, settings);
  window_close(&w);
  return w.result;
}

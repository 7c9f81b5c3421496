/*
 * Sets up the host side of a run. It copies and clamps the settings and parses the key and
 * screenshot scripts into the time-sorted event list that the poll walks. It then opens either the
 * SDL window or, in a headless run, the WAV dump. Keys from SDL or from the script become XT scan
 * codes, pushed into the poll's keyboard ring. The current VGA page is rendered into g_px for the
 * window and for PPM pictures. The WAV dump gets a placeholder header when it opens and its real
 * sizes at finish or shutdown.
 */
#include "host/platform.h"

#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "host/audio.h"
#include "host/poll.h"
#include "runtime/host_file.h"
#include "runtime/vga.h"

PlatformSettings g_platform_settings;

namespace {

// The largest page g_px holds; render_screen clamps the VGA size to these bounds.
constexpr int kScreenWidth = 320;
constexpr int kMaxScreenHeight = 480;
constexpr int kMaxScale = 16;
constexpr int kDefaultScale = 3;
// open_window presents at most this often: a 144 Hz display gives a present_us of 1e6 / 70, about
// 14286 µs.
constexpr int kMaxPresentHz = 70;
// A scripted key is released 120 ms after its press.
constexpr uint64_t kKeyHoldUs = 120000;
// Longest script copied for parsing; platform_check_settings refuses longer ones, so the copy is
// never cut.
constexpr size_t kScriptTextMax = 65535;
constexpr int kWavHeaderBytes = 44;
constexpr const char *kWindowTitle = "Kez Torvin  -  arrows move, D fire, C bomb, Space/Enter select, Esc menu";

// SDL codes of D and C, counted as key_name_to_sdl does (A is 4, so D is 7); key_event sends Ctrl
// with D and Alt with C.
constexpr int kSdlD = 7;
constexpr int kSdlC = 6;
constexpr int kSdlLeftCtrl = 224;

// Stored by a signal handler, read by the poll: one whole store.
volatile sig_atomic_t g_stop_signal;
SDL_Window *g_window;
SDL_Renderer *g_renderer;
SDL_Texture *g_texture;
// Height of g_texture; platform_present makes a new texture when the page height changes.
int texture_height;
uint32_t g_px[kScreenWidth * kMaxScreenHeight];
// strtok_r cuts this shared buffer in place, so script_tokens calls must not nest.
char script_text[kScriptTextMax + 1];

struct KeyName {
  const char *name;
  int sdl;
};

// Names a script may use besides single letters and digits; FIRE and BOMB map to the D and C
// codes.
constexpr KeyName kKeyNames[] = {
    {"ENTER", 40}, {"SPACE", 44}, {"ESC", 41},   {"UP", 82},   {"DOWN", 81},  {"LEFT", 80},
    {"RIGHT", 79}, {"CTRL", 224}, {"ALT", 226},  {"SHIFT", 225}, {"FIRE", kSdlD}, {"BOMB", kSdlC},
};

// XT code of each letter key, indexed by SDL code minus 4 (A first).
constexpr uint8_t kXtLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                    0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                    0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

struct XtKey {
  uint8_t sdl;
  uint8_t xt;
};

// Keys outside the letter, digit and function-key runs.
constexpr XtKey kXtOthers[] = {
    {39, 0x0B}, {40, 0x1C}, {41, 0x01}, {42, 0x0E}, {43, 0x0F}, {44, 0x39}, {45, 0x0C},
    {46, 0x0D}, {54, 0x33}, {55, 0x34}, {56, 0x35}, {74, 0x47}, {75, 0x49}, {77, 0x4F},
    {78, 0x51}, {79, 0x4D}, {80, 0x4B}, {81, 0x50}, {82, 0x48}, {88, 0x1C}, {89, 0x4F},
    {90, 0x50}, {91, 0x51}, {92, 0x4B}, {94, 0x4D}, {95, 0x47}, {96, 0x48}, {97, 0x49},
    {224, 0x1D}, {225, 0x2A}, {226, 0x38}, {228, 0x1D}, {229, 0x36}, {230, 0x38},
};

int key_name_to_sdl(const char *name) {
  for (const KeyName &k : kKeyNames)
    if (std::strcmp(k.name, name) == 0) return k.sdl;
  if (name[0] && !name[1]) {
    char ch = name[0];
    if (ch >= 'A' && ch <= 'Z') return 4 + (ch - 'A');
    if (ch >= '1' && ch <= '9') return 30 + (ch - '1');
    if (ch == '0') return 39;
  }
  return -1;
}

ScriptedEvent make_event(uint64_t time_us, uint32_t kind, uint32_t scancode) {
  ScriptedEvent e{};
  e.time_us = time_us;
  e.kind = kind;
  e.scancode = scancode;
  return e;
}

// Calls fn(time_us, rest) for every "T:rest" token of a comma list; tokens
// without a colon are skipped.
template <typename Fn>
void script_tokens(const char *text, Fn fn) {
  if (!text) return;
  // strncpy does not terminate a source of kScriptTextMax or more characters, hence the explicit
  // terminator.
  std::strncpy(script_text, text, kScriptTextMax);
  script_text[kScriptTextMax] = 0;
  char *save = nullptr;
  // strtok_r skips empty tokens, so ",,1:A" yields only "1:A".
  for (char *tok = strtok_r(script_text, ",", &save); tok; tok = strtok_r(nullptr, ",", &save)) {
    char *colon = std::strchr(tok, ':');
    if (!colon) continue;
    *colon = 0;
    // atof reads the seconds before the colon: "1.5:ENTER" calls fn(1500000, "ENTER"). A time that
    // does not parse, or is negative, becomes 0.
    fn(seconds_to_us(std::atof(tok)), colon + 1);
  }
}

// Little-endian: put_le(p, 0x1234, 2) stores 0x34, then 0x12.
void put_le(uint8_t *p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

constexpr const char *kWavWhat = "the WAV dump";

// Closes f: 0, or the errno of the first failure, `failed` saying that one
// came before the close (errno still holds its reason).
int close_checked(FILE *f, bool failed) {
  // errno is taken before fclose, because fclose can overwrite it.
  int err = failed ? errno : 0;
  if (std::fclose(f) != 0 && !err) err = errno;
  return err;
}

// Writes a header with zero data size at once, so the file is a valid WAV even if wav_finish never
// runs. A short header write abandons the dump with one report.
void wav_open(const char *path) {
  if (!path) return;
  g_pump.wav_file = std::fopen(path, "wb");
  if (!g_pump.wav_file) return platform_report_unwritable(path, kWavWhat);
  uint8_t h[kWavHeaderBytes];
  wav_header(h, static_cast<uint32_t>(audio_sample_rate()), 0);
  if (std::fwrite(h, 1, sizeof h, g_pump.wav_file) != sizeof h) wav_abandon();
}

// The header with the final sizes; a failure on the way is reported once.
void wav_finish() {
  FILE *f = g_pump.wav_file;
  if (!f) return;
  // Cleared first, so nothing else writes to or closes the file while it is being finished.
  g_pump.wav_file = nullptr;
  // Each frame is two 16-bit channels, 4 bytes: 441000 frames give 1764000 data bytes.
  uint32_t frames = static_cast<uint32_t>(g_pump.headless_frames);
  uint8_t h[kWavHeaderBytes];
  wav_header(h, static_cast<uint32_t>(audio_sample_rate()), frames * 4u);
  // Seeks back, rewrites the header and returns to the end; short-circuiting stops at the first
  // failing step.
  bool ok = std::fseek(f, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, f) == sizeof h &&
            std::fseek(f, 0, SEEK_END) == 0;
  // errno is set back to the first failure so the report gives that reason.
  if (int err = close_checked(f, !ok)) {
    errno = err;
    platform_report_unwritable(g_platform_settings.wav, kWavWhat);
  }
}

// The folder a screenshot goes into, when it names one.
void make_shot_folder(const char *file) {
  // A bare file name has an empty parent, and then no folder is made.
  std::filesystem::path folder = std::filesystem::path(file).parent_path();
  if (!folder.empty()) make_folders(folder.c_str());
}

// Keys, then shots, are appended and stable-sorted by time, so events at the same time keep that
// order: keys at t come before a shot at t.
void load_scripts(const PlatformSettings *s) {
  g_pump.events.clear();
  script_parse_keys(s->keys, &g_pump.events);
  script_parse_shots(s->shots, &g_pump.events);
  // Folders are made once here, not at each shot.
  for (const ScriptedEvent &e : g_pump.events)
    if (e.kind == kScriptShot) make_shot_folder(e.file);
  std::stable_sort(g_pump.events.begin(), g_pump.events.end(),
                   [](const ScriptedEvent &a, const ScriptedEvent &b) { return ev_cmp(&a, &b) < 0; });
}

void reset_pump() {
  g_stop_signal = 0;
  g_pump = PumpState{};
  // The default period stands until open_window reads the display's refresh rate.
  g_pump.present_us = kDefaultFrameUs;
}

int open_window() {
  // Only -1 prints SDL's error; kVideoNoDisplay has already printed its own line.
  if (int r = platform_video_start(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
    if (r == -1) std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return -1;
  }
  const PlatformSettings &s = g_platform_settings;
  // Scale 3 gives a 960x720 window with 4:3 and 960x600 without it.
  int logical_h = s.aspect_4_3 ? 240 : 200;
  uint32_t flags = SDL_WINDOW_RESIZABLE | (s.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  g_window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * s.scale,
                              logical_h * s.scale, flags);
  if (g_window) g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_ACCELERATED);
  if (!g_window || !g_renderer) {
    std::fprintf(stderr, "SDL window: %s\n", SDL_GetError());
    return -1;
  }
  // The renderer scales the 320-wide picture to any window size.
  SDL_RenderSetLogicalSize(g_renderer, kScreenWidth, logical_h);
  SDL_DisplayMode mode;
  // A refresh rate below 1 is treated as unknown and keeps the default: 60 Hz gives about 16667
  // µs.
  if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(g_window), &mode) == 0 && mode.refresh_rate >= 1)
    g_pump.present_us = 1e6 / std::min(mode.refresh_rate, kMaxPresentHz);
  SDL_RaiseWindow(g_window);
  // Nearest-pixel scaling is set before any texture is made, since SDL reads this hint when it
  // creates a texture.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  // A renderer sets much of itself up at its first present (a software
  // rasteriser can take a second on a busy machine): pay for that with an
  // empty frame now, before the game's clock starts.
  SDL_RenderClear(g_renderer);
  SDL_RenderPresent(g_renderer);
  return 0;
}

// The displayed page into g_px; returns its size.
void render_screen(int *w, int *h) {
  *w = std::min(vga_width(&g_vga), kScreenWidth);
  *h = std::min(vga_height(&g_vga), kMaxScreenHeight);
  // The stride equals the width, so the page is packed row after row, as ppm_write and the texture
  // pitch of w * 4 expect.
  vga_render_argb(&g_vga, g_px, *w, *w, *h);
}

// An X server resets when its last client leaves and turns connections away
// meanwhile, and SDL then falls back to its offscreen driver; 30 tries
// 100 ms apart outlast such a reset on a busy machine.
constexpr int kVideoTries = 30;
constexpr Uint32 kVideoRetryMs = 100;

// Unset and empty count alike as not set.
bool env_set(const char *name) {
  const char *v = std::getenv(name);
  return v && *v;
}

// The drivers that can reach the displays the environment names; empty
// when it names none.
std::string named_display_drivers() {
  std::string drivers;
  if (env_set("DISPLAY")) drivers = "x11";
  // With both variables set, the list is "x11,wayland".
  if (env_set("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
  return drivers;
}

// A null driver name counts as not blind.
bool video_driver_blind(const char *name) {
  return name && (!std::strcmp(name, "offscreen") || !std::strcmp(name, "dummy"));
}

// A picture goes in under this name beside its own and is renamed into
// place once whole: whatever stops the run, the picture is the old one, the
// new one whole, or not there.
constexpr const char *kPpmTempSuffix = ".tmp";

// Writes the header, then one row at a time, dropping the top byte of each pixel. Write errors are
// not checked here; they stay in the stream's error state for the caller.
void ppm_put(FILE *f, const uint32_t *argb, int w, int h) {
  std::fprintf(f, "P6\n%d %d\n255\n", w, h);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t p = argb[y * w + x];
      row[x * 3] = static_cast<uint8_t>(p >> 16);
      row[x * 3 + 1] = static_cast<uint8_t>(p >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(p);
    }
    std::fwrite(row.data(), 1, row.size(), f);
  }
}

// A device or a pipe named as the picture cannot be renamed over: it is
// written straight to.
bool is_regular_or_absent(const char *path) {
  // A path that stat cannot read counts as absent, so it goes through the temporary file as well.
  struct stat st;
  return stat(path, &st) != 0 || S_ISREG(st.st_mode);
}

}  // namespace

// !(s > 0) also catches NaN, so NaN, zero and negatives give 0; 2.5 gives 2500000.
uint64_t seconds_to_us(double s) {
  // About 146,000 years: far beyond any run, and room to add to it.
  constexpr double kMaxUs = 4.6e18;
  if (!(s > 0)) return 0;
  double us = s * 1e6;
  return us >= kMaxUs ? static_cast<uint64_t>(kMaxUs) : static_cast<uint64_t>(us);
}

// Digits 30..38 give 2..10 (minus 28) and the run 58..67 adds 1, so SDL 30 gives 2. Other codes
// are looked up in kXtOthers, and 0 means no XT key.
uint8_t sdl_to_xt(int sdl) {
  if (sdl >= 4 && sdl <= 29) return kXtLetters[sdl - 4];
  if (sdl >= 30 && sdl <= 38) return static_cast<uint8_t>(sdl - 28);
  if (sdl >= 58 && sdl <= 67) return static_cast<uint8_t>(sdl + 1);
  for (const XtKey &k : kXtOthers)
    if (k.sdl == sdl) return k.xt;
  return 0;
}

// The game hook sees every press, mapped or not, before the mapping. fire_held follows left Ctrl
// and D for autofire. The extra key for D or C goes down before the key and comes up after it, so
// the game sees it held around the key.
void key_event(int sdl, int down) {
  if (down && g_game_key_hook) g_game_key_hook(sdl);
  if (sdl == kSdlLeftCtrl || sdl == kSdlD) g_pump.fire_held = down ? 1 : 0;
  uint8_t xt = sdl_to_xt(sdl);
  if (!xt) return;
  uint8_t extra = sdl == kSdlD ? kXtCtrl : sdl == kSdlC ? kXtAlt : 0;
  if (down) {
    if (extra) scan_push(extra);
    scan_push(xt);
  } else {
    scan_push(xt | kXtBreak);
    if (extra) scan_push(extra | kXtBreak);
  }
}

// Orders by time only; the stable sort keeps the parse order for ties.
int ev_cmp(const ScriptedEvent *a, const ScriptedEvent *b) {
  return a->time_us < b->time_us ? -1 : a->time_us > b->time_us ? 1 : 0;
}

// Each known key becomes a press at T and a release 120 ms later, so "1:ENTER,2:X" gives four
// events. Unknown names are reported and skipped.
void script_parse_keys(const char *text, std::vector<ScriptedEvent> *out) {
  script_tokens(text, [out](uint64_t t, const char *name) {
    int sdl = key_name_to_sdl(name);
    if (sdl < 0) {
      std::fprintf(stderr, "unknown key '%s'\n", name);
      return;
    }
    out->push_back(make_event(t, kScriptKeyDown, static_cast<uint32_t>(sdl)));
    out->push_back(make_event(t + kKeyHoldUs, kScriptKeyUp, static_cast<uint32_t>(sdl)));
  });
}

void script_parse_shots(const char *text, std::vector<ScriptedEvent> *out) {
  script_tokens(text, [out](uint64_t t, const char *file) {
    ScriptedEvent e = make_event(t, kScriptShot, 0);
    // snprintf cuts a name that is too long; platform_check_settings refuses such names before
    // this runs.
    std::snprintf(e.file, sizeof e.file, "%s", file);
    out->push_back(e);
  });
}

// PCM header for 16-bit stereo: the byte rate is rate * 4 and the block align is 4, so 44100 Hz
// gives 176400 bytes a second. The RIFF size is 36 plus the data bytes, which is the file less its
// first eight bytes.
void wav_header(uint8_t h[44], uint32_t rate, uint32_t data_bytes) {
  std::memcpy(h, "RIFF", 4);
  put_le(h + 4, 36 + data_bytes, 4);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put_le(h + 16, 16, 4);
  put_le(h + 20, 1, 2);
  put_le(h + 22, 2, 2);
  put_le(h + 24, rate, 4);
  put_le(h + 28, rate * 4, 4);
  put_le(h + 32, 4, 2);
  put_le(h + 34, 16, 2);
  std::memcpy(h + 36, "data", 4);
  put_le(h + 40, data_bytes, 4);
}

void wav_abandon() {
  // errno is kept around fclose so the report names the failing write's reason.
  int saved = errno;
  std::fclose(g_pump.wav_file);
  g_pump.wav_file = nullptr;
  errno = saved;
  platform_report_unwritable(g_platform_settings.wav, kWavWhat);
}

void platform_report_unwritable(const char *path, const char *what) {
  std::fprintf(stderr, "%s: cannot write %s (%s); the run goes on without it\n", path, what,
               std::strerror(errno));
}

void platform_finish_outputs() { wav_finish(); }

void platform_request_stop(int sig) { g_stop_signal = sig; }

int platform_stop_signal() { return g_stop_signal; }

int platform_check_settings(const PlatformSettings *s) {
  int bad = 0;
  // Lengths are checked first, and the names are walked only when both scripts fit, because
  // script_tokens would cut a longer one.
  const std::pair<const char *, const char *> scripts[] = {{"--keys", s->keys}, {"--shots", s->shots}};
  for (const auto &[option, text] : scripts)
    if (text && std::strlen(text) > kScriptTextMax) {
      std::fprintf(stderr, "%s: the script is longer than %zu characters\n", option, kScriptTextMax);
      bad = 1;
    }
  if (!bad)
    script_tokens(s->shots, [&bad](uint64_t, const char *file) {
      // The file field keeps a terminator, so a name of sizeof - 1 characters still fits.
      if (std::strlen(file) < sizeof(ScriptedEvent::file)) return;
      std::fprintf(stderr, "--shots: the file name %s is longer than %zu characters\n", file,
                   sizeof(ScriptedEvent::file) - 1);
      bad = 1;
    });
  // The folder name plus kRecordFrameChars must leave room for the terminator within
  // kRecordPathMax.
  if (s->record_frames && std::strlen(s->record_frames) + kRecordFrameChars >= kRecordPathMax) {
    std::fprintf(stderr, "--record-frames: the folder name is longer than %zu characters\n",
                 kRecordPathMax - 1 - kRecordFrameChars);
    bad = 1;
  }
  return bad ? -1 : 0;
}

int platform_video_start(uint32_t sdl_flags) {
  // SDL tries only the drivers SDL_VIDEODRIVER names: what comes up was asked for.
  const bool driver_chosen = env_set("SDL_VIDEODRIVER");
  const std::string display_drivers = named_display_drivers();
  int result = kVideoNoDisplay;
  // Only a first SDL_Init failure returns -1; later ones retry. When SDL comes up on a blind
  // driver, it is shut again. With no display named, the loop then ends at once; otherwise it
  // tries again, up to kVideoTries times.
  for (int tries = 1; tries <= kVideoTries; ++tries) {
    if (tries > 1) {
      SDL_Delay(kVideoRetryMs);
      // Each other driver SDL would go on to can print its own complaint
      // every time; the named display needs only its own.
      SDL_SetHint(SDL_HINT_VIDEODRIVER, display_drivers.c_str());
    }
    if (SDL_Init(sdl_flags) != 0) {
      if (tries == 1) return -1;
      continue;
    }
    if (driver_chosen || !video_driver_blind(SDL_GetCurrentVideoDriver())) {
      result = 0;
      break;
    }
    SDL_QuitSubSystem(sdl_flags);
    if (display_drivers.empty()) break;
  }
  // The retry hint is dropped so that it does not outlive this call.
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (result == kVideoNoDisplay) std::fputs("no display found; --headless runs without one\n", stderr);
  return result;
}

// An existing folder counts as success; success is judged by whether a directory is there
// afterwards, and the error_code keeps the calls from throwing.
int make_folders(const char *dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return std::filesystem::is_directory(dir, ec) ? 0 : -1;
}

int ppm_write(const char *path, const uint32_t *argb, int w, int h) {
  // A regular or absent path is written to "path.tmp" and handed, still open, to
  // host_file_replace. Anything else is written and closed in place, returning the first error.
  bool beside = is_regular_or_absent(path);
  std::string target = beside ? std::string(path) + kPpmTempSuffix : std::string(path);
  FILE *f = std::fopen(target.c_str(), "wb");
  if (!f) return -1;
  ppm_put(f, argb, w, h);
  if (beside) return host_file_replace(f, target.c_str(), path, false);
  if (int err = close_checked(f, std::ferror(f) != 0)) {
    errno = err;
    return -1;
  }
  return 0;
}

int write_ppm(const char *path) {
  int w, h;
  render_screen(&w, &h);
  return ppm_write(path, g_px, w, h);
}

int platform_init(const PlatformSettings *s) {
  // The struct is copied, but its strings still point at the caller's text.
  g_platform_settings = *s;
  PlatformSettings &ps = g_platform_settings;
  // A scale below 1 becomes 3, and one above 16 becomes 16.
  if (ps.scale < 1) ps.scale = kDefaultScale;
  ps.scale = std::min(ps.scale, kMaxScale);
  reset_pump();
  g_pump.perf_freq = SDL_GetPerformanceFrequency();
  g_pump.perf_origin = SDL_GetPerformanceCounter();
  // A time of 0 or less means no limit.
  g_pump.limit_us = ps.seconds > 0 ? seconds_to_us(ps.seconds) : kNoLimitUs;
  load_scripts(&ps);
  if (ps.record_frames) make_folders(ps.record_frames);
  g_pump.idle_log = std::getenv("KEZ_IDLE_LOG") != nullptr;
  g_pump.rate_log = std::getenv("KEZ_RATE_LOG") != nullptr;
  // A headless run opens no window and starts no SDL video.
  if (ps.headless) {
    wav_open(ps.wav);
    return 0;
  }
  return open_window();
}

void platform_set_exit(void (*fn)(int)) { g_pump.exit_callback = fn; }

void platform_set_game_hooks(void (*on_key_press)(int), void (*on_poll)()) {
  g_game_key_hook = on_key_press;
  g_game_poll_hook = on_poll;
}

void platform_present() {
  // Does nothing in a headless run, which has no renderer.
  if (!g_renderer) return;
  ++g_pump.counts.frames;
  uint64_t t0 = SDL_GetPerformanceCounter();
  int w, h;
  render_screen(&w, &h);
  if (!g_texture || texture_height != h) {
    if (g_texture) SDL_DestroyTexture(g_texture);
    g_texture = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    texture_height = h;
  }
  SDL_UpdateTexture(g_texture, nullptr, g_px, w * 4);
  SDL_RenderClear(g_renderer);
  SDL_RenderCopy(g_renderer, g_texture, nullptr, nullptr);
  SDL_RenderPresent(g_renderer);
  // Only the time spent presenting is added, for the verbose line in platform_stats.
  g_pump.present_ms_total += clock_ticks_to_us(SDL_GetPerformanceCounter() - t0, g_pump.perf_freq) / 1000.0;
}

PlatformStats platform_stats() {
  if (g_platform_settings.verbose && !g_platform_settings.headless)
    std::fprintf(stderr, "host time: present %.0f ms, idle sleep %.0f ms\n", g_pump.present_ms_total,
                 g_pump.idle_sleep_ms_total);
  return g_pump.counts;
}

void platform_shutdown() {
  // The WAV dump is finished before the SDL objects go. The pointers are cleared so that a second
  // shutdown, or a later init, starts fresh.
  wav_finish();
  if (g_texture) SDL_DestroyTexture(g_texture);
  if (g_renderer) SDL_DestroyRenderer(g_renderer);
  if (g_window) SDL_DestroyWindow(g_window);
  g_texture = nullptr;
  g_renderer = nullptr;
  g_window = nullptr;
  texture_height = 0;
}

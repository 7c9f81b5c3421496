#include "app/startup.h"

#include <SDL.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/program.h"
#include "game/cheats.h"
#include "host/audio.h"
#include "host/enhanced_music.h"
#include "launcher/launcher.h"
#include "runtime/dos.h"
#include "runtime/host_file.h"
#include "runtime/loader.h"
#include "runtime/machine.h"
#include "runtime/registry.h"

namespace {

constexpr const char *kDefaultGame = "kez-torvin";
constexpr const char *kDefaultExe = "work/KEZ_EN_FINAL.EXE";
constexpr const char *kDefaultTail = " a v";
constexpr const char *kBundleMark = ".app/Contents/MacOS";
constexpr int kStatusUsage = 2;
constexpr int kStatusFailed = 1;
constexpr int kRecorderFailed = 255;
constexpr int kDefaultScale = 3;
constexpr long kMaxScale = 16;
constexpr double kMaxRecordFps = 1000;
constexpr int kMixRate = 44100;
constexpr size_t kPathBuf = 512;
constexpr size_t kCwdBuf = 1024;

char g_exe_path[kPathBuf];

void usage(const char *prog) {
  std::fprintf(stderr,
               "usage: %s [--game DIR] [--exe FILE] [--args \" a v\"] [--scale N] [--verbose]\n"
               "       [--headless] [--seconds S] [--keys \"T:KEY,...\"] [--shots \"T:f.ppm,...\"]\n"
               "       [--record-frames DIR] [--record-fps FPS] [--record-launcher DIR] [--wav f.wav]\n"
               "       [--no-launcher]\n",
               prog);
}

// atoi without its undefined behaviour on huge numbers; the scale ends in
// 0..16, where anything below 1 still means the default.
int parse_scale(const char *text) {
  long v = std::strtol(text, nullptr, 10);
  return static_cast<int>(std::clamp(v, 0L, kMaxScale));
}

// A whole decimal number: a time limit that is not one is a typing
// error, not "no limit".
bool is_seconds(const char *text) {
  char *end = nullptr;
  double v = std::strtod(text, &end);
  return end != text && *end == '\0' && !std::isnan(v);
}

double parse_fps(const char *text) {
  double v = std::atof(text);
  return v > 0 ? std::min(v, kMaxRecordFps) : 0;
}

// Options that take a value: where it goes.
bool take_value_option(const char *opt, const char *v, HostOptions *o) {
  PlatformSettings &ps = o->ps;
  if (!std::strcmp(opt, "--game")) o->game = v;
  else if (!std::strcmp(opt, "--exe")) o->exe = v;
  else if (!std::strcmp(opt, "--args")) o->args = v;
  else if (!std::strcmp(opt, "--scale")) { ps.scale = parse_scale(v); o->scale_given = 1; }
  else if (!std::strcmp(opt, "--record-launcher")) o->record_launcher = v;
  else if (!std::strcmp(opt, "--seconds")) ps.seconds = std::atof(v);
  else if (!std::strcmp(opt, "--keys")) ps.keys = v;
  else if (!std::strcmp(opt, "--shots")) ps.shots = v;
  else if (!std::strcmp(opt, "--record-frames")) ps.record_frames = v;
  else if (!std::strcmp(opt, "--record-fps")) ps.record_fps = parse_fps(v);
  else if (!std::strcmp(opt, "--wav")) ps.wav = v;
  else if (!std::strcmp(opt, "--trace-calls")) o->trace_calls = v;
  else return false;
  return true;
}

bool needs_value(const char *opt) {
  static const char *const kWithValue[] = {"--game", "--exe", "--args", "--scale", "--record-launcher", "--seconds",
                                           "--keys", "--shots", "--record-frames", "--record-fps", "--wav",
                                           "--trace-calls"};
  for (const char *name : kWithValue)
    if (!std::strcmp(opt, name)) return true;
  return false;
}

bool take_flag_option(const char *opt, HostOptions *o) {
  if (!std::strcmp(opt, "--no-launcher")) o->no_launcher = 1;
  else if (!std::strcmp(opt, "--headless")) o->ps.headless = 1;
  else if (!std::strcmp(opt, "--verbose")) o->ps.verbose = 1;
  else return false;
  return true;
}

// A folder or a FIFO under one of the usual names is passed over.
bool opens(const char *path) {
  FILE *f = host_fopen_regular(path, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

void settle_working_folder() {
  char self[PATH_MAX];
  char cwd[kCwdBuf];
  if (!realpath("/proc/self/exe", self) || !getcwd(cwd, sizeof cwd)) return;
  std::string dir = host_bundle_dir(self, cwd);
  // A failed move leaves the folder as it was, silently.
  [[maybe_unused]] int rc = dir.empty() ? 0 : chdir(dir.c_str());
}

void copy_text(char *dst, const char *src) { std::snprintf(dst, kLauncherPathSize, "%s", src); }

struct RunChoice {
  const char *game;
  const char *exe;
  const char *tail;
  bool exe_named;  // by the user, not the default whose probing stays silent
};

// The launcher path: 1 when the user started the game, else what the
// launcher gave.
int run_launcher(const HostOptions &o, LauncherSettings *ls, PlatformSettings *ps, RunChoice *run) {
  if (o.game) copy_text(ls->game_dir, o.game);
  if (o.exe) copy_text(ls->exe_path, o.exe);
  if (o.scale_given && o.ps.scale >= 1) ls->scale = o.ps.scale;
  if (int r = launcher_run(ls); r != 1) return r;
  ps->scale = ls->scale;
  ps->fullscreen = ls->fullscreen;
  ps->aspect_4_3 = ls->aspect_4_3;
  ps->autofire = ls->autofire;
  cheat_set_infinite_shield(ls->infinite_shields);
  run->game = ls->game_dir;
  run->exe = ls->exe_path;
  run->exe_named = std::strcmp(ls->exe_path, kDefaultExe) != 0;
  return 1;
}

// The settings' music type that plays the arranged tracks.
constexpr int kMusicArranged = 1;

// Arranged music from the game folder's track folder, then the volumes.
void set_music(const LauncherSettings &ls, const char *game, int verbose) {
  enhanced_music_set_verbose(verbose);
  char dir[kTrackPathSize];
  int n = std::snprintf(dir, sizeof dir, "%s/enhanced_music", game ? game : "");
  // A folder name cut short would point somewhere else: keep the default.
  enhanced_music_init(n > 0 && n < kTrackPathSize ? dir : nullptr);
  enhanced_music_set_enabled(ls.music_type == kMusicArranged);
  audio_set_master_volume(ls.volume_master);
  audio_set_music_volume(ls.volume_music);
  audio_set_sfx_volume(ls.volume_sfx);
  audio_set_voice_volume(ls.volume_voice);
}

// The host's part of start-up, between the registrations and the run.
int start_host(const PlatformSettings &ps) {
  uint64_t t0 = SDL_GetTicks64();
  if (platform_init(&ps) != 0) return -1;
  uint64_t t1 = SDL_GetTicks64();
  if (audio_init(kMixRate, !ps.headless) != 0 && !ps.headless)
    std::fputs("audio: no output device, continuing silently\n", stderr);
  uint64_t t2 = SDL_GetTicks64();
  platform_install();
  if (ps.verbose && !ps.headless)
    std::fprintf(stderr, "host init: video %llu ms, audio %llu ms\n", (unsigned long long)(t1 - t0),
                 (unsigned long long)(t2 - t1));
  platform_set_exit(on_exit_request);
  dos_exit_hook = on_exit_request;
  return 0;
}

void print_stats(int verbose) {
  PlatformStats p = platform_stats();
  AudioStats a = audio_stats();
  if (!verbose) return;
  std::fprintf(stderr,
               "exit %d after %.2f s: %llu timer IRQs, %llu keyboard IRQs, %llu frames, %llu idle waits, %llu polls\n",
               g_exit_code, platform_now_us() / 1e6, (unsigned long long)p.irq0, (unsigned long long)p.irq1,
               (unsigned long long)p.frames, (unsigned long long)p.idle, (unsigned long long)p.polls);
  std::fprintf(stderr, "audio stats: %u opl writes, %u voice clips, %u voice frames\n", a.opl_writes, a.voice_clips,
               a.voice_frames);
}

// An executable the user named and the run cannot use: say so, and what
// runs instead.
void report_named_exe(const char *named, const char *exe) {
  const char *why = mz_unusable(named);
  if (!why) return;
  std::fprintf(stderr, "%s: not used (%s), running %s\n", named, why,
               mz_unusable(exe) ? "the built-in image" : exe);
}

// The game's own message for a missing data file does not say where it
// looked.
void report_missing_game_folder(const char *game) {
  struct stat st;
  if (stat(game, &st) != 0 || !S_ISDIR(st.st_mode)) std::fprintf(stderr, "%s: no such game folder\n", game);
}

void open_trace(const char *path) {
  if (!path) return;
  g_trace_file = std::fopen(path, "w");
  if (g_trace_file)
    rt_call_log = log_call;
  else
    platform_report_unwritable(path, "the call trace");
}

void close_trace(const char *path) {
  if (!g_trace_file) return;
  bool ok = !std::ferror(g_trace_file);
  ok = std::fclose(g_trace_file) == 0 && ok;
  g_trace_file = nullptr;
  if (!ok) platform_report_unwritable(path, "the call trace");
}

// Digits of `v` at `out`, at least `width` of them; returns the end.
char *put_decimal(char *out, uint64_t v, int width) {
  char digits[20];
  int n = 0;
  do {
    digits[n++] = char('0' + v % 10);
    v /= 10;
  } while (v || n < width);
  while (n) *out++ = digits[--n];
  return out;
}

char *put_text(char *out, const char *text) {
  while (*text) *out++ = *text++;
  return out;
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The stop signals and the bound's alarm, which must not interrupt each
// other's handlers nor the end of a stopped run.
sigset_t stop_mask() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kStopSignals) sigaddset(&set, sig);
  sigaddset(&set, SIGALRM);
  return set;
}

// Says how far the run's clock came, then ends the process as `sig` would
// have ended it. Only async-signal-safe work: the handlers call it too.
void end_by_signal(int sig) {
  char line[kStopLineSize];
  size_t n = host_stop_line(line, sig, platform_now_us());
  [[maybe_unused]] ssize_t w = write(STDERR_FILENO, line, n);
  signal(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
}

// A stop (a hang guard, Ctrl-C) is only marked here: the pump ends the run
// at its next poll, and the normal shut-down finishes the WAV dump and the
// trace. A second stop, or a run that does not come to a poll within the
// bound, ends at once, with its files as they are.
void on_stop_signal(int sig) {
  if (int first = platform_stop_signal()) end_by_signal(first);
  platform_request_stop(sig);
  alarm(kStopBoundS);
}

void on_stop_bound(int) { end_by_signal(platform_stop_signal()); }

// After the shut-down: a stopped run now has its files finished.
void end_if_stopped() {
  int sig = platform_stop_signal();
  if (!sig) return;
  sigset_t mask = stop_mask();
  pthread_sigmask(SIG_BLOCK, &mask, nullptr);
  end_by_signal(sig);
}

int run_game(const HostOptions &o, const PlatformSettings &ps, const LauncherSettings &ls, const RunChoice &run) {
  set_music(ls, run.game, ps.verbose);
  report_missing_game_folder(run.game);
  const char *exe = host_choose_exe(run.exe, run.game);
  if (run.exe_named) report_named_exe(run.exe, exe);
  open_trace(o.trace_calls);
  program_install();
  if (machine_start(exe, run.game, run.tail, ps.verbose != 0) != 0) return kStatusFailed;
  if (start_host(ps) != 0) return kStatusFailed;
  // A window run's SDL turns these signals into a window close.
  if (ps.headless) host_catch_stop_signals();
  int status = machine_run(run.tail);
  print_stats(ps.verbose);
  platform_shutdown();
  audio_shutdown();
  enhanced_music_shutdown();
  close_trace(o.trace_calls);
  end_if_stopped();
  return status;
}

}  // namespace

void host_catch_stop_signals() {
  struct sigaction sa{};
  sa.sa_mask = stop_mask();
  sa.sa_flags = SA_RESTART;  // the run goes on to its next poll; a write to a pipe must not fail meanwhile
  sa.sa_handler = on_stop_signal;
  for (int sig : kStopSignals) {
    struct sigaction was{};
    // A run under nohup is meant to outlive its terminal.
    if (sig == SIGHUP && sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
  sa.sa_handler = on_stop_bound;
  sigaction(SIGALRM, &sa, nullptr);
}

size_t host_stop_line(char *line, int sig, uint64_t clock_us) {
  char *p = put_text(line, "stopped by signal ");
  p = put_decimal(p, uint64_t(sig), 1);
  p = put_text(p, " at ");
  p = put_decimal(p, clock_us / 1000000, 1);
  p = put_text(p, ".");
  p = put_decimal(p, clock_us % 1000000, 6);
  p = put_text(p, " s of the run's clock\n");
  return size_t(p - line);
}

int host_parse_options(int argc, char **argv, HostOptions *o) {
  *o = HostOptions{};
  o->ps.scale = kDefaultScale;
  o->ps.aspect_4_3 = 1;
  for (int i = 1; i < argc; ++i) {
    const char *opt = argv[i];
    if (take_flag_option(opt, o)) continue;
    if (!needs_value(opt)) {
      usage(argv[0]);
      return kStatusUsage;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s needs a value\n", opt);
      return kStatusUsage;
    }
    const char *value = argv[++i];
    if (!std::strcmp(opt, "--seconds") && !is_seconds(value)) {
      std::fprintf(stderr, "--seconds needs a number, not '%s'\n", value);
      return kStatusUsage;
    }
    // The settings hold these paths, and a cut path names another place.
    if ((!std::strcmp(opt, "--game") || !std::strcmp(opt, "--exe")) && std::strlen(value) >= kLauncherPathSize) {
      std::fprintf(stderr, "%s: the path is longer than %d characters\n", opt, kLauncherPathSize - 1);
      return kStatusUsage;
    }
    take_value_option(opt, value, o);
  }
  return platform_check_settings(&o->ps) == 0 ? 0 : kStatusUsage;
}

const char *host_tail_from_settings(int music_type, int sfx_mode) {
  if (music_type == 2) return " m v";
  if (music_type == 3) return " s v";
  if (sfx_mode == 1) return " i v";
  return kDefaultTail;
}

HostPath host_choose_path(const HostOptions &o) {
  if (o.ps.headless || o.ps.keys || o.ps.shots) return kHostScripted;
  if (o.no_launcher || o.ps.record_frames) return kHostNoLauncher;
  return kHostLauncher;
}

const char *host_run_tail(const HostOptions &o, HostPath path, int music_type, int sfx_mode) {
  if (path == kHostScripted) return o.args ? o.args : kDefaultTail;
  return host_tail_from_settings(music_type, sfx_mode);
}

const char *host_choose_exe(const char *chosen, const char *game_dir) {
  if (opens(chosen)) return chosen;
  for (const char *name : {"KEZ_EN_FINAL.EXE", "KEZ_EN.EXE"}) {
    // A cut name could be some other file.
    int n = std::snprintf(g_exe_path, sizeof g_exe_path, "%s/%s", game_dir, name);
    if (n > 0 && size_t(n) < sizeof g_exe_path && opens(g_exe_path)) return g_exe_path;
  }
  if (opens(kDefaultExe)) return kDefaultExe;
  return chosen;
}

std::string host_bundle_dir(const std::string &resolved_exe, const std::string &cwd) {
  size_t at = resolved_exe.find(kBundleMark);
  if (at == std::string::npos) return "";
  bool system_chosen = cwd == "/" || cwd.rfind("/private/var", 0) == 0 || cwd.rfind("/var", 0) == 0;
  if (!system_chosen) return "";
  std::string bundle = resolved_exe.substr(0, at);
  size_t slash = bundle.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : bundle.substr(0, slash);
}

int host_main(int argc, char **argv) {
  settle_working_folder();
  HostOptions o;
  if (int status = host_parse_options(argc, argv, &o)) return status;
  if (o.record_launcher) {
    int r = launcher_record_demo(o.record_launcher, o.game ? o.game : kDefaultGame);
    return r < 0 ? kRecorderFailed : r;
  }
  LauncherSettings ls;
  launcher_config_load(&ls);
  PlatformSettings ps = o.ps;
  HostPath path = host_choose_path(o);
  RunChoice run{o.game ? o.game : kDefaultGame, o.exe ? o.exe : kDefaultExe, nullptr, o.exe != nullptr};
  if (path == kHostLauncher) {
    int r = run_launcher(o, &ls, &ps, &run);
    if (r == kVideoNoDisplay) return kStatusFailed;
    if (r != 1) return 0;
  }
  run.tail = host_run_tail(o, path, ls.music_type, ls.sfx_mode);
  return run_game(o, ps, ls, run);
}

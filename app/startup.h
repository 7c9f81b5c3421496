// The program's start-up: the command line, the paths that run the game,
// and exit.
#pragma once
#include <string>

#include "host/platform.h"

struct HostOptions {
  const char *game;
  const char *exe;
  const char *args;
  const char *record_launcher;
  const char *trace_calls;
  int no_launcher;
  int scale_given;
  PlatformSettings ps;
};

// Reads the options over the defaults; 0, or 2 after the usage text or a
// "needs a value" line on standard error.
int host_parse_options(int argc, char **argv, HostOptions *o);
// The three ways a run goes: scripted or headless (no launcher, the --args
// tail), without launcher (the settings' tail), through the launcher.
enum HostPath { kHostScripted, kHostNoLauncher, kHostLauncher };
HostPath host_choose_path(const HostOptions &o);
// The DOS command tail that the launcher's music and sound choices give.
const char *host_tail_from_settings(int music_type, int sfx_mode);
// The tail a run uses: --args only on the scripted path.
const char *host_run_tail(const HostOptions &o, HostPath path, int music_type, int sfx_mode);
// The executable to load: the chosen one when it opens, else the first of
// the game folder's and the working folder's usual names that opens, else
// the chosen one (the loader then uses its built-in image).
const char *host_choose_exe(const char *chosen, const char *game_dir);
// The folder to move into when the program runs from inside an application
// bundle and the current folder is one the system chose; empty to stay.
std::string host_bundle_dir(const std::string &resolved_exe, const std::string &cwd);

// The stop signals of a headless run (INT, TERM, HUP): the first asks the
// run to end at its next poll, so that its files are finished, and the run
// then ends with the stop line and the signal. A second stop, or no poll
// within kStopBoundS seconds of real time (a routine that loops without
// taking the poll budget), ends it at once from the handler. The bound is
// far beyond what a sanitizer build on a loaded machine needs to reach a
// poll (every 1024 back-edges) and close its files.
constexpr unsigned kStopBoundS = 5;
void host_catch_stop_signals();

// The line a headless run leaves on standard error when a signal stops it,
// into `line` (kStopLineSize bytes), without a NUL; returns its length.
// Only async-signal-safe work: it runs in the signal handler.
constexpr size_t kStopLineSize = 96;
size_t host_stop_line(char *line, int sig, uint64_t clock_us);

int host_main(int argc, char **argv);

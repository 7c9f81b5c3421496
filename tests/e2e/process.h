// Runs of the kez-torvin binary for the process tests: each in the running
// test's own scratch folder, bounded by timeout, with the audio driver
// always set; and what the runs leave behind, their call traces and
// screenshots.
#pragma once
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/scratch.h"

struct ProcResult {
  int status;
  std::string err;
  std::string out;
};

// Every run of the program has one hang guard: far above what a sanitizer
// build on a loaded machine needs, and short of the test's CTest TIMEOUT by
// room for the test's other runs, so that the test itself reports a hang.
constexpr int kGuardRoomS = 300;
constexpr int kHangGuardS = KEZ_TEST_TIMEOUT_S - kGuardRoomS;
static_assert(kHangGuardS >= 600, "the CTest TIMEOUT leaves the hang guard too little");
// What timeout(1) gives when the guard ended the run, by TERM or, when that
// went unheeded, by KILL.
constexpr int kGuardTermStatus = 124, kGuardKillStatus = 137;
constexpr int kGuardKillAfterS = 30;

inline std::string quote(const std::string &s) {
  std::string q = "'";
  for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return q + "'";
}

inline std::string read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Where a test's runs work and leave their files: the test's scratch
// folder, empty when the test starts.
inline std::string work_dir() { return scratch_dir(); }

inline std::string joined(const std::vector<std::string> &args) {
  std::string all;
  for (const std::string &a : args) all += " " + quote(a);
  return all;
}

// The shell command that runs the program in `dir` with `args`: `env` set
// and the variables `unset` names taken out first, the audio driver always
// set, standard error and output into files there.
inline std::string program_command(const std::vector<std::string> &args, const std::string &env,
                                   const std::vector<std::string> &unset, const std::string &dir,
                                   const std::string &wrapper) {
  std::string cmd = "cd " + quote(dir) + " && exec env";
  for (const std::string &name : unset) cmd += " -u " + quote(name);
  cmd += " SDL_AUDIODRIVER=dummy " + env + " " + wrapper + quote(std::string(KEZ_BINARY_DIR) + "/kez-torvin") +
         joined(args);
  return cmd + " 2>" + quote(dir + "/stderr.txt") + " >" + quote(dir + "/stdout.txt");
}

inline bool has_program(const char *name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

inline ProcResult outputs_of(int raw_status, const std::string &dir) {
  return ProcResult{WIFEXITED(raw_status) ? WEXITSTATUS(raw_status) : -1, read_file(dir + "/stderr.txt"),
                    read_file(dir + "/stdout.txt")};
}

// A run to its end. A run that the guard ends fails the test with its
// stderr; a headless run's last line then says how far its virtual clock
// came.
inline ProcResult run(const std::vector<std::string> &args, const std::string &env = "SDL_VIDEODRIVER=offscreen",
                      const std::vector<std::string> &unset = {}) {
  const std::string dir = work_dir();
  const std::string guard =
      "timeout -k " + std::to_string(kGuardKillAfterS) + " " + std::to_string(kHangGuardS) + " ";
  const auto start = std::chrono::steady_clock::now();
  int raw = std::system(program_command(args, env, unset, dir, guard).c_str());
  const auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  ProcResult r = outputs_of(raw, dir);
  if (r.status == kGuardTermStatus || r.status == kGuardKillStatus)
    ADD_FAILURE() << "the hang guard ended the run after " << took.count() << " s of real time (bound "
                  << kHangGuardS << " s):" << joined(args) << "\nits stderr:\n"
                  << r.err;
  return r;
}

// A run in the background, for a test that watches what it does and ends
// it; its output files lie in `dir`. A run still going when its test left
// before finish() (a fatal failure, a skip) is killed then, so that nothing
// writes into the test's folder once the test is over.
struct Started {
  pid_t pid = -1;
  std::string dir;
  bool done = false;
  int raw_status = -1;

  Started() = default;
  Started(Started &&o) noexcept : pid(o.pid), dir(std::move(o.dir)), done(o.done), raw_status(o.raw_status) {
    o.pid = -1;
  }
  Started(const Started &) = delete;
  Started &operator=(const Started &) = delete;
  ~Started() {
    if (pid <= 0 || done) return;
    kill(pid, SIGKILL);
    waitpid(pid, &raw_status, 0);
  }
};

inline Started start(const std::vector<std::string> &args, const std::string &env,
                     const std::vector<std::string> &unset = {}) {
  Started s;
  s.dir = work_dir();
  const std::string cmd = program_command(args, env, unset, s.dir, "");
  s.pid = fork();
  if (s.pid == 0) {
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  return s;
}

inline bool ended(Started *s) {
  if (!s->done && waitpid(s->pid, &s->raw_status, WNOHANG) == s->pid) s->done = true;
  return s->done;
}

// Waits until `done` holds or the hang guard's time is up.
template <class Done>
void wait_within_guard(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kHangGuardS);
  while (!done() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Waits until `path` exists, the run ends or the hang guard's time is up;
// true when the file came.
inline bool wait_for_file(Started *s, const std::string &path) {
  struct stat st;
  auto came = [&path, &st] { return stat(path.c_str(), &st) == 0; };
  wait_within_guard([&] { return came() || ended(s); });
  return came();
}

// Sends `sig` unless the run has ended, then waits for its end; a run
// that outlasts the hang guard after the signal fails the test and is killed.
inline ProcResult finish(Started *s, int sig) {
  if (!s->done) {
    kill(s->pid, sig);
    wait_within_guard([s] { return ended(s); });
    if (!s->done) {
      ADD_FAILURE() << "the run went on for " << kHangGuardS << " s after signal " << sig;
      kill(s->pid, SIGKILL);
      waitpid(s->pid, &s->raw_status, 0);
      s->done = true;
    }
  }
  return outputs_of(s->raw_status, s->dir);
}

// A headless run on the game folder `game` for `seconds`, the game given
// the command tail `tail`, with `more` options after.
inline ProcResult game_run(const std::string &game, const std::string &tail, double seconds,
                           const std::vector<std::string> &more) {
  std::vector<std::string> args = {"--headless", "--seconds", std::to_string(seconds), "--game", game, "--args", tail};
  args.insert(args.end(), more.begin(), more.end());
  return run(args);
}

inline std::string secs(double t) { return std::to_string(t); }

// A screenshot: 320x200, RGB after a fixed-size PPM header.
constexpr int kW = 320, kH = 200;
constexpr size_t kPpmHeader = 15;  // "P6\n320 200\n255\n"
constexpr size_t kShotBytes = kPpmHeader + size_t(kW) * kH * 3;

// One line of a --trace-calls file: when, and the image address called.
struct Call {
  double t;
  std::string at;
};

inline std::vector<Call> read_trace(const std::string &path) {
  std::vector<Call> calls;
  std::istringstream in(read_file(path));
  std::string line;
  while (std::getline(in, line)) {
    double t;
    char at[10];
    if (std::sscanf(line.c_str(), "%lf %9s", &t, at) == 2) calls.push_back({t, at});
  }
  return calls;
}

// Only the calls of the routines in `wanted`, read line by line: a whole
// game's trace runs to hundreds of megabytes.
inline std::vector<Call> read_trace_of(const std::string &path, const std::vector<std::string> &wanted) {
  std::vector<Call> calls;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    double t;
    char at[10];
    if (std::sscanf(line.c_str(), "%lf %9s", &t, at) != 2) continue;
    for (const std::string &w : wanted)
      if (w == at) calls.push_back({t, at});
  }
  return calls;
}

// The first call of `at` from index `from` on; calls.size() when none.
inline size_t find_call(const std::vector<Call> &calls, const std::string &at, size_t from = 0) {
  while (from < calls.size() && calls[from].at != at) ++from;
  return from;
}

inline std::string demo_data() { return std::string(KEZ_BINARY_DIR) + "/demo-data"; }

// A copy of the demo data set that a run may change, less the named files;
// made afresh over an earlier copy of the same name in the test.
inline std::string demo_copy(const std::string &name, const std::vector<std::string> &without = {}) {
  std::string dir = work_dir() + "/" + name;
  std::string cmd = "rm -rf " + quote(dir) + " && cp -r " + quote(demo_data()) + " " + quote(dir);
  for (const std::string &f : without) cmd += " && rm -f " + quote(dir + "/" + f);
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return dir;
}

// The palette of the demo data as the screenshots show it (6-bit DAC values
// widened to 8 bits).
inline std::array<uint32_t, 256> demo_palette() {
  std::string kez = read_file(demo_data() + "/kez.dat");
  std::array<uint32_t, 256> rgb{};
  for (size_t i = 0; i < rgb.size() && 3 * i + 2 < kez.size(); ++i) {
    uint32_t v = 0;
    for (int k = 0; k < 3; ++k) {
      uint8_t c = static_cast<uint8_t>(kez[3 * i + k]);
      v = v << 8 | ((c << 2) | (c >> 4));
    }
    rgb[i] = v;
  }
  return rgb;
}

// A screenshot read whole, its pixels as 0xRRGGBB.
struct Shot {
  std::string bytes;
  uint32_t at(int x, int y) const {
    size_t i = kPpmHeader + 3 * (size_t(y) * kW + size_t(x));
    return uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
  }
  // Pixels of the palette colour inside [x0, x1) x [y0, y1).
  int count(uint32_t rgb, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += at(x, y) == rgb;
    return n;
  }
  // The colours of rows [y0, y1), pixels per colour.
  std::map<uint32_t, int> histogram(int y0, int y1) const {
    std::map<uint32_t, int> h;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < kW; ++x) ++h[at(x, y)];
    return h;
  }
};

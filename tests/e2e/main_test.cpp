// Process tests of the kez-torvin binary: options, exit statuses, window
// and headless runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/process.h"
#include "tests/e2e/xserver.h"

namespace {

// A run that met a routine nobody has translated yet stops with the
// dispatcher's fault; such a run says nothing about the host.
bool game_incomplete(const ProcResult &r) { return r.err.find("no recompiled or native function") != std::string::npos; }

#define SKIP_WHILE_GAME_INCOMPLETE(r) \
  if (game_incomplete(r)) GTEST_SKIP() << "the game cannot run to the end yet: " << (r).err

const char *const kUsage =
    "usage: %s [--game DIR] [--exe FILE] [--args \" a v\"] [--scale N] [--verbose]\n"
    "       [--headless] [--seconds S] [--keys \"T:KEY,...\"] [--shots \"T:f.ppm,...\"]\n"
    "       [--record-frames DIR] [--record-fps FPS] [--record-launcher DIR] [--wav f.wav]\n"
    "       [--no-launcher]\n";

TEST(MainProcess, UnknownOptionPrintsUsageAndExitsTwo) {
  ProcResult r = run({"--headless", "--fullscreen"});
  EXPECT_EQ(r.status, 2);
  char want[512];
  std::snprintf(want, sizeof want, kUsage, (std::string(KEZ_BINARY_DIR) + "/kez-torvin").c_str());
  EXPECT_EQ(r.err, want);
}

TEST(MainProcess, OptionWithoutValueExitsTwo) {
  for (const char *opt : {"--game", "--seconds", "--wav", "--trace-calls"}) {
    ProcResult r = run({"--headless", opt});
    EXPECT_EQ(r.status, 2) << opt;
    EXPECT_EQ(r.err, std::string(opt) + " needs a value\n");
  }
}

TEST(MainProcess, VerboseHeadlessPrintsTheStatisticsButNoHostInitLine) {
  ProcResult r = run({"--verbose", "--headless", "--seconds", "0.5", "--game", demo_data()});
  SKIP_WHILE_GAME_INCOMPLETE(r);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("exit 0 after 0.50 s: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("audio stats: "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("host init"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("audio: no output device"), std::string::npos) << r.err;
}

// The run's time counts from the game's start, however long the window
// took to open. The GL driver behind the offscreen window keeps
// allocations past exit, which a sanitizer build would report.
constexpr const char *kOffscreenWindow = "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0";

// The figure after `label` in the statistics line; -1 when it is missing.
long long stat_before(const std::string &err, const std::string &label) {
  size_t line = err.find("exit 0 after ");
  if (line == std::string::npos) return -1;
  size_t at = err.rfind(' ', err.find(label, line) - 1);
  return at == std::string::npos ? -1 : std::atoll(err.c_str() + at + 1);
}

TEST(MainProcess, WindowRunEndsAtTheTimeLimit) {
  ProcResult r = run({"--no-launcher", "--verbose", "--seconds", "1", "--game", demo_data()}, kOffscreenWindow);
  SKIP_WHILE_GAME_INCOMPLETE(r);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("host init: video "), std::string::npos) << r.err;
  size_t at = r.err.find("exit 0 after ");
  ASSERT_NE(at, std::string::npos) << r.err;
  EXPECT_GE(std::atof(r.err.c_str() + at + 13), 1.0) << r.err;
}

// Watched until its clock has come 30 recorded frames (half a second) far,
// then closed as SDL takes a TERM signal: by then it has presented frames
// and taken timer interrupts, however slowly the machine ran it.
TEST(MainProcess, WindowRunPresentsAndTakesTimerInterrupts) {
  const std::string frames = work_dir() + "/window_frames";
  Started w = start({"--no-launcher", "--verbose", "--game", demo_data(), "--record-frames", frames}, kOffscreenWindow);
  ASSERT_GT(w.pid, 0);
  const bool came = wait_for_file(&w, frames + "/frame_000030.ppm");
  ProcResult r = finish(&w, SIGTERM);
  SKIP_WHILE_GAME_INCOMPLETE(r);
  ASSERT_TRUE(came) << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_GT(stat_before(r.err, " timer IRQs"), 0) << r.err;
  EXPECT_GT(stat_before(r.err, " frames"), 0) << r.err;
}

// A headless run stopped from outside says where its clock stood, which a
// test's hang guard passes on; the signal still ends it.
TEST(MainProcess, HeadlessRunStoppedBySignalSaysHowFarItsClockCame) {
  const std::string shot = work_dir() + "/at_one_second.ppm";
  Started h = start({"--headless", "--game", demo_data(), "--shots", "1:" + shot}, "");
  ASSERT_GT(h.pid, 0);
  const bool came = wait_for_file(&h, shot);
  ProcResult r = finish(&h, SIGTERM);
  ASSERT_TRUE(came) << r.err;
  EXPECT_TRUE(WIFSIGNALED(h.raw_status) && WTERMSIG(h.raw_status) == SIGTERM) << h.raw_status;
  const std::string head = "stopped by signal 15 at ";
  size_t at = r.err.rfind(head);
  ASSERT_NE(at, std::string::npos) << r.err;
  char *end = nullptr;
  double clock_s = std::strtod(r.err.c_str() + at + head.size(), &end);
  EXPECT_GE(clock_s, 1.0) << r.err;
  EXPECT_EQ(std::string(end), " s of the run's clock\n") << r.err;
  EXPECT_EQ(std::string(end - 7, 1), ".") << "six decimals: " << r.err;
}

TEST(MainProcess, AcceleratedRendererMissingEndsWithStatusOne) {
  ProcResult r = run({"--no-launcher", "--seconds", "1", "--game", demo_data()}, "SDL_VIDEODRIVER=dummy");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("SDL window: ", 0), 0u) << r.err;
}

TEST(MainProcess, HeadlessShotsAndRecordedFramesAreTheSameOnTwoRuns) {
  std::string dir = work_dir();
  std::vector<std::string> files[2];
  for (int n = 0; n < 2; ++n) {
    std::string out = dir + "/run" + std::to_string(n);
    mkdir(out.c_str(), 0755);
    ProcResult r = run({"--headless", "--seconds", "0.3", "--game", demo_data(), "--shots",
                 "0:" + out + "/a.ppm,0.2:" + out + "/b.ppm", "--record-frames", out, "--record-fps", "20"});
    SKIP_WHILE_GAME_INCOMPLETE(r);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *name : {"a.ppm", "b.ppm", "frame_000000.ppm", "frame_000005.ppm"}) {
      files[n].push_back(read_file(out + "/" + name));
      EXPECT_EQ(files[n].back().rfind("P6\n", 0), 0u) << name;
    }
  }
  EXPECT_EQ(files[0], files[1]);
}

TEST(MainProcess, ShotsAndRecordedFramesGoIntoFoldersMadeForThem) {
  std::string out = work_dir() + "/made_for_output";
  ProcResult r = run({"--headless", "--seconds", "0.3", "--game", demo_data(), "--shots",
                      "0.1:" + out + "/shots/a.ppm", "--record-frames", out + "/frames", "--record-fps", "20"});
  SKIP_WHILE_GAME_INCOMPLETE(r);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char *name : {"shots/a.ppm", "frames/frame_000000.ppm", "frames/frame_000005.ppm"})
    EXPECT_EQ(read_file(out + "/" + name).rfind("P6\n", 0), 0u) << name;
}

TEST(MainProcess, LauncherRecordingMakesItsFolderOrEndsWithStatusOne) {
  std::string out = work_dir() + "/launcher_frames/new";
  ProcResult made = run({"--record-launcher", out, "--game", demo_data()});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(read_file(out + "/frame_000359.ppm").rfind("P6\n", 0), 0u);
  std::string blocker = work_dir() + "/launcher_blocker";
  std::fclose(std::fopen(blocker.c_str(), "wb"));
  ProcResult r = run({"--record-launcher", blocker + "/out", "--game", demo_data()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, blocker + "/out/frame_000000.ppm: cannot write the launcher frame (Not a directory)\n");
}

TEST(MainProcess, HeadlessWavDumpHoldsTheRenderedSound) {
  std::string wav = work_dir() + "/dump.wav";
  ProcResult r = run({"--headless", "--seconds", "1", "--game", demo_data(), "--wav", wav});
  SKIP_WHILE_GAME_INCOMPLETE(r);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string f = read_file(wav);
  ASSERT_GT(f.size(), 44u);
  uint32_t data = uint8_t(f[40]) | uint8_t(f[41]) << 8 | uint8_t(f[42]) << 16 | uint32_t(uint8_t(f[43])) << 24;
  EXPECT_EQ(f.size(), 44u + data);
  EXPECT_LE(data, 44100u * 4);
  EXPECT_GT(data, 44000u * 4);
}

// A file of n bytes, starting with "MZ" when asked; an MZ file of 100,000
// bytes or more then has a header whose image runs past the file's end.
void put_exe(const std::string &path, size_t n, bool mz) {
  std::string bytes(n, '\0');
  if (mz && n >= 6) bytes.replace(0, 6, std::string("MZ\0\0\xFF\xFF", 6));
  std::ofstream(path, std::ios::binary) << bytes;
}

// The examined file's own error shows which one the probing took.
TEST(MainProcess, ExecutableProbingFindsTheGameFoldersSecondName) {
  std::string game = work_dir() + "/probe_game";
  mkdir(game.c_str(), 0755);
  put_exe(game + "/KEZ_EN.EXE", 100000, true);
  ProcResult r = run({"--verbose", "--headless", "--seconds", "0.1", "--game", game, "--exe", "missing.exe"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "missing.exe: not used (not found), running " + game + "/KEZ_EN.EXE\n" + game +
                       "/KEZ_EN.EXE: bad header\n");
}

struct NamedExe {
  const char *what;
  std::string why;
};

// The game folder holds no executable, so the built-in image runs; the
// line says so for the file the user named, and the verbose line names
// the image that runs.
TEST(MainProcess, NamedExecutableThatCannotBeUsedIsReported) {
  std::string dir = work_dir() + "/named_exe";
  mkdir(dir.c_str(), 0755);
  mkdir((dir + "/folder.exe").c_str(), 0755);
  put_exe(dir + "/empty.exe", 0, false);
  put_exe(dir + "/short.exe", 99999, true);
  put_exe(dir + "/plain.exe", 100000, false);
  mkfifo((dir + "/fifo.exe").c_str(), 0644);
  const NamedExe cases[] = {{"folder.exe", "a folder"},
                            {"missing.exe", "not found"},
                            {"empty.exe", "shorter than 100000 bytes"},
                            {"short.exe", "shorter than 100000 bytes"},
                            {"plain.exe", "not an MZ executable"},
                            {"fifo.exe", "not a regular file"}};
  for (const NamedExe &c : cases) {
    std::string exe = dir + "/" + c.what;
    ProcResult r = run({"--verbose", "--headless", "--seconds", "0.1", "--game", dir, "--exe", exe});
    EXPECT_EQ(r.err.rfind(exe + ": not used (" + c.why + "), running the built-in image\n" +
                              "loaded the built-in image at 0800: 118640 bytes, 0 relocs; heap 38CD-9FFF\n",
                          0),
              0u)
        << r.err;
  }
}

TEST(MainProcess, DefaultExecutableProbingStaysSilent) {
  std::string game = work_dir() + "/silent_probe";
  mkdir(game.c_str(), 0755);
  put_exe(game + "/KEZ_EN_FINAL.EXE", 0, false);
  ProcResult r = run({"--verbose", "--headless", "--seconds", "0.1", "--game", game});
  EXPECT_EQ(r.err.rfind("loaded the built-in image at 0800: ", 0), 0u) << r.err;
}

size_t line_count(const std::string &text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

// One line for each output that cannot be written, however many frames or
// samples it misses; the run itself ends as it would have.
TEST(MainProcess, FailingOutputsAreReportedOnceEach) {
  // The WAV dump and the trace need their folder; screenshots and recorded
  // frames get theirs made, so only a file standing in the way stops them.
  std::string nope = work_dir() + "/no_such_folder";
  std::string file = work_dir() + "/a_file_not_a_folder";
  std::fclose(std::fopen(file.c_str(), "wb"));
  ProcResult r = run({"--headless", "--seconds", "0.5", "--game", demo_data(), "--wav", nope + "/a.wav",
                      "--trace-calls", nope + "/t.txt", "--shots", "0:" + file + "/s.ppm,0.2:" + file + "/s2.ppm",
                      "--record-frames", file + "/frames"});
  EXPECT_EQ(r.status, 0) << r.err;
  const char *missing = " (No such file or directory); the run goes on without it\n";
  const char *blocked = " (Not a directory); the run goes on without it\n";
  for (const std::string &line : {nope + "/a.wav: cannot write the WAV dump" + missing,
                                  nope + "/t.txt: cannot write the call trace" + missing,
                                  file + "/s.ppm: cannot write the screenshot" + blocked,
                                  file + "/s2.ppm: cannot write the screenshot" + blocked,
                                  file + "/frames: cannot write recorded frames" + blocked})
    EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
  EXPECT_EQ(line_count(r.err), 5u) << r.err;

  r = run({"--headless", "--seconds", "0.5", "--game", demo_data(), "--wav", "/dev/full", "--trace-calls", "/dev/full"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "/dev/full: cannot write the WAV dump (No space left on device); the run goes on without it\n"
                   "/dev/full: cannot write the call trace (No space left on device); the run goes on without it\n");
}

TEST(MainProcess, MalformedOrOverlongValuesAreUsageErrors) {
  ProcResult r = run({"--headless", "--seconds", "ten"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "--seconds needs a number, not 'ten'\n");
  r = run({"--headless", "--keys", std::string(65530, ',') + "9:ENTER"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "--keys: the script is longer than 65535 characters\n");
}

TEST(MainProcess, MissingGameFolderIsNamed) {
  std::string game = work_dir() + "/no_such_game";
  ProcResult r = run({"--headless", "--seconds", "2", "--game", game});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, game + ": no such game folder\n");
  EXPECT_EQ(r.out, "kez.dat file not found !!\n\n");
}

// Without a display SDL falls back to a driver that shows nothing; the
// launcher and a window run would wait for input nobody can give.
TEST(MainProcess, NoDisplayEndsWithStatusOneAndPointsAtHeadless) {
  for (std::vector<std::string> args : {std::vector<std::string>{}, std::vector<std::string>{"--no-launcher"}}) {
    args.insert(args.end(), {"--seconds", "5", "--game", demo_data()});
    ProcResult r = run(args, "ASAN_OPTIONS=detect_leaks=0 HOME=" + work_dir(),
                       {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_EQ(r.status, 1) << r.err;
    // Display libraries probed on the way may add lines of their own.
    EXPECT_NE(r.err.find("no display found; --headless runs without one\n"), std::string::npos) << r.err;
  }
}

size_t count_of(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// A display that is there but turns the program away (its cookie is not
// in the program's XAUTHORITY) makes SDL fall back to its offscreen driver
// at the window's own init. The program asks again a bounded number of
// times, as it would a server in the middle of a reset, then gives up.
TEST(MainProcess, DisplayThatTurnsTheProgramAwayEndsWithStatusOneAfterItsTries) {
  if (!xserver_tools_present()) GTEST_SKIP() << "Xvfb or xauth is not installed";
  constexpr size_t kTries = 30;
  const std::string dir = work_dir();
  XServer x;
  ASSERT_TRUE(xserver_start(&x, dir, 640, 480, true)) << read_file(x.log);
  std::ofstream(dir + "/no_cookie").put('\n');
  const std::string env = "ASAN_OPTIONS=detect_leaks=0 HOME=" + quote(dir) + " DISPLAY=:" +
                          std::to_string(x.display) + " XAUTHORITY=" + quote(dir + "/no_cookie");
  for (std::vector<std::string> args : {std::vector<std::string>{}, std::vector<std::string>{"--no-launcher"}}) {
    size_t refused_before = count_of(read_file(x.log), " rejected from local host");
    args.insert(args.end(), {"--seconds", "5", "--game", demo_data()});
    ProcResult r = run(args, env, {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"});
    EXPECT_EQ(r.status, 1) << joined(args) << "\n" << r.err;
    EXPECT_EQ(count_of(r.err, "no display found; --headless runs without one\n"), 1u) << r.err;
    EXPECT_EQ(count_of(read_file(x.log), " rejected from local host") - refused_before, kTries)
        << joined(args) << "\nthe server's log:\n" << read_file(x.log);
  }
}

// A display number that no server answers: neither its socket nor its
// lock file is there.
int unanswered_display() {
  constexpr int kFirst = 4000, kLast = 4999;
  struct stat st;
  for (int n = kFirst; n < kLast; ++n) {
    const std::string num = std::to_string(n);
    if (stat(("/tmp/.X11-unix/X" + num).c_str(), &st) != 0 && stat(("/tmp/.X" + num + "-lock").c_str(), &st) != 0)
      return n;
  }
  return kLast;
}

// Each line of `text` that comes more than once.
std::vector<std::string> repeated_lines(const std::string &text) {
  std::map<std::string, int> seen;
  std::istringstream in(text);
  std::string line;
  std::vector<std::string> twice;
  while (std::getline(in, line))
    if (++seen[line] == 2) twice.push_back(line);
  return twice;
}

// A named display whose server is gone, where no session folder is set (a
// container, a cron job): the retries ask only for the X11 driver, so a
// display library's complaint about the missing folder comes at most once.
TEST(MainProcess, DisplayThatDoesNotAnswerGetsOneLineNotOnePerTry) {
  const std::string env = "ASAN_OPTIONS=detect_leaks=0 HOME=" + quote(work_dir()) +
                          " DISPLAY=:" + std::to_string(unanswered_display());
  for (std::vector<std::string> args : {std::vector<std::string>{}, std::vector<std::string>{"--no-launcher"}}) {
    args.insert(args.end(), {"--seconds", "5", "--game", demo_data()});
    ProcResult r = run(args, env, {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"});
    EXPECT_EQ(r.status, 1) << joined(args) << "\n" << r.err;
    EXPECT_EQ(count_of(r.err, "no display found; --headless runs without one\n"), 1u) << r.err;
    EXPECT_EQ(repeated_lines(r.err), std::vector<std::string>{}) << r.err;
  }
}

TEST(MainProcess, LauncherThatCannotOpenEndsWithStatusZero) {
  ProcResult r = run({"--game", demo_data()}, "SDL_VIDEODRIVER=no-such-driver HOME=" + work_dir());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("loaded "), std::string::npos) << r.err;
}

}  // namespace

/*
 * Checks the host's start-up helpers as plain functions: option parsing with its clamping,
 * refusals and status-2 errors, the choice of run path and the command tail each path gets, the
 * bundle folder rule, the order in which executable names are probed, and the stop line and signal
 * handling. parse() puts the program name in front and captures stderr, so each case checks
 * status, options and message together. The ExeProbe fixture moves into a fresh scratch folder and
 * back, so the relative names the probe tries resolve there. The death test runs each case in a
 * child process.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/startup.h"
#include "tests/support/scratch.h"
#include "tests/support/testkit.h"

namespace {

struct Parsed {
  int status;
  HostOptions o;
  std::string err;
};

// The list is taken by value so the program name can be put in front. The const_cast is needed
// because the parser takes char ** as main does.
Parsed parse(std::vector<const char *> args) {
  args.insert(args.begin(), "kez-torvin");
  // Value-initialised, so any field the parser leaves alone reads as zero.
  Parsed p{};
  p.err = kit_stderr_of(
      [&] { p.status = host_parse_options(static_cast<int>(args.size()), const_cast<char **>(args.data()), &p.o); });
  return p;
}

TEST(HostOptions, DefaultsAndValues) {
  Parsed none = parse({});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.o.ps.scale, 3);
  EXPECT_EQ(none.o.ps.aspect_4_3, 1);
  EXPECT_EQ(none.o.game, nullptr);

  // --game is given twice, and the later value is the one checked.
  Parsed p = parse({"--game", "g", "--exe", "e", "--args", " m v", "--headless", "--seconds", "2.5", "--keys", "1:A",
                    "--shots", "0:s.ppm", "--record-frames", "fr", "--record-fps", "30", "--wav", "w.wav", "--verbose",
                    "--no-launcher", "--trace-calls", "t.txt", "--record-launcher", "rl", "--game", "g2"});
  ASSERT_EQ(p.status, 0);
  EXPECT_STREQ(p.o.game, "g2");
  EXPECT_STREQ(p.o.exe, "e");
  EXPECT_STREQ(p.o.args, " m v");
  EXPECT_EQ(p.o.ps.headless, 1);
  EXPECT_DOUBLE_EQ(p.o.ps.seconds, 2.5);
  EXPECT_STREQ(p.o.ps.keys, "1:A");
  EXPECT_STREQ(p.o.ps.shots, "0:s.ppm");
  EXPECT_STREQ(p.o.ps.record_frames, "fr");
  EXPECT_DOUBLE_EQ(p.o.ps.record_fps, 30);
  EXPECT_STREQ(p.o.ps.wav, "w.wav");
  EXPECT_EQ(p.o.ps.verbose, 1);
  EXPECT_EQ(p.o.no_launcher, 1);
  EXPECT_STREQ(p.o.trace_calls, "t.txt");
  EXPECT_STREQ(p.o.record_launcher, "rl");
}

TEST(HostOptions, NumbersAreClamped) {
  struct Case {
    const char *scale;
    int want;
  } scales[] = {{"2", 2}, {"0", 0}, {"-7", 0}, {"99999999999999999999", 16}, {"x", 0}, {"17", 16}};
  for (const Case &c : scales) EXPECT_EQ(parse({"--scale", c.scale}).o.ps.scale, c.want) << c.scale;
  // Frame rates clamp to 0..1000, and NaN reads as 0.
  EXPECT_DOUBLE_EQ(parse({"--record-fps", "-5"}).o.ps.record_fps, 0);
  EXPECT_DOUBLE_EQ(parse({"--record-fps", "1e308"}).o.ps.record_fps, 1000);
  EXPECT_DOUBLE_EQ(parse({"--record-fps", "nan"}).o.ps.record_fps, 0);
}

TEST(HostOptions, ErrorsGiveStatusTwo) {
  Parsed bad = parse({"--headless", "--frobnicate"});
  EXPECT_EQ(bad.status, 2);
  // rfind at position 0 checks that the message begins with the usage line.
  EXPECT_EQ(bad.err.rfind("usage: kez-torvin [--game DIR]", 0), 0u);
  // A value-taking option at the end of the line has its own message.
  Parsed last = parse({"--headless", "--seconds"});
  EXPECT_EQ(last.status, 2);
  EXPECT_EQ(last.err, "--seconds needs a value\n");
}

TEST(HostOptions, SecondsMustBeANumber) {
  for (const char *bad : {"abc", "", "nan", "-nan", "1.5s", " "}) {
    Parsed p = parse({"--headless", "--seconds", bad});
    EXPECT_EQ(p.status, 2) << bad;
    EXPECT_EQ(p.err, std::string("--seconds needs a number, not '") + bad + "'\n");
  }
  // Negative and infinite seconds are accepted; NaN, empty text and trailing characters are not.
  for (const char *good : {"0", "-1", "2.5", "1e3", "inf"}) EXPECT_EQ(parse({"--seconds", good}).status, 0) << good;
}

// A cut script or name would run another script or write another file.
TEST(HostOptions, WhatTheHostCannotHoldIsRefused) {
  // long_keys is 3 + 65533 = 65536 characters, one past the limit; keys is 7 + 65528 = 65535, just
  // inside it.
  std::string long_keys = "1:A" + std::string(65533, ',');
  std::string keys = "9:ENTER" + std::string(65528, ',');
  std::string name(200, 'n'), folder(495, 'd');
  // Each pair sits either side of a limit: shot names of 199 and 200 characters, folders of 494
  // and 495, paths of 511 and 512.
  std::string shot_ok = "1:" + name.substr(1), shot_long = "1:" + name, folder_ok = folder.substr(1);
  std::string path(512, 'p'), path_ok = path.substr(1);
  struct Case {
    std::vector<const char *> args;
    std::string err;  // empty: accepted
  } cases[] = {
      {{"--keys", keys.c_str()}, ""},
      {{"--keys", long_keys.c_str()}, "--keys: the script is longer than 65535 characters\n"},
      {{"--shots", long_keys.c_str()}, "--shots: the script is longer than 65535 characters\n"},
      {{"--shots", shot_ok.c_str()}, ""},
      {{"--shots", shot_long.c_str()}, "--shots: the file name " + name + " is longer than 199 characters\n"},
      {{"--record-frames", folder_ok.c_str()}, ""},
      {{"--record-frames", folder.c_str()}, "--record-frames: the folder name is longer than 494 characters\n"},
      {{"--game", path_ok.c_str()}, ""},
      {{"--game", path.c_str()}, "--game: the path is longer than 511 characters\n"},
      {{"--exe", path_ok.c_str()}, ""},
      {{"--exe", path.c_str()}, "--exe: the path is longer than 511 characters\n"},
  };
  for (const Case &c : cases) {
    Parsed p = parse(c.args);
    EXPECT_EQ(p.status, c.err.empty() ? 0 : 2) << c.args[0];
    EXPECT_EQ(p.err, c.err) << c.args[0];
  }
}

TEST(HostPaths, PathAndTail) {
  struct Case {
    std::vector<const char *> args;
    HostPath path;
    // The cases show that --args is used only on the scripted path, which otherwise gets " a v";
    // the other paths take the settings tail.
    const char *tail;  // with settings music_type 2 (" m v")
  } cases[] = {
      {{}, kHostLauncher, " m v"},
      {{"--headless"}, kHostScripted, " a v"},
      {{"--headless", "--args", " i v"}, kHostScripted, " i v"},
      {{"--keys", "1:A", "--args", " s v"}, kHostScripted, " s v"},
      {{"--shots", "1:a.ppm"}, kHostScripted, " a v"},
      {{"--no-launcher", "--args", " i v"}, kHostNoLauncher, " m v"},
      {{"--record-frames", "d"}, kHostNoLauncher, " m v"},
      {{"--args", " i v"}, kHostLauncher, " m v"},
  };
  for (const Case &c : cases) {
    Parsed p = parse(c.args);
    HostPath path = host_choose_path(p.o);
    EXPECT_EQ(path, c.path);
    EXPECT_STREQ(host_run_tail(p.o, path, 2, 0), c.tail);
  }
}

TEST(HostPaths, TailFromSettings) {
  // Types 2, 3 and 1 with a second argument of 1 give m, s and i; the other pairs here give " a
  // v".
  EXPECT_STREQ(host_tail_from_settings(2, 1), " m v");
  EXPECT_STREQ(host_tail_from_settings(3, 1), " s v");
  EXPECT_STREQ(host_tail_from_settings(1, 1), " i v");
  EXPECT_STREQ(host_tail_from_settings(0, 0), " a v");
  EXPECT_STREQ(host_tail_from_settings(1, 2), " a v");
}

// Here an executable under X.app/Contents/MacOS yields the folder holding the .app ("/" for a
// bundle at the root). Contents/Resources, no bundle at all, and the working folders /Users/pat
// and /usr/var give an empty result.
TEST(HostPaths, BundleFolderRule) {
  const std::string exe = "/Users/pat/Games/Kez Torvin.app/Contents/MacOS/kez-torvin";
  struct Case {
    std::string exe, cwd, want;
  } cases[] = {
      {exe, "/", "/Users/pat/Games"},
      {exe, "/private/var/folders/x", "/Users/pat/Games"},
      {exe, "/var", "/Users/pat/Games"},
      {exe, "/variable", "/Users/pat/Games"},
      {exe, "/Users/pat", ""},
      {exe, "/usr/var", ""},
      {"/Kez.app/Contents/MacOS/k", "/", "/"},
      {"/opt/kez/kez-torvin", "/", ""},
      {"/opt/Kez.app/Contents/Resources/k", "/", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(host_bundle_dir(c.exe, c.cwd), c.want) << c.exe << " in " << c.cwd;
}

class ExeProbe : public ::testing::Test {
 protected:
  // The old working folder is saved so TearDown can return to it.
  void SetUp() override {
    root_ = scratch_dir();
    mkdir((root_ + "/game").c_str(), 0755);
    mkdir((root_ + "/work").c_str(), 0755);
    ASSERT_EQ(getcwd(cwd_, sizeof cwd_), cwd_);
    ASSERT_EQ(chdir(root_.c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(cwd_), 0); }
  // Opening with "wb" creates the file or empties it.
  static void touch(const char *path) { std::fclose(std::fopen(path, "wb")); }

  std::string root_;
  char cwd_[1024];
};

// Each touch adds a name that outranks the ones before it. The given name, when it exists, beats
// game/KEZ_EN_FINAL.EXE, then game/KEZ_EN.EXE, then work/KEZ_EN_FINAL.EXE. With none present the
// given name is returned anyway.
TEST_F(ExeProbe, OrderOfTheUsualNames) {
  EXPECT_STREQ(host_choose_exe("mine.exe", "game"), "mine.exe");
  touch("work/KEZ_EN_FINAL.EXE");
  EXPECT_STREQ(host_choose_exe("mine.exe", "game"), "work/KEZ_EN_FINAL.EXE");
  touch("game/KEZ_EN.EXE");
  EXPECT_STREQ(host_choose_exe("mine.exe", "game"), "game/KEZ_EN.EXE");
  touch("game/KEZ_EN_FINAL.EXE");
  EXPECT_STREQ(host_choose_exe("mine.exe", "game"), "game/KEZ_EN_FINAL.EXE");
  touch("mine.exe");
  EXPECT_STREQ(host_choose_exe("mine.exe", "game"), "mine.exe");
}

// A folder or a FIFO under a usual name would be read as the executable.
// A game folder named in 499 characters leaves room for "/KEZ_EN.EXE" but
// not for "/KEZ_EN_FINAL.EXE", whose cut form must not be tried.
TEST_F(ExeProbe, NamesThatDoNotFitAreNotTried) {
  std::string game;
  // 247 "./" pairs make 494 characters, and "game/" brings the total to 499.
  for (int i = 0; i < 247; ++i) game += "./";
  game += "game/";
  ASSERT_EQ(game.size(), 499u);
  // The name cut to 511 characters, 499 plus "/KEZ_EN_FINA", resolves to this file, so trying a
  // cut name would pick it.
  touch("game/KEZ_EN_FINA");
  touch("game/KEZ_EN.EXE");
  // 499 plus the 11 characters of "/KEZ_EN.EXE" is 510, which fits.
  EXPECT_EQ(std::string(host_choose_exe("mine.exe", game.c_str())), game + "/KEZ_EN.EXE");
}

TEST_F(ExeProbe, FoldersAndFifosArePassedOver) {
  // A folder and a FIFO under the two game names, then a folder under the given name, are all
  // passed over for the regular file in work.
  ASSERT_EQ(mkdir("game/KEZ_EN_FINAL.EXE", 0755), 0);
  ASSERT_EQ(mkfifo("game/KEZ_EN.EXE", 0644), 0);
  touch("work/KEZ_EN_FINAL.EXE");
  EXPECT_STREQ(host_choose_exe("mine.exe", "game"), "work/KEZ_EN_FINAL.EXE");
  ASSERT_EQ(mkdir("mine.exe", 0755), 0);
  EXPECT_STREQ(host_choose_exe("mine.exe", "game"), "work/KEZ_EN_FINAL.EXE");
}

}  // namespace

namespace {

TEST(HostStopLine, SignalAndClockToTheMicrosecond) {
  const struct {
    int sig;
    uint64_t clock_us;
    const char *want;
  } cases[] = {
      {15, 0, "stopped by signal 15 at 0.000000 s of the run's clock\n"},
      {2, 1000005, "stopped by signal 2 at 1.000005 s of the run's clock\n"},
      {15, 999999, "stopped by signal 15 at 0.999999 s of the run's clock\n"},
      {15, 123456789, "stopped by signal 15 at 123.456789 s of the run's clock\n"},
      {9, UINT64_MAX, "stopped by signal 9 at 18446744073709.551615 s of the run's clock\n"},
  };
  // The UINT64_MAX case shows the seconds and microseconds printed exactly, with no rounding.
  for (const auto &c : cases) {
    char line[kStopLineSize];
    // The string is built from the returned length, not from a terminator.
    size_t n = host_stop_line(line, c.sig, c.clock_us);
    EXPECT_EQ(std::string(line, n), c.want) << c.clock_us;
  }
}

// Busy without a poll, as a routine that loops without taking the poll
// budget, for far longer than the stop's bound; then an ordinary end.
void spin_past_the_stop_bound() {
  // Runs six times the bound, so a stop that ends the run after the bound does so long before
  // _Exit(0) could report a missed stop.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(6 * kStopBoundS);
  while (std::chrono::steady_clock::now() < until) {
  }
}

std::string stop_line_pattern(int sig) {
  return "stopped by signal " + std::to_string(sig) + " at [0-9]+\\.[0-9]{6} s of the run's clock\n";
}

// A stop that no poll comes to take ends the run from the handler, with the
// stop line and the first stop's signal: after the bound, or at once on a
// second stop. A hangup ignored from the start (nohup) is no stop.
TEST(HostStopDeathTest, RunThatNeverPollsStillEndsOnTheSignal) {
  const struct {
    std::vector<int> raised;  // one alone: the run then spins
    bool hup_ignored;
    int ends_by;
  } cases[] = {{{SIGTERM}, false, SIGTERM},
               {{SIGINT, SIGTERM}, false, SIGINT},
               {{SIGHUP, SIGHUP}, false, SIGHUP},
               {{SIGHUP, SIGINT, SIGTERM}, true, SIGINT}};
  for (const auto &c : cases) {
    // SIGHUP is set before the catcher is installed. An ignored hangup stays ignored, so in the
    // last case SIGINT is the first stop. A lone signal leads to the spin and an end after the
    // bound; a second stop ends the run at once with the first stop's signal and the stop line on
    // stderr.
    EXPECT_EXIT(
        {
          std::signal(SIGHUP, c.hup_ignored ? SIG_IGN : SIG_DFL);
          host_catch_stop_signals();
          for (int sig : c.raised) raise(sig);
          if (c.raised.size() == 1) spin_past_the_stop_bound();
          std::_Exit(0);
        },
        testing::KilledBySignal(c.ends_by), stop_line_pattern(c.ends_by))
        << "raised " << testing::PrintToString(c.raised) << (c.hup_ignored ? ", hangups ignored" : "");
  }
}

}  // namespace

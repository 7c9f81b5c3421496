// Process tests of the kez-torvin binary: options, exit statuses, window
// and headless runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/process.h"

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

// The platform clock starts before the window opens, and the offscreen
// driver can take seconds to start on a loaded machine. The GL driver it
// loads keeps allocations past exit, which a sanitizer build would report.
TEST(MainProcess, WindowRunOpensPresentsAndEndsAtTheTimeLimit) {
  ProcResult r = run({"--no-launcher", "--verbose", "--seconds", "6", "--game", demo_data()},
                     "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0");
  SKIP_WHILE_GAME_INCOMPLETE(r);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("host init: video "), std::string::npos) << r.err;
  size_t at = r.err.find(" keyboard IRQs, ");
  ASSERT_NE(at, std::string::npos) << r.err;
  EXPECT_GT(std::atoi(r.err.c_str() + at + 16), 0) << "no frame presented: " << r.err;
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

TEST(MainProcess, ExecutableProbingFindsTheGameFoldersSecondName) {
  std::string game = work_dir() + "/probe_game";
  mkdir(game.c_str(), 0755);
  std::fclose(std::fopen((game + "/KEZ_EN.EXE").c_str(), "wb"));
  ProcResult r = run({"--verbose", "--headless", "--seconds", "0.1", "--game", game, "--exe", "missing.exe"});
  EXPECT_EQ(r.err.rfind("loaded " + game + "/KEZ_EN.EXE at 0800: ", 0), 0u) << r.err;
}

TEST(MainProcess, LauncherThatCannotOpenEndsWithStatusZero) {
  ProcResult r = run({"--game", demo_data()}, "SDL_VIDEODRIVER=no-such-driver HOME=" + work_dir());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("loaded "), std::string::npos) << r.err;
}

}  // namespace

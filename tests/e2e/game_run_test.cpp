// Runs of the real program on the demo data set: how far the port gets.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/process.h"

namespace {

struct MissingFile {
  const char *file;
  const char *message;
};

TEST(GameRun, MissingStartupFileEndsWithItsMessageAndStatusOne) {
  const MissingFile cases[] = {
      {"kez.dat", "kez.dat file not found !!\n\n"},
      {"vsprite.pat", "vsprite.pat file not found !!\n\n"},
      {"internal.dat", "internal.dat: song bank not found\n"},
  };
  for (const MissingFile &m : cases) {
    std::string game = demo_copy("missing", {m.file});
    // The PC speaker leaves out the FM chip's set-up, so the loader runs first.
    ProcResult r = run({"--headless", "--seconds", "5", "--game", game, "--args", " i v"});
    EXPECT_EQ(r.status, 1) << m.file << ": " << r.err;
    EXPECT_EQ(r.out, m.message);
  }
}

// A FIFO in place of a data file would block the game's open for ever.
TEST(GameRun, FifoInPlaceOfTheDataFileIsNotFound) {
  std::string game = demo_copy("fifo", {"kez.dat"});
  ASSERT_EQ(mkfifo((game + "/kez.dat").c_str(), 0644), 0);
  ProcResult r = run({"--headless", "--seconds", "5", "--game", game, "--args", " i v"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "kez.dat file not found !!\n\n");
}

// Peak sample of each whole second of a 16-bit stereo WAV dump.
std::vector<int> peaks_per_second(const std::string &wav) {
  constexpr size_t kHeader = 44, kSecond = 44100 * 4;
  std::vector<int> peaks;
  for (size_t at = kHeader; at + kSecond <= wav.size(); at += kSecond) {
    int peak = 0;
    for (size_t i = at; i < at + kSecond; i += 2)
      peak = std::max(peak, std::abs(int(int16_t(uint8_t(wav[i]) | uint8_t(wav[i + 1]) << 8))));
    peaks.push_back(peak);
  }
  return peaks;
}

// Start-up gets through the data files, the handlers and the music set-up
// into the opening, whose first song plays on the FM chip.
TEST(GameRun, StartupReachesTheOpeningAndItsSongSoundsOnTheFmChip) {
  std::string game = demo_copy("startup");
  std::string wav = work_dir() + "/opening.wav";
  ProcResult r = run({"--headless", "--seconds", "6", "--game", game, "--args", " a", "--wav", wav});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<int> peaks = peaks_per_second(read_file(wav));
  ASSERT_GE(peaks.size(), 5u);
  for (size_t s = 1; s < peaks.size(); ++s) EXPECT_GT(peaks[s], 500) << "second " << s;

  r = run({"--headless", "--seconds", "3", "--game", game, "--args", " i v"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

}  // namespace

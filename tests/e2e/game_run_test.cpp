// Runs of the real program on the demo data set: how far the port gets.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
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

// A FIFO in place of a data file would block the game's open for ever, a
// link to /dev/zero would be read as endless zeros.
TEST(GameRun, FifoOrDeviceInPlaceOfTheDataFileIsNotFound) {
  for (int kind : {0, 1}) {
    std::string game = demo_copy("fifo", {"kez.dat"}), data = game + "/kez.dat";
    ASSERT_EQ(kind ? symlink("/dev/zero", data.c_str()) : mkfifo(data.c_str(), 0644), 0);
    ProcResult r = run({"--headless", "--seconds", "5", "--game", game, "--args", " i v"});
    EXPECT_EQ(r.status, 1) << kind << r.err;
    EXPECT_EQ(r.out, "kez.dat file not found !!\n\n") << kind;
  }
}

// Arranged music chosen in the settings, and every song's track an empty
// WAV file: the first song's track is refused, and --verbose says which and
// why.
TEST(GameRun, VerboseNamesARefusedArrangedTrack) {
  std::string game = demo_copy("arranged"), tracks = game + "/enhanced_music";
  mkdir(tracks.c_str(), 0755);
  const std::string empty_wav("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x44\xAC\0\0\x10\xB1\x02\0\x04\0\x10\0data\0\0\0\0", 44);
  for (int song = 0; song < 20; ++song)
    std::ofstream(tracks + "/track_" + std::to_string(song / 10) + std::to_string(song % 10) + ".wav",
                  std::ios::binary)
        << empty_wav;
  std::ofstream(work_dir() + "/keztorvin.ini") << "music_type = 1\n";
  ProcResult r = run({"--headless", "--verbose", "--seconds", "3", "--game", game, "--args", " a v"});
  EXPECT_EQ(r.status, 0) << r.err;
  size_t at = r.err.find("arranged track " + tracks + "/");
  ASSERT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(".wav refused: it holds no sound\n", at), r.err.find("/track_", at) + 9) << r.err;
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

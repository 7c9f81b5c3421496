// Runs of the real program on damaged or odd copies of the demo data set,
// as a user might bring them: a sprite file that is cut or whose directory
// does not fit it, a voice file whose repeats would stretch a clip to
// minutes, and a game folder where nothing new can be created.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/process.h"

namespace {

void write_file(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

constexpr size_t kDirBytes = 208 * 6;

struct SpriteDamage {
  const char *what;
  std::string (*damage)(const std::string &pat);
  // Empty: the message depends on the bytes, only its form is checked.
  std::string (*message)(const std::string &pat);
};

std::string directory_message(const std::string &pat) {
  return "vsprite.pat is damaged: its sprite directory needs 1248 bytes, the file has " +
         std::to_string(pat.size()) + "\n";
}

TEST(DamagedFiles, ADamagedSpriteFileIsReportedAsDamagedWithWhatDoesNotFit) {
  const SpriteDamage cases[] = {
      {"cut to nothing", [](const std::string &) { return std::string(); }, directory_message},
      {"cut to one byte", [](const std::string &pat) { return pat.substr(0, 1); }, directory_message},
      {"cut to half", [](const std::string &pat) { return pat.substr(0, pat.size() / 2); }, nullptr},
      {"every sprite 65,535 packed bytes",
       [](const std::string &pat) {
         std::string out = pat;
         for (size_t at = out.size() - kDirBytes + 4; at < out.size(); at += 6) out[at] = out[at + 1] = '\xFF';
         return out;
       },
       [](const std::string &pat) {
         return "vsprite.pat is damaged: its directory gives " + std::to_string(208 * 65535) +
                " bytes of sprites, only " + std::to_string(pat.size() - kDirBytes) + " lie before it\n";
       }},
  };
  for (const SpriteDamage &k : cases) {
    SCOPED_TRACE(k.what);
    std::string game = demo_copy("sprites");
    std::string pat = k.damage(read_file(game + "/vsprite.pat"));
    write_file(game + "/vsprite.pat", pat);
    ProcResult r = run({"--headless", "--seconds", "5", "--game", game, "--args", " i v"});
    EXPECT_EQ(r.status, 1) << r.err;
    if (k.message) {
      EXPECT_EQ(r.out, k.message(pat));
    } else {
      EXPECT_EQ(r.out.rfind("vsprite.pat is damaged: ", 0), 0u) << r.out;
      EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
  }
}

// The opening speaks clip 0 and waits for it without reading keys. Here
// the clip is FFFEh repeats of 65,536 silent bytes at the lowest rate:
// without a bound on its playing time the wait would last 18 minutes.
TEST(DamagedFiles, AVoiceClipStretchedByRepeatsStillLetsTheOpeningGoOn) {
  std::string game = demo_copy("voice"), trace = work_dir() + "/voice_trace.txt";
  std::string voice = read_file(game + "/voice.dat");
  constexpr size_t kBlocksAt = 0x1A;
  const std::string blocks("\x06\x02\x00\x00\xFE\xFF"
                           "\x03\x03\x00\x00\xFF\xFF\x00"
                           "\x07\x00\x00\x00"
                           "\x00",
                           18);
  voice[0x14] = char(kBlocksAt);
  voice[0x15] = 0;
  voice.replace(kBlocksAt, blocks.size(), blocks);
  write_file(game + "/voice.dat", voice);
  ProcResult r = game_run(game, " m v", 150, {"--trace-calls", trace});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<Call> calls = read_trace(trace);
  size_t spoken = find_call(calls, "113E:010D", find_call(calls, "0FD8:000E"));
  ASSERT_LT(spoken, calls.size()) << "the opening never spoke";
  size_t next_song = find_call(calls, "030C:002C", spoken);
  ASSERT_LT(next_song, calls.size()) << "the opening stood at its clip";
  EXPECT_LT(calls[next_song].t - calls[spoken].t, 60.0);
}

// Without a song bank the first song load ends the game through the quit
// routine, which writes score.dat. A one-record file read at start-up is
// written back whole, 85 bytes, so the write shows.
class QuitScores : public testing::Test {
 protected:
  void SetUp() override { write_file(game + "/score.dat", record); }
  void TearDown() override { chmod(game.c_str(), 0755); }

  ProcResult quit_run() {
    ProcResult r = run({"--headless", "--seconds", "30", "--game", game, "--args", " i v"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "internal.dat: song bank not found\n");
    return r;
  }
  void expect_written() {
    std::string scores = read_file(game + "/score.dat");
    EXPECT_EQ(scores.size(), 85u);
    EXPECT_EQ(scores.substr(0, record.size()), record);
  }
  ino_t inode() {
    struct stat st {};
    EXPECT_EQ(stat((game + "/score.dat").c_str(), &st), 0);
    return st.st_ino;
  }

  std::string game = demo_copy("scores", {"internal.dat"});
  // 12,345 tens of points by "KEEPER", level 3.
  const std::string record = std::string("\x39\x30\x00\x00KEEPER", 10) + std::string(6, '\0') + "\x03";
};

TEST_F(QuitScores, AreWrittenBesideTheOldFileAndRenamedOverIt) {
  ino_t before = inode();
  quit_run();
  expect_written();
  EXPECT_NE(inode(), before);
  struct stat st {};
  EXPECT_NE(stat((game + "/score.dat.new").c_str(), &st), 0) << "the new file is left behind";
}

// A folder in the way of the new file: nothing can be created beside the
// old one, for root as for anyone.
TEST_F(QuitScores, AreWrittenInPlaceWhereNothingCanBeCreatedBesideTheOldFile) {
  ASSERT_EQ(mkdir((game + "/score.dat.new").c_str(), 0755), 0);
  ino_t before = inode();
  ProcResult r = quit_run();
  expect_written();
  EXPECT_EQ(inode(), before);
  EXPECT_EQ(r.err.find("score.dat"), std::string::npos) << r.err;
}

// Root creates files in a read-only folder all the same; anyone else has
// the in-place write.
TEST_F(QuitScores, AreWrittenInAReadOnlyFolder) {
  ASSERT_EQ(chmod(game.c_str(), 0555), 0);
  quit_run();
  expect_written();
}

}  // namespace

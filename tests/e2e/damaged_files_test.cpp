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

// Every clip of "voice.dat" made FFFEh repeats of 65,536 silent bytes at
// the lowest rate: 18 minutes each. The opening and the title wait for
// their clips without reading keys, and the title leaves for the score
// table once its song has ended, so such clips must not be played at all.
std::string stretch_every_clip(const std::string &voice) {
  const size_t sizes[] = {17423, 14037, 16191, 17515, 17637, 17773, 19813, 16161, 6349,
                          5603,  4233,  6855,  7237,  5823,  8131,  8155,  6521,  3533};
  constexpr size_t kBlocksAt = 0x1A;
  const std::string blocks("\x06\x02\x00\x00\xFE\xFF"
                           "\x03\x03\x00\x00\xFF\xFF\x00"
                           "\x07\x00\x00\x00"
                           "\x00",
                           18);
  std::string out = voice;
  size_t clip = 0;
  for (size_t size : sizes) {
    out[clip + 0x14] = char(kBlocksAt);
    out[clip + 0x15] = 0;
    out.replace(clip + kBlocksAt, blocks.size(), blocks);
    clip += size;
  }
  return out;
}

struct VoiceFile {
  const char *what;
  bool stretched;
  std::string err;
};

// Space every 2 s from the start: the menu opens a few seconds after the
// title is entered, with stretched clips as with the demo's own.
TEST(DamagedFiles, VoiceClipsStretchedByRepeatsKeepNeitherTheOpeningNorTheMenuShut) {
  const VoiceFile cases[] = {
      {"the demo's clips", false, ""},
      {"stretched clips", true, "ctvoice: a voice clip would play longer than 6 s: taken as damaged, not played\n"},
  };
  std::string keys;
  for (int t = 2; t <= 40; t += 2) keys += (keys.empty() ? "" : ",") + std::to_string(t) + ":SPACE";
  for (const VoiceFile &k : cases) {
    SCOPED_TRACE(k.what);
    std::string game = demo_copy("voice"), trace = work_dir() + "/voice_trace.txt";
    if (k.stretched) write_file(game + "/voice.dat", stretch_every_clip(read_file(game + "/voice.dat")));
    ProcResult r = game_run(game, " m v", 40, {"--keys", keys, "--trace-calls", trace});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, k.err);
    std::vector<Call> calls = read_trace(trace);
    size_t spoken = find_call(calls, "113E:010D", find_call(calls, "0FD8:000E"));
    ASSERT_LT(spoken, calls.size()) << "the opening never spoke";
    size_t next_song = find_call(calls, "030C:002C", spoken);
    ASSERT_LT(next_song, calls.size()) << "the opening stood at its clip";
    EXPECT_LT(calls[next_song].t - calls[spoken].t, 5.0);
    size_t title = find_call(calls, "0000:0B00", next_song);
    ASSERT_LT(title, calls.size()) << "the title never came";
    size_t menu = find_call(calls, "0000:0E9D", title);
    ASSERT_LT(menu, calls.size()) << "the menu never opened";
    EXPECT_LT(calls[menu].t - calls[title].t, 5.0);
  }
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

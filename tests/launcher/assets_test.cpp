// The asset scan on temporary folders.
#include <gtest/gtest.h>

#include <cstring>

#include "host/enhanced_music.h"
#include "launcher/assets.h"
#include "temp_folder.h"

namespace {

// These are the five files that readiness depends on; each test below writes them all, or all but
// one.
const char *const kRequired[] = {"kez.dat", "adlib.dat", "voice.dat", "stage.dat", "vsprite.pat"};

// The game folder is "game" inside a scratch working folder, so that the
// working-folder fallbacks ("work/...", "enhanced_music") can be laid out too.
class ScanTest : public ::testing::Test {
 protected:
  // root is declared before cwd, so it exists when cwd is built from its path, and members are
  // destroyed in reverse order, so root outlives cwd.
  TempFolder root;
  WorkingFolder cwd{root.path};
  AssetScanResult r;

  // "game" is created relative to the scratch working folder, which is why the tests can pass the
  // bare name "game".
  void SetUp() override { mkdir("game", 0755); }
  void fill_required(const std::string &dir = "game") {
    for (const char *name : kRequired) write_file(dir + "/" + name, "x");
  }
};

// With every required file present, ingest_scan returns 0 and reports ready.
TEST_F(ScanTest, LowerCaseNamesAreFoundButOtherCasingsAreNot) {
  fill_required();
  EXPECT_EQ(ingest_scan("game", &r), 0);
  EXPECT_EQ(r.ready, 1);
  EXPECT_STREQ(r.status, "Status: DOS Assets Verified & Ready");

  TempFolder other;
  for (const char *name : {"Kez.dat", "Adlib.dat", "Voice.dat", "Stage.dat", "Vsprite.pat"})
    write_file(other / name, "x");
  // Capitalised names count for none of the five flags, so the scan reports missing files and
  // returns 1.
  EXPECT_EQ(ingest_scan(other.path.c_str(), &r), 1);
  EXPECT_EQ(r.kez_dat + r.adlib_dat + r.voice_dat + r.stage_dat + r.vsprite_pat, 0);
  EXPECT_EQ(r.ready, 0);
  EXPECT_STREQ(r.status, "Status: Missing Required DOS Assets");
}

TEST_F(ScanTest, EachMissingRequiredFileIsReported) {
  for (const char *missing : kRequired) {
    TempFolder dir;
    for (const char *name : kRequired)
      if (name != missing) write_file(dir / name, "x");
    EXPECT_EQ(ingest_scan(dir.path.c_str(), &r), 1) << missing;
    EXPECT_EQ(r.kez_dat + r.adlib_dat + r.voice_dat + r.stage_dat + r.vsprite_pat, 4) << missing;
  }
}

// A directory named in upper case after the removed file still leaves kez_dat at 0.
TEST_F(ScanTest, AFolderNamedLikeADataFileDoesNotCount) {
  fill_required();
  std::remove("game/kez.dat");
  mkdir("game/KEZ.DAT", 0755);
  EXPECT_EQ(ingest_scan("game", &r), 1);
  EXPECT_EQ(r.kez_dat, 0);
}

// With no executable anywhere, exe stays empty while exe_ok is still 1.
TEST_F(ScanTest, NoExecutableStillCountsAsPresent) {
  fill_required();
  EXPECT_EQ(ingest_scan("game", &r), 0);
  EXPECT_EQ(r.exe_ok, 1);
  EXPECT_STREQ(r.exe, "");
}

// The cases rank names from lowest to highest as KEZ, KEZ_UNP2, KEZ_EN, KEZ_EN_FINAL, and a higher
// name wins whatever folder holds it. For the same name, a lower-case copy in game beats the
// upper-case copy in work.
TEST_F(ScanTest, ExecutablePrecedence) {
  struct Case {
    std::vector<std::string> files;
    const char *expected;
  } cases[] = {
      {{"game/KEZ.EXE"}, "game/KEZ.EXE"},
      {{"game/kez.exe"}, "game/kez.exe"},
      {{"game/KEZ.EXE", "work/KEZ_UNP2.EXE"}, "work/KEZ_UNP2.EXE"},
      {{"game/kez_unp2.exe", "work/KEZ_UNP2.EXE"}, "game/kez_unp2.exe"},
      {{"game/KEZ_UNP2.EXE", "game/KEZ_EN.EXE"}, "game/KEZ_EN.EXE"},
      {{"game/KEZ_EN.EXE", "work/KEZ_EN_FINAL.EXE"}, "work/KEZ_EN_FINAL.EXE"},
      {{"game/kez_en_final.exe", "work/KEZ_EN_FINAL.EXE"}, "game/kez_en_final.exe"},
  };
  // Each case gets a fresh working folder, so no files carry over. The return value is ignored
  // because the required files are absent.
  for (const Case &c : cases) {
    TempFolder dir;
    WorkingFolder in(dir.path);
    mkdir("game", 0755);
    mkdir("work", 0755);
    for (const std::string &f : c.files) write_file(f, "MZ");
    ingest_scan("game", &r);
    EXPECT_STREQ(r.exe, c.expected);
    EXPECT_EQ(r.exe_ok, 1);
  }
}

// The work entry is a directory, so the scan falls back to the lower-ranked KEZ_EN.EXE in game.
TEST_F(ScanTest, WorkFolderEntryThatIsAFolderIsPassedOver) {
  mkdir("work", 0755);
  mkdir("work/KEZ_EN_FINAL.EXE", 0755);
  write_file("game/KEZ_EN.EXE", "MZ");
  ingest_scan("game", &r);
  EXPECT_STREQ(r.exe, "game/KEZ_EN.EXE");
}

// A file path names the executable directly: the higher-ranked KEZ_EN_FINAL.EXE beside it is
// ignored, and the folder is the path up to the last separator.
TEST_F(ScanTest, AChosenFileGivesItsFolderAndIsTheExecutable) {
  fill_required();
  write_file("game/KEZ_EN_FINAL.EXE", "MZ");
  write_file("game/mine.exe", "MZ");
  EXPECT_EQ(ingest_scan("game/mine.exe", &r), 0);
  EXPECT_STREQ(r.folder, "game");
  EXPECT_STREQ(r.exe, "game/mine.exe");

  // A bare file name has no separator, so the folder becomes ".".
  write_file("loose.exe", "MZ");
  ingest_scan("loose.exe", &r);
  EXPECT_STREQ(r.folder, ".");
  EXPECT_STREQ(r.exe, "loose.exe");
}

// Here "a\b" is one directory name on disk. The folder is cut at whichever separator comes last,
// '/' in the first path and '\' in the second.
TEST_F(ScanTest, BackslashCountsAsASeparatorAndTheLaterOneWins) {
  mkdir("a\\b", 0755);
  write_file("a\\b/c.exe", "MZ");
  ingest_scan("a\\b/c.exe", &r);
  EXPECT_STREQ(r.folder, "a\\b");
  mkdir("d", 0755);
  write_file("d/e\\f.exe", "MZ");
  ingest_scan("d/e\\f.exe", &r);
  EXPECT_STREQ(r.folder, "d/e");
}

// Any run of trailing slashes is trimmed, but a path made only of slashes keeps a single "/".
TEST_F(ScanTest, TrailingSeparatorsAreDroppedButRootStays) {
  fill_required();
  EXPECT_EQ(ingest_scan("game///", &r), 0);
  EXPECT_STREQ(r.folder, "game");
  ingest_scan("/", &r);
  EXPECT_STREQ(r.folder, "/");
  ingest_scan("//", &r);
  EXPECT_STREQ(r.folder, "/");
}

// Filling the record with 11h shows that a failed scan clears the flags and the folder rather than
// leaving stale bytes. Missing, empty and null paths, and a null record, all return −1.
TEST_F(ScanTest, MissingOrEmptyPath) {
  std::memset(&r, 0x11, sizeof r);
  EXPECT_EQ(ingest_scan("nowhere", &r), -1);
  EXPECT_STREQ(r.status, "Path not found: nowhere");
  EXPECT_EQ(r.ready + r.exe_ok + r.kez_dat, 0);
  EXPECT_STREQ(r.folder, "");
  EXPECT_EQ(ingest_scan("", &r), -1);
  EXPECT_STREQ(r.status, "No folder or file selected.");
  EXPECT_EQ(ingest_scan(nullptr, &r), -1);
  EXPECT_STREQ(r.status, "No folder or file selected.");
  EXPECT_EQ(ingest_scan("game", nullptr), -1);
}

// A 600-character path still gives a status of exactly 255 characters.
TEST_F(ScanTest, LongMissingPathIsCutInTheStatus) {
  std::string path(600, 'q');
  EXPECT_EQ(ingest_scan(path.c_str(), &r), -1);
  EXPECT_EQ(std::strlen(r.status), 255u);
}

// Without the required files the scan returns 1 and ready stays 0, even though MT32.DAT in upper
// case, sc55.dat and an arranged track are all reported.
TEST_F(ScanTest, OptionalItemsAreReportedButNeverDecideReadiness) {
  write_file("game/MT32.DAT", "x");
  write_file("game/sc55.dat", "x");
  mkdir("game/enhanced_music", 0755);
  write_file("game/enhanced_music/title.ogg", "x");
  EXPECT_EQ(ingest_scan("game", &r), 1);
  EXPECT_EQ(r.mt32_dat, 1);
  EXPECT_EQ(r.sc55_dat, 1);
  EXPECT_EQ(r.arranged_tracks, 1);
  EXPECT_EQ(r.ready, 0);
}

TEST_F(ScanTest, ArrangedTracksInEachProbedFolder) {
  const char *folders[] = {"game/enhanced_music", "enhanced_music", "kez-torvin/enhanced_music",
                           "KezTorvin.app/Contents/Resources/enhanced_music"};
  for (const char *folder : folders) {
    TempFolder dir;
    WorkingFolder in(dir.path);
    mkdir("game", 0755);
    std::string path;
    // mkdir does not create parents, so each prefix ending before a '/' is made first.
    for (const char *p = folder; *p; ++p) {
      if (*p == '/') mkdir(path.c_str(), 0755);
      path += *p;
    }
    mkdir(folder, 0755);
    ingest_scan("game", &r);
    // An empty probe folder counts for nothing; one probe file in it is enough.
    EXPECT_EQ(r.arranged_tracks, 0) << folder;
    write_file(std::string(folder) + "/01.wav", "x");
    ingest_scan("game", &r);
    EXPECT_EQ(r.arranged_tracks, 1) << folder;
  }
  // "../Resources/enhanced_music" lies beside the working folder.
  TempFolder outer;
  mkdir((outer / "Resources").c_str(), 0755);
  mkdir((outer / "Resources/enhanced_music").c_str(), 0755);
  mkdir((outer / "MacOS").c_str(), 0755);
  mkdir((outer / "MacOS/game").c_str(), 0755);
  write_file(outer / "Resources/enhanced_music/stage1.ogg", "x");
  WorkingFolder in(outer / "MacOS");
  ingest_scan("game", &r);
  EXPECT_EQ(r.arranged_tracks, 1);
}

TEST(EnhancedMusicProbe, EveryProbeNameCountsAndOthersDoNot) {
  const char *names[] = {"title.ogg",    "title.wav",    "stage1.ogg",  "stage1.wav",
                         "intro.ogg",    "intro.wav",    "track_01.ogg", "track_01.wav",
                         "track01.ogg",  "track01.wav",  "01.ogg",      "01.wav"};
  for (const char *name : names) {
    TempFolder dir;
    write_file(dir / name, "x");
    EXPECT_EQ(enhanced_music_has_tracks(dir.path.c_str()), 1) << name;
  }
  TempFolder dir;
  // These are an upper-cased name, a track number outside the probe list and names not on it; with
  // only these present the probe finds nothing.
  for (const char *name : {"TITLE.OGG", "track_02.ogg", "boss.ogg", "1.ogg"}) write_file(dir / name, "x");
  EXPECT_EQ(enhanced_music_has_tracks(dir.path.c_str()), 0);
}

// A null or empty folder means enhanced_music under the working folder, so the result is 0 until
// that folder holds a probe file.
TEST(EnhancedMusicProbe, NullOrEmptyFolderMeansTheTrackFolder) {
  TempFolder dir;
  WorkingFolder in(dir.path);
  EXPECT_EQ(enhanced_music_has_tracks(nullptr), 0);
  mkdir("enhanced_music", 0755);
  write_file("enhanced_music/intro.wav", "x");
  EXPECT_EQ(enhanced_music_has_tracks(nullptr), 1);
  EXPECT_EQ(enhanced_music_has_tracks(""), 1);
}

// The upper-case query finds "voice.dat". The path written is cut to fit the buffer, at size − 1
// characters plus the terminator, and a null buffer of size 0 still reports the match.
TEST(CheckAsset, WritesTheMatchingPathBounded) {
  TempFolder dir;
  write_file(dir / "voice.dat", "x");
  char out[512] = "";
  EXPECT_EQ(check_asset_ci(dir.path.c_str(), "VOICE.DAT", out, sizeof out), 1);
  EXPECT_EQ(std::string(out), dir / "voice.dat");
  char small[8];
  EXPECT_EQ(check_asset_ci(dir.path.c_str(), "VOICE.DAT", small, sizeof small), 1);
  EXPECT_EQ(std::string(small), (dir / "voice.dat").substr(0, 7));
  EXPECT_EQ(check_asset_ci(dir.path.c_str(), "VOICE.DAT", nullptr, 0), 1);
  EXPECT_EQ(check_asset_ci(dir.path.c_str(), "STAGE.DAT", out, sizeof out), 0);
}

}  // namespace

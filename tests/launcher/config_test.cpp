// The settings file: where it lives, how it is read, the exact bytes written.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "launcher/launcher.h"
#include "temp_folder.h"

namespace {

// This is the exact text launcher_config_save writes for the default record, compared byte for
// byte below.
const char *const kDefaultFile =
    "# Kez Torvin Recomp Configuration\n"
    "\n"
    "[game]\n"
    "game_dir = kez-torvin\n"
    "exe_path = work/KEZ_EN_FINAL.EXE\n"
    "language = 0\n"
    "\n"
    "[video]\n"
    "scale = 3\n"
    "aspect_4_3 = 1\n"
    "fullscreen = 0\n"
    "\n"
    "[audio]\n"
    "sfx_mode = 0\n"
    "music_type = 0\n"
    "volume_master = 100\n"
    "volume_music = 100\n"
    "volume_sfx = 100\n"
    "volume_voice = 100\n"
    "\n"
    "[input]\n"
    "autofire = 1\n"
    "\n"
    "[cheats]\n"
    "infinite_shields = 0\n";

// Keeps an environment variable's value for the test and restores it.
struct EnvGuard {
  std::string name, old;
  bool had;
  // The old value is saved before changing anything; a null value unsets the variable instead of
  // setting it.
  EnvGuard(const char *n, const char *value) : name(n) {
    const char *v = std::getenv(n);
    had = v != nullptr;
    if (had) old = v;
    if (value)
      setenv(n, value, 1);
    else
      unsetenv(n);
  }
  // This puts back whatever the constructor found, including the absence of the variable.
  ~EnvGuard() {
    if (had)
      setenv(name.c_str(), old.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};

// dir comes before cwd, so the working folder exists when cwd enters it, and the tests work on
// "keztorvin.ini" in dir.
class ConfigTest : public ::testing::Test {
 protected:
  TempFolder dir;
  WorkingFolder cwd{dir.path};
  LauncherSettings s;

  LauncherSettings load_text(const std::string &text) {
    write_file("keztorvin.ini", text);
    LauncherSettings r;
    EXPECT_EQ(launcher_config_load(&r), 0);
    return r;
  }
};

// Filling the record with 5Ah first shows that loading sets every byte to the defaults; the memcmp
// also covers padding.
TEST_F(ConfigTest, FirstRunCreatesAnEmptyFileAndKeepsTheDefaults) {
  std::memset(&s, 0x5A, sizeof s);
  EXPECT_EQ(launcher_config_load(&s), 0);
  EXPECT_TRUE(exists("keztorvin.ini"));
  EXPECT_EQ(read_file("keztorvin.ini"), "");
  LauncherSettings d;
  launcher_config_defaults(&d);
  EXPECT_EQ(std::memcmp(&s, &d, sizeof s), 0);
  EXPECT_STREQ(d.game_dir, "kez-torvin");
  EXPECT_STREQ(d.exe_path, "work/KEZ_EN_FINAL.EXE");
  EXPECT_EQ(d.scale, 3);
  EXPECT_EQ(d.volume_voice, 100);
}

// Section headers are ignored, keys must be lower case, and spaces, tabs and '\r' are trimmed. The
// last assignment wins, and the value splits at the first '='. Numbers take their leading digits,
// clamp to INT_MAX or INT_MIN and are not range-checked, and text with no digits reads as 0. Keys
// not given, such as autofire, keep their defaults.
TEST_F(ConfigTest, ReaderTrimsSplitsAndTakesTheLastLine) {
  LauncherSettings r = load_text(
      "[video]\n"
      " \tgame_dir \t=  my games/kez  \r\n"
      "SCALE = 2\n"
      "scale = 2\n"
      "no equals sign here\n"
      "scale=4\n"
      "exe_path =\n"
      "volume_master = 250\n"
      "aspect_4_3 = letters\n"
      "fullscreen = 1abc\n"
      "music_type = -7\n"
      "volume_sfx = 99999999999999\n"
      "volume_voice = -99999999999999\n"
      "unknown = 5\n"
      "language = 2 = 3\n");
  EXPECT_STREQ(r.game_dir, "my games/kez");
  EXPECT_EQ(r.scale, 4);
  EXPECT_STREQ(r.exe_path, "");
  EXPECT_EQ(r.volume_master, 250);
  EXPECT_EQ(r.aspect_4_3, 0);
  EXPECT_EQ(r.fullscreen, 1);
  EXPECT_EQ(r.music_type, -7);
  EXPECT_EQ(r.volume_sfx, INT_MAX);
  EXPECT_EQ(r.volume_voice, INT_MIN);
  EXPECT_EQ(r.language, 2);
  EXPECT_EQ(r.autofire, 1);
}

TEST_F(ConfigTest, LongLinesAreReadInPieces) {
  std::string long_value(700, 'x');
  // The second piece of the first line is a line of its own: "scale = 2".
  std::string first = "game_dir = " + std::string(500, 'y') + "scale = 2\n";
  LauncherSettings r = load_text(first + "exe_path = " + long_value.substr(0, 490) + "\n");
  EXPECT_EQ(std::strlen(r.game_dir), 500u);
  EXPECT_EQ(r.scale, 2);
  EXPECT_EQ(std::string(r.exe_path), long_value.substr(0, 490));
}

// A FIFO would block the start until something writes to it, a link to
// /dev/zero would be read for ever: both are passed over for the per-user
// folder's file.
TEST_F(ConfigTest, FifosAndDevicesAreNotSettingsFiles) {
  TempFolder home;
  EnvGuard x("XDG_CONFIG_HOME", home.path.c_str());
  for (int kind : {0, 1}) {
    std::remove("keztorvin.ini");
    ASSERT_EQ(kind ? symlink("/dev/zero", "keztorvin.ini") : mkfifo("keztorvin.ini", 0644), 0);
    mkdir((home / "KezTorvin").c_str(), 0755);
    write_file(home / "KezTorvin/keztorvin.ini", "scale = 2\n");
    LauncherSettings r;
    EXPECT_EQ(launcher_config_load(&r), 0) << kind;
    EXPECT_EQ(r.scale, 2) << kind;
  }
}

// The 4096th line is still read and the 4097th is not, so scale stays 2.
TEST_F(ConfigTest, ReadingStopsAfterFourThousandLines) {
  std::string lines;
  for (int i = 0; i < 4095; ++i) lines += "# filler\n";
  EXPECT_EQ(load_text(lines + "scale = 2\nscale = 4\n").scale, 2);
}

// After the save, only the final file is left and no temporary file remains.
TEST_F(ConfigTest, WriterProducesTheFixedLayout) {
  launcher_config_defaults(&s);
  ASSERT_EQ(launcher_config_save(&s), 0);
  EXPECT_EQ(read_file("keztorvin.ini"), kDefaultFile);
  EXPECT_FALSE(exists("keztorvin.ini.tmp"));
}

// The round trip covers a zero scale, a negative volume and paths with spaces, and must rebuild
// the record byte for byte.
TEST_F(ConfigTest, SaveThenLoadGivesTheSameRecord) {
  launcher_config_defaults(&s);
  std::strcpy(s.game_dir, "/games/kez torvin");
  std::strcpy(s.exe_path, "/games/kez torvin/KEZ.EXE");
  s.scale = 0;
  s.fullscreen = 1;
  s.sfx_mode = 2;
  s.music_type = 7;
  s.volume_music = -5;
  s.infinite_shields = 1;
  s.language = 3;
  ASSERT_EQ(launcher_config_save(&s), 0);
  LauncherSettings r;
  ASSERT_EQ(launcher_config_load(&r), 0);
  EXPECT_EQ(std::memcmp(&s, &r, sizeof s), 0);
}

// A directory at the temporary file's name makes the save fail with −1 and leaves the existing
// file unchanged.
TEST_F(ConfigTest, FailedSaveLeavesTheOldFileWhole) {
  write_file("keztorvin.ini", "scale = 2\n");
  ASSERT_EQ(mkdir("keztorvin.ini.tmp", 0755), 0);
  launcher_config_defaults(&s);
  EXPECT_EQ(launcher_config_save(&s), -1);
  EXPECT_EQ(read_file("keztorvin.ini"), "scale = 2\n");
}

// A working folder that has been removed cannot hold the settings file,
// even for root.
class ConfigFallbackTest : public ::testing::Test {
 protected:
  TempFolder home;
  TempFolder gone;
  WorkingFolder cwd{gone.path};
  void SetUp() override { ASSERT_EQ(rmdir(gone.path.c_str()), 0); }
};

// The first load finds no file and returns −1, but it already creates the missing a/b/KezTorvin
// chain that the save then writes into.
TEST_F(ConfigFallbackTest, XdgFolderIsMadeWithItsParentsAndThenHoldsTheFile) {
  EnvGuard xdg("XDG_CONFIG_HOME", (home / "a/b").c_str());
  LauncherSettings s;
  EXPECT_EQ(launcher_config_load(&s), -1);
  EXPECT_TRUE(exists(home / "a/b/KezTorvin"));
  s.scale = 2;
  ASSERT_EQ(launcher_config_save(&s), 0);
  EXPECT_TRUE(exists(home / "a/b/KezTorvin/keztorvin.ini"));
  LauncherSettings r;
  EXPECT_EQ(launcher_config_load(&r), 0);
  EXPECT_EQ(r.scale, 2);
}

// An unset or relative XDG_CONFIG_HOME falls back to $HOME/.config/KezTorvin.
TEST_F(ConfigFallbackTest, HomeConfigFolderWhenXdgIsUnsetOrRelative) {
  for (const char *xdg : {static_cast<const char *>(nullptr), "relative/path"}) {
    EnvGuard x("XDG_CONFIG_HOME", xdg);
    EnvGuard h("HOME", home.path.c_str());
    LauncherSettings s;
    launcher_config_defaults(&s);
    ASSERT_EQ(launcher_config_save(&s), 0);
    EXPECT_EQ(read_file(home / ".config/KezTorvin/keztorvin.ini"), kDefaultFile);
  }
}

// With no folder available, load still fills in the defaults before returning −1, and save fails.
TEST_F(ConfigFallbackTest, NoFolderAtAllGivesDefaultsAndFailedSaves) {
  EnvGuard x("XDG_CONFIG_HOME", nullptr);
  EnvGuard h("HOME", nullptr);
  LauncherSettings s;
  EXPECT_EQ(launcher_config_load(&s), -1);
  EXPECT_STREQ(s.game_dir, "kez-torvin");
  EXPECT_EQ(launcher_config_save(&s), -1);
}

}  // namespace

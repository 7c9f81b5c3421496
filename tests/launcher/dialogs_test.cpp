// The Linux choosers, run against stand-in zenity and kdialog programs
// placed alone on PATH.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "launcher/dialogs.h"
#include "temp_folder.h"

namespace {

// A prompt that a shell would have taken apart.
const char *const kPrompt = "Pick $(touch pwned) `x` \"it\"; 'now' *";

// Each test gets its own bin folder, which becomes the whole PATH, so only the fake choosers
// written there can run; the data folder holds a real subfolder and file for those fakes to answer
// with.
class DialogTest : public ::testing::Test {
 protected:
  TempFolder bin, data;
  std::string old_path;

  void SetUp() override {
    // getenv may return null, so an unset PATH is kept as empty and TearDown still has a value to
    // restore.
    old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // PATH is replaced rather than extended, so no real zenity or kdialog is reachable, and a test
    // that writes no fake sees no chooser at all.
    setenv("PATH", bin.path.c_str(), 1);
    // The real "folder" and "file.exe" let a printed answer name something that exists, in
    // contrast with the "absent" case below.
    mkdir((data / "folder").c_str(), 0755);
    write_file(data / "file.exe", "MZ");
  }
  void TearDown() override { setenv("PATH", old_path.c_str(), 1); }

  // A chooser that records its arguments, prints `output` and exits with `code`.
  void fake(const char *name, const std::string &output, int code) {
    // The script writes each argument on its own line into data/<name>.args, so a prompt full of
    // shell characters must appear as one whole line; output is wrapped in single quotes and
    // printed verbatim, trailing newline included.
    std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                         (data / name) + ".args'\nprintf '%s' '" + output + "'\nexit " +
                         std::to_string(code) + "\n";
    write_file(bin / name, script);
    chmod((bin / name).c_str(), 0755);
  }
  // read_file returns an empty string when the fake never ran and left no .args file.
  std::string args_of(const char *name) { return read_file(data / name + ".args"); }
};

TEST_F(DialogTest, ZenityFolderChoiceWithThePromptPassedWhole) {
  fake("zenity", data / "folder\n", 0);
  char out[512] = "unchanged";
  ASSERT_EQ(native_dialog_browse_folder(kPrompt, out, sizeof out), 0);
  EXPECT_EQ(std::string(out), data / "folder");
  // Zenity gets the title joined to its flag as a single argument, exactly as kPrompt was given.
  EXPECT_EQ(args_of("zenity"),
            std::string("--file-selection\n--title=") + kPrompt + "\n--directory\n");
  // No "pwned" file in either folder shows that the $(touch pwned) inside kPrompt was never run by
  // a shell.
  EXPECT_FALSE(exists(data / "pwned"));
  EXPECT_FALSE(exists(bin / "pwned"));
}

TEST_F(DialogTest, ZenityFileChoice) {
  fake("zenity", data / "file.exe\n", 0);
  char out[512];
  ASSERT_EQ(native_dialog_browse_file("Select", out, sizeof out), 0);
  EXPECT_EQ(std::string(out), data / "file.exe");
  EXPECT_EQ(args_of("zenity"), "--file-selection\n--title=Select\n");
}

TEST_F(DialogTest, KdialogWhenZenityIsMissing) {
  fake("kdialog", data / "folder\n", 0);
  char out[512];
  ASSERT_EQ(native_dialog_browse_folder("Where", out, sizeof out), 0);
  EXPECT_EQ(std::string(out), data / "folder");
  // kdialog takes the title as a separate argument and is given "." as its starting place.
  EXPECT_EQ(args_of("kdialog"), "--title\nWhere\n--getexistingdirectory\n.\n");
  fake("kdialog", data / "file.exe\n", 0);
  ASSERT_EQ(native_dialog_browse_file("What", out, sizeof out), 0);
  EXPECT_EQ(args_of("kdialog"), "--title\nWhat\n--getopenfilename\n.\n");
}

// An empty answer with exit code 1 is a cancel; the missing kdialog.args proves kdialog was never
// tried after it.
TEST_F(DialogTest, CancelInZenityDoesNotFallBackToKdialog) {
  fake("zenity", "", 1);
  fake("kdialog", data / "folder\n", 0);
  char out[512] = "unchanged";
  EXPECT_EQ(native_dialog_browse_folder("x", out, sizeof out), -1);
  EXPECT_STREQ(out, "unchanged");
  EXPECT_FALSE(exists(data / "kdialog.args"));
}

// With bin empty, neither chooser exists; both calls return -1 and leave out untouched.
TEST_F(DialogTest, NoChooserAtAll) {
  char out[512] = "unchanged";
  EXPECT_EQ(native_dialog_browse_folder("x", out, sizeof out), -1);
  EXPECT_EQ(native_dialog_browse_file("x", out, sizeof out), -1);
  EXPECT_STREQ(out, "unchanged");
}

// In every case the fake exits 0, yet the printed answer must be refused without writing to out.
TEST_F(DialogTest, PathsThatDoNotFitAreRefused) {
  struct Case {
    std::string printed;
    bool folder;
    size_t out_size;
    const char *why;
  } cases[] = {
      {data / "file.exe\n", true, 512, "a file for a folder"},
      {data / "folder\n", false, 512, "a folder for a file"},
      {data / "absent\n", true, 512, "no such path"},
      {"folder\n", true, 512, "relative"},
      {"\n", true, 512, "empty"},
      {data / "folder\n", true, (data / "folder").size(), "one byte short"},
      {data / "folder\n" + std::string(5000, 'x'), true, 512, "endless output"},
  };
  for (const Case &c : cases) {
    // Working inside data makes the bare "folder" name a real folder here, so that case fails for
    // being relative, not for being absent.
    WorkingFolder in(data.path);
    fake("zenity", c.printed, 0);
    // The buffer is far larger than any out_size used, so a call that ignored the size would show
    // up as a changed string rather than an overrun.
    char out[8192] = "unchanged";
    int rc = c.folder ? native_dialog_browse_folder("x", out, c.out_size)
                      : native_dialog_browse_file("x", out, c.out_size);
    EXPECT_EQ(rc, -1) << c.why;
    EXPECT_STREQ(out, "unchanged") << c.why;
  }
}

TEST_F(DialogTest, ExactFitIsAccepted) {
  fake("zenity", data / "folder\n", 0);
  // The size is the path length plus one, so the path and its terminating NUL fill the buffer
  // exactly.
  std::vector<char> out((data / "folder").size() + 1);
  EXPECT_EQ(native_dialog_browse_folder("x", out.data(), out.size()), 0);
  EXPECT_EQ(std::string(out.data()), data / "folder");
}

}  // namespace

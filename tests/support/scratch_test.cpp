#include "tests/support/scratch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/capture.h"

namespace {

bool is_dir(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder is empty when made, under TMPDIR, and removed with its content
// on a pass; a failed test's folder stays and is named.
TEST(Scratch, RemovedOnPassKeptAndNamedOnFailure) {
  const std::string base = scratch_dir();
  ASSERT_EQ(setenv("TMPDIR", base.c_str(), 1), 0);
  for (bool keep : {false, true}) {
    ScratchDir d("probe");
    EXPECT_EQ(d.path.rfind(base + "/probe_", 0), 0u) << d.path;
    ASSERT_TRUE(is_dir(d.path));
    EXPECT_EQ(std::system(("test -z \"$(ls -A '" + d.path + "')\"").c_str()), 0) << "not empty";
    std::ofstream(d / "file") << "x";
    const std::string path = d.path;
    kit_capture_stdout();
    d.settle(keep);
    EXPECT_EQ(kit_captured_stdout(), keep ? "scratch folder kept: " + path + "\n" : "");
    EXPECT_EQ(is_dir(path), keep) << path;
    EXPECT_TRUE(d.path.empty()) << "settled twice";
  }
  unsetenv("TMPDIR");
}

TEST(Scratch, TheTestsFolderIsOneFolderForTheWholeTest) {
  const std::string dir = scratch_dir();
  EXPECT_TRUE(is_dir(dir));
  EXPECT_EQ(scratch_dir(), dir);
  EXPECT_EQ(scratch_path("a"), dir + "/a");
  EXPECT_NE(dir.find("TheTestsFolderIsOneFolderForTheWholeTest"), std::string::npos) << dir;
}

// A child of a fork that ends through exit() settles nothing of its parent's.
TEST(Scratch, OnlyTheProcessThatMadeAFolderSettlesIt) {
  ScratchDir d("shared");
  pid_t child = fork();
  if (child == 0) {
    d.settle(false);
    _exit(0);
  }
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  EXPECT_TRUE(is_dir(d.path));
}

}  // namespace

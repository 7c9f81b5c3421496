// Runs of the real program on the demo data set: how far the port gets.
#include <gtest/gtest.h>

#include <string>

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

// The port's honest state: start-up gets through the data files and the
// handlers, then stops at the first routine nobody has translated yet.
// With AdLib music the FM chip's set-up runs first.
TEST(GameRun, StartupRunsUntilTheFirstMissingRoutine) {
  std::string game = demo_copy("startup");
  for (const char *tail : {" i v", " a v"}) {
    ProcResult r = run({"--headless", "--seconds", "5", "--game", game, "--args", tail});
    EXPECT_EQ(r.err.rfind("call to 030C:0CBE: no recompiled or native function\n", 0), 0u) << tail << ": " << r.err;
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace

// A window run whose audio driver cannot open goes on without sound.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/process.h"

namespace {

// The line comes when the host starts, before the game runs; the game's
// own run is another test's business. The GL driver behind the offscreen
// window keeps allocations past exit.
TEST(SilentAudio, WindowRunWithoutADeviceSaysSoAndGoesOn) {
  ProcResult r = run({"--no-launcher", "--seconds", "1", "--game", demo_data()},
                     "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=no-such-driver ASAN_OPTIONS=detect_leaks=0");
  EXPECT_EQ(r.err.rfind("audio: no output device, continuing silently\n", 0), 0u) << r.err;
}

}  // namespace

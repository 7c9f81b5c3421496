// Whole runs of a small program under the host, the way main runs the game:
// platform, mixer, vector table and poll, then the program's main routine at
// 0000:0175, which only the exit callback (the time limit) ends.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/audio.h"
#include "game/guest.h"
#include "game/system/system_vars.h"
#include "host/poll.h"
#include "runtime/dos.h"
#include "runtime/machine.h"
#include "runtime/unwind.h"
#include "tests/support/scratch.h"
#include "tests/support/testkit.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
// The GL driver behind an offscreen window keeps allocations for good.
using GlDriverAllocations = __lsan::ScopedDisabler;
#else
struct GlDriverAllocations {
  GlDriverAllocations() {}
};
#endif

constexpr uint16_t kRunMainOff = 0x0175;
constexpr int kShotWidth = 320, kShotHeight = 200;
constexpr int kRunMixRate = 44100;

[[noreturn]] inline void host_run_exit(int status) { throw RtExitRequest{status}; }

// Starts the host around the machine as it stands; the mixer asks for a
// device only when open_audio is set. Returns platform_init's result.
inline int host_run_start(const PlatformSettings &s, bool open_audio) {
  int r = platform_init(&s);
  if (r != 0) return r;
  audio_init(kRunMixRate, open_audio ? 1 : 0);
  platform_install();
  platform_set_exit(host_run_exit);
  return 0;
}

// Far-calls the main routine until the run ends, then shuts the host down.
inline void host_run_main() {
  EXPECT_THROW(kit_call(0, kRunMainOff), RtExitRequest);
  platform_shutdown();
  audio_shutdown();
}

inline std::string read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Pixels that differ, the first few reported.
inline int shot_differences(const std::vector<uint32_t> &got, const std::vector<uint32_t> &want) {
  int wrong = 0;
  for (int y = 0; y < kShotHeight; ++y)
    for (int x = 0; x < kShotWidth; ++x) {
      size_t i = size_t(y * kShotWidth + x);
      if (got[i] != want[i] && wrong++ < 10)
        ADD_FAILURE() << "pixel " << x << "," << y << std::hex << ": " << got[i] << " not " << want[i];
    }
  return wrong;
}

// A colour of the game's master palette as a screenshot shows it: the
// DAC's 6-bit components widened to 8 bits, as 0xRRGGBB.
inline uint32_t host_run_palette_rgb(int colour) {
  FarPtr pal = sysv::palette.get();
  uint32_t v = 0;
  for (int k = 0; k < 3; ++k) {
    uint8_t c = rd8(pal.seg, uint16_t(pal.off + 3 * colour + k));
    v = v << 8 | uint32_t(c << 2 | c >> 4);
  }
  return v;
}

// Runs `program` in place of the game's main routine on the demo data set,
// headless for `seconds` with the game's data segment and stack, and
// returns the screenshot taken 0.1 s before the end (empty when none was
// written).
inline std::vector<uint32_t> host_run_demo_shot(GuestFn program, const std::string &name, double seconds = 0.5);

// A 320 x 200 screenshot as 0xRRGGBB pixels, row by row; empty when the
// file is not one.
using ShotPicture = std::vector<uint32_t>;
inline ShotPicture read_ppm(const std::string &bytes) {
  constexpr size_t kHeaderBytes = 15;  // "P6\n320 200\n255\n"
  ShotPicture p;
  if (bytes.size() != kHeaderBytes + size_t(kShotWidth) * kShotHeight * 3 || bytes.compare(0, 2, "P6") != 0) return p;
  for (size_t i = kHeaderBytes; i < bytes.size(); i += 3)
    p.push_back(uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]));
  return p;
}

// Sets an environment variable for the life of the guard.
class EnvGuard {
 public:
  EnvGuard(const char *name, const char *value) : name_(name) {
    const char *old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value, 1);
  }
  ~EnvGuard() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }
  EnvGuard(const EnvGuard &) = delete;
  EnvGuard &operator=(const EnvGuard &) = delete;

 private:
  const char *name_;
  bool had_;
  std::string old_;
};

// Held by a test for the life of its offscreen window: the GL driver's
// allocations kept out of the leak check, and no shader cache of the
// driver's written to the user's cache folder.
struct GlDriver {
  GlDriverAllocations allocations;
  EnvGuard no_shader_cache{"MESA_SHADER_CACHE_DISABLE", "true"};
};

inline std::vector<uint32_t> host_run_demo_shot(GuestFn program, const std::string &name, double seconds) {
  constexpr uint16_t kGameStackTop = 0x2CBE;
  constexpr double kShotBeforeEnd = 0.1;
  const std::string demo = std::string(KEZ_BINARY_DIR) + "/demo-data";
  const std::string shot = scratch_path(name + ".ppm");
  const std::string shots = std::to_string(seconds - kShotBeforeEnd) + ":" + shot;
  kit_reset();
  far_register(0, kRunMainOff, program, "main");  // stands before the game's own
  if (machine_start(nullptr, demo.c_str(), " a v", false) != 0) {
    ADD_FAILURE() << "machine_start on " << demo;
    return {};
  }
  dos_exit_hook = on_exit_request;
  g_cpu.ds = g_cpu.es = g_cpu.ss = static_cast<uint16_t>(g_load_seg + kDataSeg);
  g_cpu.sp = kGameStackTop;
  PlatformSettings s{};
  s.headless = 1;
  s.seconds = seconds;
  s.shots = shots.c_str();
  if (host_run_start(s, false) != 0) {
    ADD_FAILURE() << "host_run_start";
    return {};
  }
  host_run_main();
  return read_ppm(read_file(shot));
}

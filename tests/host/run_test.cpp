// Whole runs of a small program under the host: a main loop at 0000:0175
// that takes the poll budget and a timer handler that draws and counts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>
#include <cstdlib>
#include <string>

#include "runtime/memory.h"
#include "runtime/ports.h"
#include "runtime/vga.h"
#include "tests/host/host_run.h"
#include "tests/support/scratch.h"

namespace {

constexpr uint16_t kTimerSeg = 0x0100;
constexpr uint16_t kTimerOff = 0x0040;
constexpr uint16_t kCountSeg = 0x3000;

// A window run ends once it has presented this many frames and taken as
// many timer interrupts, however long a busy machine takes for them; a
// headless run ends at its time limit.
uint64_t g_frames_wanted;

int program_main(CpuState *c) {
  for (;;) {
    rt_poll_tick(c, image_addr(0, kRunMainOff));
    if (g_frames_wanted && g_pump.counts.frames >= g_frames_wanted && rd16(kCountSeg, 0) >= g_frames_wanted)
      host_run_exit(0);
  }
}

int program_timer(CpuState *c) {
  uint16_t n = rd16(kCountSeg, 0);
  wr16(kCountSeg, 0, static_cast<uint16_t>(n + 1));
  wr8(0xA000, static_cast<uint16_t>(n * 7), static_cast<uint8_t>(n));
  c->sp = static_cast<uint16_t>(c->sp + 4);
  cpu_set_flags_word(c, pop16(c));
  return 0;
}

// Runs the program to its time limit; the settings' headless flag decides
// the kind of run. Returns platform_init's result.
int run_program(PlatformSettings s) {
  kit_reset();
  vga_reset(&g_vga);
  for (int i = 0; i < 256; ++i) g_vga.dac_palette[i][0] = static_cast<uint8_t>(i & 63);
  g_io.pit_reload[0] = 0x4000;
  int r = host_run_start(s, false);
  if (r != 0) return r;
  far_register(0, kRunMainOff, program_main, "main");
  far_register(kTimerSeg, kTimerOff, program_timer, "timer");
  wr16(0, 0x20, kTimerOff);
  wr16(0, 0x22, static_cast<uint16_t>(g_load_seg + kTimerSeg));
  host_run_main();
  return 0;
}

TEST(HostRun, HeadlessShotsAndRecordedFramesAreByteIdenticalOnTwoRuns) {
  const std::string &base = scratch_dir();
  std::string got[2];
  for (int n = 0; n < 2; ++n) {
    std::string dir = base + "/" + std::to_string(n);
    mkdir(dir.c_str(), 0755);
    std::string shots = "0:" + dir + "/a.ppm,0.25:" + dir + "/b.ppm";
    PlatformSettings s{};
    s.headless = 1;
    s.seconds = 0.5;
    s.shots = shots.c_str();
    s.record_frames = dir.c_str();
    s.record_fps = 10;
    ASSERT_EQ(run_program(s), 0);
    for (const char *f : {"a.ppm", "b.ppm", "frame_000000.ppm", "frame_000004.ppm"}) {
      std::string bytes = read_file(dir + "/" + f);
      EXPECT_EQ(bytes.size(), 15u + 320 * 200 * 3) << f;
      got[n] += bytes;
    }
    EXPECT_EQ(read_file(dir + "/frame_000005.ppm"), "");
  }
  EXPECT_EQ(got[0], got[1]);
  EXPECT_NE(read_file(base + "/0/a.ppm"), read_file(base + "/0/b.ppm"));
}

TEST(HostRun, WindowRunPresentsFramesNoFasterThanTheEmulatedRefresh) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  GlDriver gl_driver;
  PlatformSettings s{};  // no time limit: the run ends on its frames
  s.scale = 1;
  s.aspect_4_3 = 1;
  g_frames_wanted = 5;
  int r = run_program(s);
  g_frames_wanted = 0;
  ASSERT_EQ(r, 0);
  uint64_t elapsed_us = platform_now_us();
  EXPECT_GE(g_pump.counts.frames, 5u);
  EXPECT_LE(g_pump.counts.frames, uint64_t(elapsed_us / kFramePeriodUs));
}

// However long opening the window took, the clock starts at install: it
// can show no more than the time since, as the host's own counter measures it.
TEST(HostRun, WindowClockStartsWhenTheHostIsReady) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  GlDriver gl_driver;
  kit_reset();
  PlatformSettings s{};
  s.seconds = 0.3;
  s.scale = 1;
  ASSERT_EQ(platform_init(&s), 0);
  audio_init(kRunMixRate, 0);
  constexpr useconds_t kSlowWindowUs = 400000;  // longer than the run itself
  usleep(kSlowWindowUs);
  uint64_t before = SDL_GetPerformanceCounter();
  platform_install();
  uint64_t now = platform_now_us();
  uint64_t since_install_us = clock_ticks_to_us(SDL_GetPerformanceCounter() - before, SDL_GetPerformanceFrequency());
  double first_tick_us = g_pump.next_irq0_us;
  double tick_period_us = 1e6 / pit_ch0_hz();
  platform_shutdown();
  audio_shutdown();
  EXPECT_LE(now, since_install_us);
  EXPECT_LE(first_tick_us, double(since_install_us) + tick_period_us);
}

}  // namespace

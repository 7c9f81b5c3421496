// A headless run of the first stage's background on the demo data set:
// unchained mode, the real start-up loader, the scenery build for stage
// index 0, one scenery update and one background frame, the page shown by
// the blitter. The screenshot must hold the sky's gradient rows and the
// four band layers, each scrolled by its first step.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/flow/flow_vars.h"
#include "game/system/system_vars.h"
#include "tests/host/host_run.h"

namespace {

const uint32_t kAt = image_addr(0, kRunMainOff);

int stage_main(CpuState *c) {
  game_call(c, nullptr, 0x04A4, 0x00A2);  // set_mode_y
  game_call(c, nullptr, 0x116B, 0x0004);  // start-up loader
  FarPtr pal = sysv::palette.get();
  game_call(c, nullptr, 0x04A4, 0x0B74, {pal.off, pal.seg, 0, 256});
  flowv::stage_index.set(0);
  game_call(c, nullptr, 0x0E39, 0x000C);  // scenery build
  game_call(c, nullptr, 0x0E39, 0x090F);  // scenery update
  game_call(c, nullptr, 0x04A4, 0x0104);  // background
  game_call(c, nullptr, 0x10A7, 0x070C);  // show the draw page
  game_call(c, nullptr, 0x04A4, 0x1107);  // and draw into the other
  for (;;) rt_poll_tick(c, kAt);
}

uint8_t sprite_pixel(int id, int row, int col) {
  FarPtr px = sysv::sprite_pixels(id).get();
  return rd8(px.seg, uint16_t(px.off + row * sysv::sprite_width(id) + col));
}

// The sky in ten-row bands from colour BFh, then the layers from the
// bottom up, each scrolled left by its speed and wrapped at its width.
ShotPicture expected_picture() {
  ShotPicture p(size_t(kShotWidth) * kShotHeight);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < kShotWidth; ++x) p[size_t(y * kShotWidth + x)] = host_run_palette_rgb(0xBF - y / 10);
  struct Layer {
    int top, speed;
  };
  const Layer layers[] = {{180, 16}, {166, 5}, {156, 3}, {150, 2}};
  for (int j = 0; j < 4; ++j) {
    int id = 24 + j;
    int w = sysv::sprite_width(id), h = sysv::sprite_height(id);
    for (int r = 0; r < h; ++r)
      for (int x = 0; x < kShotWidth; ++x) {
        uint8_t v = sprite_pixel(id, r, (x + layers[j].speed) % w);
        p[size_t((layers[j].top + r) * kShotWidth + x)] = host_run_palette_rgb(v ? v : 0xAF);
      }
  }
  return p;
}

TEST(StageBackgroundRun, ScreenshotShowsTheSkyAndTheBandLayers) {
  ShotPicture got = host_run_demo_shot(stage_main, "stage_background");
  ASSERT_FALSE(got.empty());

  // The band sprites have the sizes the page layout is made for.
  const int sizes[4][2] = {{80, 20}, {64, 14}, {40, 10}, {20, 6}};
  for (int j = 0; j < 4; ++j) {
    ASSERT_EQ(sysv::sprite_width(24 + j), sizes[j][0]);
    ASSERT_EQ(sysv::sprite_height(24 + j), sizes[j][1]);
  }
  ShotPicture want = expected_picture();
  EXPECT_EQ(shot_differences(got, want), 0);
  // The gradient is visible: neighbouring sky bands differ.
  EXPECT_NE(got[size_t(5 * kShotWidth)], got[size_t(15 * kShotWidth)]);
}

}  // namespace

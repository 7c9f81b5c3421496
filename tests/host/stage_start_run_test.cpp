// A headless run of a new game's first stage start on the demo data set:
// the ship reset, the stage start with its title card and fades, then the
// caller's fade-in. The screenshot must hold the status display of a new
// game where the renderer places it: the panel, score "00", "STAGE 1",
// six shield cells and five lives.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/flow/flow_vars.h"
#include "game/player/player_vars.h"
#include "game/system/system_vars.h"
#include "tests/host/host_run.h"

namespace {

const uint32_t kAt = image_addr(0, kRunMainOff);
// Three fades of 48 refreshes each, the loading and a margin.
constexpr double kRunSeconds = 3.0;

int stage_main(CpuState *c) {
  game_call(c, nullptr, 0x04A4, 0x00A2);  // set_mode_y
  game_call(c, nullptr, 0x116B, 0x0004);  // start-up loader
  flowv::stage_index.set(0);
  game_call(c, nullptr, 0x0D81, 0x0002);  // ship reset
  game_call(c, nullptr, 0x0D24, 0x0006);  // items clear
  game_call(c, nullptr, 0x0000, 0x27FF);  // stage start
  game_call(c, nullptr, 0x04A4, 0x0CCA, {0});
  for (;;) rt_poll_tick(c, kAt);
}

// The status display painted in its order; only the pixels it paints are
// compared.
struct Status {
  std::vector<int> colour = std::vector<int>(size_t(kShotWidth) * kShotHeight, -1);

  void put(int x, int y, int v) {
    if (x >= 0 && x < kShotWidth && y >= 0 && y < kShotHeight) colour[size_t(y * kShotWidth + x)] = v;
  }
  void sprite(int id, int cx, int cy) {
    FarPtr px = sysv::sprite_pixels(id).get();
    int w = sysv::sprite_width(id), h = sysv::sprite_height(id);
    for (int r = 0; r < h; ++r)
      for (int k = 0; k < w; ++k) {
        uint8_t v = rd8(px.seg, uint16_t(px.off + r * w + k));
        if (v) put(cx - w / 2 + k, cy - h / 2 + r, v);
      }
  }
  void text(int x, int y, const std::string &s, int v) {
    FarPtr font = sysv::font_small.get();
    for (size_t i = 0; i < s.size(); ++i)
      for (int r = 0; r < 8; ++r) {
        uint8_t bits = rd8(font.seg, uint16_t(font.off + 8 * (s[i] - 0x20) + r));
        for (int k = 0; k < 8; ++k)
          if (bits & (0x80 >> k)) put(x + 8 * int(i) + k, y + r, v);
      }
  }
};

TEST(StageStartRun, NewGamesFirstFrameShowsTheStatusDisplay) {
  ShotPicture got = host_run_demo_shot(stage_main, "stage_start", kRunSeconds);
  ASSERT_FALSE(got.empty());
  ASSERT_EQ(plyv::player_lives.get(), 5);
  ASSERT_EQ(plyv::player_shield.get(), 6);

  Status want;
  want.sprite(0x17, 159, 10);
  want.text(16, 11, "00", 47);
  want.text(256, 11, "STAGE 1", 47);
  want.sprite(0xAE, 240, 192);
  for (int i = 1; i <= 6; ++i) want.text((i + 30) * 8, 188, "~", 3);
  want.sprite(0x69, 9, 192);
  want.text(24, 188, "5", 3);
  int painted = 0, wrong = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    if (want.colour[i] < 0) continue;
    ++painted;
    if (got[i] != host_run_palette_rgb(want.colour[i]) && wrong++ < 10)
      ADD_FAILURE() << "pixel " << i % kShotWidth << "," << i / kShotWidth << " not colour " << want.colour[i];
  }
  EXPECT_GT(painted, 100);
  EXPECT_EQ(wrong, 0);

  // No seventh cell.
  Status seventh;
  seventh.text(37 * 8, 188, "~", 3);
  int cell_bits = 0, cell_pixels = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    if (seventh.colour[i] < 0) continue;
    ++cell_bits;
    if (got[i] == host_run_palette_rgb(3)) ++cell_pixels;
  }
  EXPECT_LT(cell_pixels, cell_bits);
}

}  // namespace

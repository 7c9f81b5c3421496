// A new game on the demo data set: START in the menu, then the frame loop
// with the real stage start, world, ship, items, enemies, bullets, effects,
// background and renderer. Fades, songs, the retrace wait and the routines
// that do not exist yet are taken over. The page shown after the ship's
// fly-in holds the status display and the ship.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/flow/flow_vars.h"
#include "game/player/player_vars.h"
#include "game/sound/sound_vars.h"
#include "game/system/system_vars.h"
#include "runtime/vga.h"
#include "tests/support/demo_folder.h"
#include "tests/support/demo_screen.h"
#include "tests/support/testkit.h"

namespace {

using namespace demo_screen;

constexpr uint8_t kEsc = 0x01, kEnter = 0x1C;
constexpr int kFrames = 45;  // past the 30 frames of the fly-in

class PlayOnDemoData : public testing::Test {
 protected:
  void SetUp() override {
    start_on_demo_data(folder);
    for (uint16_t off : {0x0CCA, 0x11A1}) kit_intercept(0x04A4, off, 1);  // fades, retrace wait
    for (uint16_t off : {0x16AA, 0x0475, 0x002C, 0x1511}) kit_intercept(0x030C, off, 1);
    shots = &kit_intercept(0x078E, 0x0E6F, 0);
    KitFake &show = kit_intercept(0x10A7, 0x070C, 0);
    // Shows in play: the title card's, then one per frame.
    show.action = [this](CpuState *) {
      if (!in_play) return;
      if (++frames == kFrames) {
        screen = shown_page();
        sysv::last_scancode.set(kEsc);
      }
    };
    kit_set_poll(
        [this](CpuState *, uint32_t) {
          sysv::frame_wait.set(0);
          if (++polls == 30 && !in_play) {
            sysv::last_scancode.set(kEnter);
            sysv::input_bits.set(static_cast<uint16_t>(sysv::input_bits.get() | sysv::kInputKeyDown));
          }
        },
        50000);
  }

  // The page the show call makes visible, as the screen will show it.
  Screen shown_page() {
    uint16_t page = sysv::draw_page.get();
    Screen s(kW * kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        s[y * kW + x] = g_vga.planes[x & 3][static_cast<uint16_t>(((page - 0xA000) << 4) + y * 80 + (x >> 2))];
    return s;
  }

  DemoFolder folder;
  KitFake *shots = nullptr;
  Screen screen;
  int frames = 0, polls = 0;
  bool in_play = false;
};

TEST_F(PlayOnDemoData, NewGameEntersStageOneWithTheStatusDisplayAndTheShip) {
  kit_call(0x0000, 0x0E9D);  // the menu: START
  ASSERT_EQ(flowv::game_phase.get(), flowv::kPhaseNextStage);
  ASSERT_EQ(flowv::stage_index.get(), flowv::kStageNone);
  in_play = true;
  sysv::last_scancode.set(0);
  kit_call(0x0000, 0x1604);

  EXPECT_EQ(frames, kFrames);
  EXPECT_EQ(shots->calls.size(), static_cast<size_t>(kFrames - 1));
  EXPECT_EQ(flowv::stage_index.get(), 0);
  EXPECT_EQ(flowv::screen_state.get(), flowv::kScreenHighScores);
  ASSERT_EQ(screen.size(), static_cast<size_t>(kW * kH));

  EXPECT_TRUE(text_shown(screen, 256, 11, "STAGE 1", 47));
  char score[16];
  std::snprintf(score, sizeof score, "%u0", flowv::score.get());
  EXPECT_TRUE(text_shown(screen, 16, 11, score, 47));
  int16_t shield = plyv::player_shield.get();
  ASSERT_GT(shield, 0);
  for (int i = 1; i <= shield && i <= 9; ++i) EXPECT_TRUE(text_shown(screen, (i + 30) * 8, 188, "~", 3)) << i;
  EXPECT_TRUE(text_shown(screen, 24, 188, std::to_string(plyv::player_lives.get()), 3));

  // The ship stands where its record says, in its own colours or a hit's.
  int id = plyv::player_sprite.get();
  int w = sysv::sprite_width(id), h = sysv::sprite_height(id);
  FarPtr px = sysv::sprite_pixels(id).get();
  int left = plyv::player_x.get() - w / 2, top = plyv::player_y.get() - h / 2;
  int opaque = 0, matching = 0;
  for (int r = 0; r < h; ++r)
    for (int k = 0; k < w; ++k) {
      uint8_t v = rd8(px.seg, static_cast<uint16_t>(px.off + r * w + k));
      int x = left + k, y = top + r;
      if (!v || x < 0 || x >= kW || y < 0 || y >= kH) continue;
      ++opaque;
      uint8_t got = screen[y * kW + x];
      if (got == v || got == 1) ++matching;
    }
  EXPECT_GT(opaque, 20);
  EXPECT_GT(matching, opaque * 9 / 10);
}

}  // namespace

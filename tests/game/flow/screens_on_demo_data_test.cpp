// The screens drawn from the demo data set: the title's standing picture,
// the menu with its cursor and the options screen, checked on the page the
// VGA shows. Music and fades are taken over; everything else is the game's.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/flow/flow_vars.h"
#include "game/sound/sound_vars.h"
#include "game/system/system_vars.h"
#include "runtime/vga.h"
#include "tests/support/demo_folder.h"
#include "tests/support/demo_screen.h"
#include "tests/support/testkit.h"

namespace {

using namespace demo_screen;

constexpr uint8_t kEsc = 0x01, kEnter = 0x1C, kUp = 0x48, kRight = 0x4D, kDown = 0x50;

class ScreensOnDemoData : public testing::Test {
 protected:
  void SetUp() override {
    start_on_demo_data(folder);
    skip(0x04A4, 0x0CCA);  // fades
    skip(0x030C, 0x16AA);
    skip(0x030C, 0x0475);
    KitFake &play = kit_intercept(0x030C, 0x002C, 0);
    play.action = [](CpuState *) { sndv::music_playing.set(1); };
    // The script counts the pages shown, not the polls: a long page copy
    // brings a poll of its own in the middle of a pass.
    kit_set_poll(
        [this](CpuState *, uint32_t) {
          sysv::frame_wait.set(0);
          uint16_t page = vga_start_addr(&g_vga);
          if (page == shown_page) return;
          shown_page = page;
          auto it = script.find(++passes);
          if (it != script.end()) it->second();
        },
        20000);
  }

  void skip(uint16_t seg, uint16_t off) { kit_intercept(seg, off, 1); }

  static void press(uint8_t code) {
    sysv::last_scancode.set(code);
    sysv::input_bits.set(static_cast<uint16_t>(sysv::input_bits.get() | sysv::kInputKeyDown));
  }

  // Runs a screen with a fresh script of key presses and screenshots.
  void run(uint16_t off, std::map<int, std::function<void()>> s) {
    script = std::move(s);
    passes = 0;
    shown_page = vga_start_addr(&g_vga);
    kit_call(0x0000, off);
  }

  std::function<void()> shot(Screen *into) {
    return [into] { *into = shown_screen(); };
  }

  void to_menu() { run(0x0B00, {{30, [] { press(kEnter); }}}); }

  DemoFolder folder;
  std::map<int, std::function<void()>> script;
  int passes = 0;
  uint16_t shown_page = 0;
};

TEST_F(ScreensOnDemoData, TitleStandingPicture) {
  Screen standing;
  run(0x0B00, {{40, shot(&standing)}, {41, [] { press(kEnter); }}});
  ASSERT_EQ(flowv::screen_state.get(), flowv::kScreenMenu);
  Picture want;
  want.sprite(38, 160 - sysv::sprite_width(38) / 2, 100 - sysv::sprite_height(38) / 2, true);
  want.sprite(202, 250 - sysv::sprite_width(202) / 2, 190 - sysv::sprite_height(202) / 2, true);
  want.centred(104, 160, 128);
  want.centred(201, 144, 66);
  want.centred(200, 200, 60);
  EXPECT_EQ(standing, want.px);
  EXPECT_GT(std::count_if(standing.begin(), standing.end(), [](uint8_t v) { return v != 0; }), kW * kH / 2);
}

TEST_F(ScreensOnDemoData, MenuWithItsCursor) {
  to_menu();
  sysv::last_scancode.set(0);
  Screen on_start, on_option;
  run(0x0E9D, {{3, shot(&on_start)}, {4, [] { press(kDown); }}, {6, shot(&on_option)}, {7, [] { press(kEsc); }}});
  Picture back;
  back.centred(196, 160, 80);
  back.centred(156, 165, 100);
  EXPECT_TRUE(text_shown(on_start, 120, 77, ">", 1, false));
  EXPECT_FALSE(text_shown(on_start, 120, 97, ">", 1, false));
  EXPECT_TRUE(text_shown(on_option, 120, 97, ">", 1, false));
  EXPECT_FALSE(text_shown(on_option, 120, 77, ">", 1, false));
  // Away from the cursor's cells the page is the menu's background.
  for (int y : {10, 80, 150})
    for (int x : {30, 160, 250}) EXPECT_EQ(on_option[y * kW + x], back.px[y * kW + x]) << x << "," << y;
}

TEST_F(ScreensOnDemoData, OptionsAfterDownAndEasyAfterRightOnLevel) {
  to_menu();
  sysv::last_scancode.set(0);
  run(0x0E9D, {{2, [] { press(kDown); }}, {4, [] { press(kEnter); }}});
  ASSERT_EQ(flowv::screen_state.get(), flowv::kScreenOptions);
  Screen after_down, after_right;
  // A key pressed while a pass draws is acted on at its end and shown by
  // the pass after it.
  run(0x0367, {{1, [] { press(kDown); }},
               {3, shot(&after_down)},
               {4, [] { press(kUp); }},
               {5, [] { press(kRight); }},
               {7, shot(&after_right)},
               {8, [] { press(kEsc); }}});
  EXPECT_TRUE(text_shown(after_down, 40, 60, "Shield", 3, true));
  EXPECT_TRUE(text_shown(after_down, 40, 40, "Level", 31, true));
  EXPECT_TRUE(text_shown(after_down, 200, 40, "Normal", 1, true));
  EXPECT_TRUE(text_shown(after_down, 201, 81, "Music Off", 240, true) ||
              text_shown(after_down, 200, 80, "Music Off", 1, true));
  EXPECT_FALSE(text_shown(after_down, 40, 60, "Shield", 31, true));
  EXPECT_TRUE(text_shown(after_right, 40, 40, "Level", 3, true));
  EXPECT_TRUE(text_shown(after_right, 200, 40, "Easy", 1, true));
  EXPECT_FALSE(text_shown(after_right, 200, 40, "Normal", 1, true));
  EXPECT_EQ(flowv::option_level.get(), 7);
}

}  // namespace

// The opening on the demo data set, checked on the page the VGA shows: the
// first logo, a typed story line and a frame of the launch, which Esc ends.
// Fades, songs and voices are taken over; everything else is the game's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/sound/sound_vars.h"
#include "game/system/system_vars.h"
#include "runtime/vga.h"
#include "tests/support/demo_folder.h"
#include "tests/support/demo_screen.h"
#include "tests/support/testkit.h"

namespace {

using namespace demo_screen;

constexpr uint8_t kTextColour = 31;
constexpr uint8_t kScanEsc = 0x01;

// Whether the text's large glyphs show in `colour` at (x, y) and nothing
// else of the screen is lit.
bool only_text_shown(const Screen &s, int x, int y, const std::string &text, uint8_t colour) {
  Screen want(kW * kH, 0);
  for_each_glyph_bit(x, y, text, true, [&](int px, int py) { want[py * kW + px] = colour; });
  return s == want;
}

class OpeningOnDemoData : public testing::Test {
 protected:
  void SetUp() override {
    start_on_demo_data(folder);
    kit_intercept(0x030C, 0x16AA, 0);  // song loads
    kit_intercept(0x04A4, 0x0CCA, 1);  // fades
    kit_intercept(0x113E, 0x0178, 1);
    kit_intercept(0x113E, 0x010D, 0);
    kit_intercept(0x030C, 0x002C, 0).action = [this](CpuState *) {
      sndv::music_playing.set(1);
      if (++songs == 1) {
        first_logo = shown_screen();
        Picture logo;
        logo.sprite(124, 160 - sysv::sprite_width(124) / 2, 100 - sysv::sprite_height(124) / 2, true);
        logo_wanted = logo.px;
      }
      if (songs == 4) second_line = shown_screen();  // song 14 starts once t2 is typed
    };
    kit_set_poll(
        [this](CpuState *, uint32_t) {
          // Each poll stands for a timer tick that also releases a frame.
          sysv::tick_count.set(sysv::tick_count.get() + 1);
          sysv::frame_wait.set(0);
          sndv::music_playing.set(0);
          if (sysv::clip_y_max.get() != kH && ++launch_polls == kLaunchShotPoll) {
            launch_clip = sysv::clip_y_max.get();
            launch_row = rise_row(shown_screen());
            sysv::last_scancode.set(kScanEsc);
          }
        },
        1000000);
  }

  // Past the launch's two pauses (111 and 166 ticks), a few frames into the rise.
  static constexpr int kLaunchShotPoll = 300;

  // The row the fighter is centred on in a rise frame: the backdrop with
  // the silhouette in colour 0, cut at the backdrop's lower edge; -1 when
  // the screen shows no rise frame.
  int rise_row(const Screen &shown) const {
    int top = launch_clip + sysv::sprite_height(167) / 2;
    int below = sysv::sprite_height(167) / 2 + sysv::sprite_height(168) / 2;
    for (int r = top; r > 100; --r) {
      Picture frame;
      frame.centred(166, 160, 100);
      frame.centred(167, 160, r, 0, launch_clip);
      frame.centred(168, 160, r + below, 0, launch_clip);
      if (frame.px == shown) return r;
    }
    return -1;
  }

  DemoFolder folder;
  int songs = 0, launch_polls = 0;
  int16_t launch_clip = 0;
  int launch_row = -1;
  Screen first_logo, logo_wanted, second_line;
};

TEST_F(OpeningOnDemoData, LogoStoryLineAndLaunchFrame) {
  kit_call(0x0FD8, 0x000E);

  EXPECT_EQ(first_logo, logo_wanted);

  EXPECT_TRUE(only_text_shown(second_line, 124, 92, "Aside....", kTextColour));

  // A launch frame with the silhouette risen part way into view.
  EXPECT_EQ(launch_clip, 100 + sysv::sprite_height(166) / 2);
  EXPECT_GT(launch_row, 100) << "no rise frame matches the screen";
  EXPECT_LT(launch_row, launch_clip + sysv::sprite_height(167) / 2);
  // Esc ended the rise; the clip is the whole screen again.
  EXPECT_EQ(sysv::clip_y_max.get(), kH);
}

}  // namespace

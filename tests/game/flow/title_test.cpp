/*
 * Checks the title screen through the screen kit's log. The preparation routine loads the title's
 * sprites, song and clip and paints the background page. run(0x0B00) then shows the picture, waits
 * for the clip, and animates a zoom of logo sprite 104 and slides of sprites 201 and 200. The
 * song's end leads to the high scores, a key leads to the menu, and F10 leads to a quit prompt.
 * at_poll hooks change keys, music or frame holding at chosen polls, and run returns true only in
 * the quit case shown.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "tests/game/flow/screen_kit.h"

namespace {

using skit::Log;

// PC keyboard scan codes of Enter, F10, Y and N.
constexpr uint8_t kEnter = 0x1C, kF10 = 0x44, kY = 0x15, kN = 0x31;

class TitleTest : public skit::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The picture fills the 320x200 screen; the logo's height is what ZoomAndSlidesFrameByFrame
    // varies.
    size_sprite(38, 320, 200);
    size_sprite(104, 240, 80);
    size_sprite(202, 96, 16);
    // A nonzero score, so that the title's reset of it to 0 shows.
    flowv::score.set(1234);
    sysv::input_bits.set(0);
  }

  void song_ends_at(int poll) {
    at_poll(poll, [] { sndv::music_playing.set(0); });
  }

  static std::vector<int> xs(const Log &lines) {
    std::vector<int> out;
    // find(' ', 7) finds the space after the id, and stoi stops at the comma, so "sprite 201 24,66
    // A800" gives 24.
    for (const std::string &l : lines) out.push_back(std::stoi(l.substr(l.find(' ', 7) + 1)));
    return out;
  }
};

TEST_F(TitleTest, PreparationPaintsTheBackgroundPageAndLoadsTheTitle) {
  // Narrow clip bounds, which the preparation must widen to the full 0 to 200.
  sysv::clip_y_min.set(30);
  sysv::clip_y_max.set(150);
  kit_call(0x0000, 0x26DF);
  EXPECT_EQ(log, (Log{"free", "sprites 38 104 156 196 200 201 202", "songs 4", "voice load 1", "clear 0 A800",
                      "opaque 38 0,0 A800", "opaque 202 202,182 A800"}));
  EXPECT_EQ(sysv::clip_y_min.get(), 0);
  EXPECT_EQ(sysv::clip_y_max.get(), 200);
  EXPECT_EQ(sysv::draw_page.get(), 0xA400);
}

TEST_F(TitleTest, SetUpShowsThePictureThenWaitsForTheClipBeforeTheFirstFrame) {
  voice_polls = 5;
  at_poll(2, [] { press(kEnter); });  // during the clip: forgotten
  song_ends_at(12);
  EXPECT_FALSE(run(0x0B00));
  EXPECT_EQ(flowv::score.get(), 0u);
  // The seven lines that follow the preparation's seven.
  Log start(log.begin() + 7, log.begin() + 14);
  EXPECT_EQ(start, (Log{"copy A800", "show A400", "swap", "fade in", "voice play", "play 4", "copy A800"}));
  EXPECT_GE(polls, 6) << "no frame before the clip has ended";
  EXPECT_EQ(flowv::screen_state.get(), flowv::kScreenHighScores);
  EXPECT_EQ(Log(log.end() - 2, log.end()), (Log{"fade out", "stop"}));
}

struct Course {
  uint16_t logo_height;
  std::vector<int> squares;
  bool logo_kept;
};

TEST_F(TitleTest, ZoomAndSlidesFrameByFrame) {
  const Course cases[] = {
      {80, {1, 21}, true},
      {100, {1, 21, 41}, true},
      {40, {}, true},
      {20, {}, false},
      {19, {}, false},  // no step at all: the zoom is skipped
      {400, {1, 21, 41, 61, 81, 101, 121, 141, 161, 181, 201, 221, 241}, true},  // stops inside the work buffer
  };
  for (const Course &tc : cases) {
    SCOPED_TRACE("logo height " + std::to_string(tc.logo_height));
    // Called again for each case, so the sprite sizes and the score start over before the logo is
    // resized.
    SetUp();
    size_sprite(104, 240, tc.logo_height);
    song_ends_at(60);
    run(0x0B00);
    std::vector<int> squares;
    // substr(10) drops "scale 104 " and stoi stops at the 'x', so "scale 104 21x21" gives 21.
    for (const std::string &l : only("scale 104 ")) squares.push_back(std::stoi(l.substr(10)));
    EXPECT_EQ(squares, tc.squares);
    EXPECT_EQ(only("sprite square").size(), tc.squares.size());
    EXPECT_EQ(xs(only("sprite 201 ")), (std::vector<int>{0, 24, 48, 72, 96, 120, 144}));
    // Sprite 201 slides right by 24 over seven frames to 144, and sprite 200 slides left by 20
    // over twelve frames to 200; each then gets one shrunk draw at its end point.
    EXPECT_EQ(xs(only("sprite 200 ")), (std::vector<int>{420, 400, 380, 360, 340, 320, 300, 280, 260, 240, 220, 200}));
    EXPECT_EQ(only("sprite 104 ").size(), tc.logo_kept ? 1u : 0u);
    EXPECT_EQ(only("shrunk"), (Log{"shrunk 201 144,66 A800 x1", "shrunk 200 200,60 A800 x1"}));
    // The logo goes onto the background page in the frame of the first slide.
    for (const Log &f : frames()) {
      bool logo = std::find(f.begin(), f.end(), "sprite 104 160,128 A800") != f.end();
      bool first_slide = std::find_if(f.begin(), f.end(), [](const std::string &s) {
                           return s.rfind("sprite 201 0,66", 0) == 0;
                         }) != f.end();
      if (logo) {
        EXPECT_TRUE(first_slide);
      }
    }
    // 1 + squares + 7 + 12 animated frames, then the picture stands.
    size_t animated = tc.squares.size() + 19;
    EXPECT_GT(frames().size(), animated + 2);
    EXPECT_EQ(flowv::screen_state.get(), flowv::kScreenHighScores);
  }
}

TEST_F(TitleTest, TheZoomSquareIsDrawnCentredFromTheWorkBuffer) {
  song_ends_at(4);
  run(0x0B00);
  Log zoom = only("sprite square");
  ASSERT_FALSE(zoom.empty());
  // The first square has size 1 and is drawn at 160,128 from the work buffer; only the first 30
  // characters are compared.
  EXPECT_EQ(zoom[0].substr(0, 30), "sprite square 1 160,128 A000");
  EXPECT_EQ(only("scale")[0], "scale 104 1x1");
}

TEST_F(TitleTest, AKeyLeadsToTheMenu) {
  at_poll(8, [] { press(kEnter); });
  EXPECT_FALSE(run(0x0B00));
  EXPECT_EQ(flowv::screen_state.get(), flowv::kScreenMenu);
  // The key stays in last_scancode, so the menu that follows still sees it.
  EXPECT_EQ(sysv::last_scancode.get(), kEnter) << "the menu sees the key that ended the title";
  EXPECT_EQ(Log(log.end() - 2, log.end()), (Log{"fade out", "stop"}));
}

TEST_F(TitleTest, AKeyDuringTheFrameWaitEndsTheTitleAtOnce) {
  at_poll(8, [this] {
    hold_frames = true;
    press(kEnter);
  });
  EXPECT_FALSE(run(0x0B00));
  EXPECT_EQ(flowv::screen_state.get(), flowv::kScreenMenu);
}

// F10 counts when it comes in while a frame is drawn; during the frame
// wait it is a key like any other and leads to the menu.
TEST_F(TitleTest, F10AsksAndNGoesOn) {
  at_poll(10, [this] { key_at_show = kF10; });
  at_poll(12, [] { press(kN); });
  song_ends_at(20);
  EXPECT_FALSE(run(0x0B00));
  Log prompt = only("text8");
  ASSERT_EQ(prompt.size(), 1u);
  auto it = std::find(log.begin(), log.end(), prompt[0]);
  // The line three before the prompt is the "show" of the page on screen; substr(5) keeps that
  // page, which the prompt line must name as well.
  std::string shown = (it - 3)->substr(5);
  EXPECT_EQ(*(it - 2), "swap");
  EXPECT_EQ(*(it - 1), "swap");
  EXPECT_EQ(*it, "text8 0,180 c1 'Quit (Y/N)' " + shown) << "drawn on the page on screen";
  EXPECT_EQ(*(it + 1), "swap");
  // N lets the title go on, so it still ends with the song at poll 20 and leads to the high
  // scores.
  EXPECT_EQ(flowv::screen_state.get(), flowv::kScreenHighScores);
  EXPECT_EQ(std::count(log.begin(), log.end(), "quit"), 0);
}

TEST_F(TitleTest, F10ThenYQuitsWithTheMusicStopped) {
  at_poll(10, [this] { key_at_show = kF10; });
  at_poll(11, [] { press(kY); });
  EXPECT_TRUE(run(0x0B00));
  EXPECT_EQ(Log(log.end() - 2, log.end()), (Log{"stop", "quit"}));
}

}  // namespace

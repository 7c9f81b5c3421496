/*
 * Tests the menu screen routine at 0x0E9D through the ScreenTest harness, whose fakes turn each
 * drawing, sound and flow call into one log line. SetUp puts the screen state on the menu and
 * clears the input bits. Each test schedules key presses and releases at poll numbers, runs the
 * routine, then checks the log, the flow variables and the last scancode. The cursor's row is read
 * back from the "text8 120,y" lines that draw the '>' glyph, and frames are counted by their
 * "show" lines.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "tests/game/flow/screen_kit.h"

namespace {

using skit::Log;

// Make codes. The kit's release() sends the same code with 0x80 set.
constexpr uint8_t kEsc = 0x01, kEnter = 0x1C, kSpace = 0x39, kUp = 0x48, kLeft = 0x4B, kRight = 0x4D, kDown = 0x50;
constexpr uint8_t kKeyA = 0x1E;

class MenuTest : public skit::ScreenTest {
 protected:
  // Tests with a case loop call this again per case, because ScreenTest::SetUp clears the log, the
  // script and the poll count.
  void SetUp() override {
    ScreenTest::SetUp();
    flowv::screen_state.set(flowv::kScreenMenu);
    sysv::input_bits.set(0);
  }

  // Each key is pressed and released on the next poll.
  void keys(const std::vector<uint8_t> &codes, int from = 2) {
    int poll = from;
    for (uint8_t code : codes) {
      at_poll(poll++, [code] { press(code); });
      at_poll(poll++, [code] { release(code); });
    }
  }

  std::vector<int> cursor_rows() const {
    std::vector<int> ys;
    // "text8 120," is ten characters, so substr(10) starts at the y. stoi stops at the following
    // space, so "text8 120,97 c1 '>' A400" gives 97.
    for (const std::string &l : only("text8 120,")) ys.push_back(std::stoi(l.substr(10)));
    return ys;
  }

  size_t shown_frames() const { return only("show").size(); }
};

// The background is built in A800 and copied. The cursor and the show then go to A400, and the
// whole run fades in only once.
TEST_F(MenuTest, SetUpDrawsTheBackgroundAndTheFirstFrameFadesIn) {
  keys({kEsc});
  run(0x0E9D);
  ASSERT_GE(log.size(), 9u);
  EXPECT_EQ(Log(log.begin(), log.begin() + 8),
            (Log{"clear 0 A800", "sprite 196 160,80 A800", "sprite 156 165,100 A800", "copy A800",
                 "text8 120,77 c1 '>' A400", "show A400", "swap", "fade in"}));
  EXPECT_EQ(std::count(log.begin(), log.end(), "fade in"), 1);
  // Only the 0xA000 block is checked, not which of the two pages is current.
  EXPECT_EQ(sysv::draw_page.get() & 0xF000, 0xA000);
}

// The keys to press before Enter and the screen state Enter must leave.
struct Toggle {
  std::vector<uint8_t> keys;
  uint8_t state;
};

// An odd number of arrows leaves the cursor on row 97 and gives state 1. An even number brings it
// back to row 77 and gives state 0, whichever arrows they are.
TEST_F(MenuTest, EveryArrowTogglesTheCursor) {
  const Toggle cases[] = {
      {{kUp}, 1},          {{kDown}, 1},          {{kLeft}, 1},          {{kRight}, 1},
      {{kDown, kUp}, 0},   {{kDown, kDown}, 0},   {{kDown, kLeft}, 0},   {{kDown, kRight}, 0},
  };
  for (const Toggle &tc : cases) {
    SetUp();
    keys(tc.keys);
    // Enter comes on the poll after the last release. With two keys, presses fall at 2 and 4,
    // releases at 3 and 5, and Enter at 6. Enter is never released, so it stays in last_scancode.
    at_poll(2 + 2 * static_cast<int>(tc.keys.size()), [] { press(kEnter); });
    run(0x0E9D);
    // Names the failing case, since all cases share one test.
    SCOPED_TRACE("keys " + std::to_string(tc.keys.size()) + ", first " + std::to_string(tc.keys[0]));
    EXPECT_EQ(flowv::screen_state.get(), tc.state);
    std::vector<int> rows = cursor_rows();
    EXPECT_EQ(rows.front(), 77);
    EXPECT_EQ(rows.back(), tc.state == 0 ? 77 : 97);
    EXPECT_EQ(sysv::last_scancode.get(), kEnter) << "Enter stays for the next screen";
  }
}

// The key arrives inside the first show fake. The frame being shown and the next one are both
// still drawn at row 77, and only the third has the cursor at 97.
TEST_F(MenuTest, AKeyThatComesDuringTheShowMovesTheCursorAfterTheNextFramesDraw) {
  key_at_show = kDown;
  at_poll(3, [] { press(kEnter); });
  run(0x0E9D);
  std::vector<int> rows = cursor_rows();
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(std::vector<int>(rows.begin(), rows.begin() + 3), (std::vector<int>{77, 77, 97}));
}

// With no input the menu shows 92 frames, then goes back to the title. It resets no player and
// ends on a fade out.
TEST_F(MenuTest, IdleFramesReturnToTheTitle) {
  run(0x0E9D);
  EXPECT_EQ(flowv::screen_state.get(), flowv::kScreenTitle);
  EXPECT_EQ(shown_frames(), 92u);
  EXPECT_EQ(only("player reset").size(), 0u);
  EXPECT_EQ(log.back(), "fade out");
}

TEST_F(MenuTest, AHeldKeyKeepsTheMenuAlive) {
  // A is neither an arrow, Enter nor Esc, so nothing is selected. Only the key being held down is
  // in play.
  at_poll(10, [] { press(kKeyA); });
  at_poll(150, [] { release(kKeyA); });
  run(0x0E9D);
  EXPECT_EQ(flowv::screen_state.get(), flowv::kScreenTitle);
  // The key goes up during the wait of frame 150, the first of the 92 idle ones.
  EXPECT_EQ(shown_frames(), 149u + 92u);
}

// Down is pressed at 2 and released at 3, then Esc comes at 4. The menu clears the scancode, so
// Esc does not reach the title screen as well.
TEST_F(MenuTest, EscReturnsToTheTitleAndIsUsedUp) {
  keys({kDown});
  at_poll(4, [] { press(kEsc); });
  run(0x0E9D);
  EXPECT_EQ(flowv::screen_state.get(), flowv::kScreenTitle);
  EXPECT_EQ(sysv::last_scancode.get(), 0);
  EXPECT_LT(shown_frames(), 10u);
}

TEST_F(MenuTest, EscLeftByTheOptionsScreenCountsInTheFirstFrame) {
  // Set before the run, as the options screen leaves it. The very first frame already acts on it.
  sysv::last_scancode.set(kEsc);
  run(0x0E9D);
  EXPECT_EQ(flowv::screen_state.get(), flowv::kScreenTitle);
  EXPECT_EQ(shown_frames(), 1u);
}

// Enter and Space both start the game, and each case starts from a changed stage, continues and
// phase.
TEST_F(MenuTest, StartSetsUpANewGame) {
  for (uint8_t key : {kEnter, kSpace}) {
    SetUp();
    flowv::stage_index.set(3);
    flowv::continues_left.set(0);
    flowv::game_phase.set(8);
    // The fake logs game_phase at call time. The expected "phase 8" shows that the items are
    // cleared before the phase is set to 5.
    on(0x0D24, 0x0006, 0, [](CpuState *) {
      return "items clear in phase " + std::to_string(flowv::game_phase.get());
    });
    at_poll(3, [key] { press(key); });
    run(0x0E9D);
    EXPECT_EQ(flowv::screen_state.get(), flowv::kScreenPlay);
    EXPECT_EQ(flowv::stage_index.get(), 0xFF);
    EXPECT_EQ(flowv::continues_left.get(), 3);
    EXPECT_EQ(flowv::game_phase.get(), 5);
    EXPECT_EQ(Log(log.end() - 3, log.end()), (Log{"player reset", "items clear in phase 8", "fade out"}));
  }
}

TEST_F(MenuTest, OptionPaintsTheOptionsBackground) {
  keys({kDown});
  // Down is pressed at 2 and released at 3. Poll 4 does nothing, and Enter comes at 5.
  at_poll(5, [] { press(kEnter); });
  run(0x0E9D);
  EXPECT_EQ(flowv::screen_state.get(), flowv::kScreenOptions);
  auto it = std::find(log.begin(), log.end(), "free");
  ASSERT_NE(it, log.end());
  // Read after the run, to check that the screen was left on the other page, not the one the
  // background was painted into.
  uint16_t page = sysv::draw_page.get();
  EXPECT_EQ(Log(it, log.end()),
            (Log{"free", "sprites 155", "opaque 155 0,0 A800", "text16 40,40 c31 'Level' A800",
                 "text16 40,60 c31 'Shield' A800", "text16 40,80 c31 'Music Test' A800",
                 "text16 40,100 c31 'Exit OPTION' A800", "fade out"}));
  EXPECT_NE(page, 0xA800);
}

}  // namespace

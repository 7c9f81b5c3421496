/*
 * Tests the options screen routine at 0x0367 on top of the ScreenTest fakes. Its loop has no frame
 * wait, so many passes can run between two polls. The each_poll hook saves the last pass of each
 * poll, from its last "copy A800" to the end of the log, in passes. It then strips every pass
 * line, so the log holds only one-off calls such as fades, song loads, play and stop. shown_at
 * reads the cursor label and the three values out of one saved pass, and after_keys pairs each key
 * press with the pass saved one poll later.
 */
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/game/flow/screen_kit.h"

namespace {

using skit::Log;

constexpr uint8_t kEsc = 0x01, kEnter = 0x1C, kSpace = 0x39, kUp = 0x48, kLeft = 0x4B, kRight = 0x4D, kDown = 0x50;

// These lines are drawn again by every pass. All other log lines happen once and stay in the log.
bool pass_line(const std::string &l) {
  return l.rfind("copy", 0) == 0 || l.rfind("text16", 0) == 0 || l.rfind("show", 0) == 0 || l == "swap";
}

// What one pass of the screen showed.
struct Shown {
  // label is the text at x=40, which a pass draws only for the item under the cursor. level,
  // shield and song are the value texts at x=200.
  std::string label, level, shield, song;
};

// Takes the text between the first and last apostrophe, so "text16 40,40 c3 'Level' A800" gives
// Level.
std::string quoted(const std::string &l) {
  size_t a = l.find('\'');
  return l.substr(a + 1, l.rfind('\'') - a - 1);
}

class OptionsTest : public skit::ScreenTest {
 protected:
  // Level 5 and shield 6 both read as Normal, as the entry test checks.
  void SetUp() override {
    ScreenTest::SetUp();
    flowv::option_level.set(5);
    flowv::option_shield.set(6);
    flowv::screen_state.set(flowv::kScreenOptions);
    sysv::last_scancode.set(0);
    // The loop has no frame wait: keep the last whole pass of each poll and
    // the calls that are not part of a pass.
    each_poll = [this] {
      // on_poll has already counted this poll, so the pass is stored under the current poll
      // number. base()-1 turns the reverse iterator back into one pointing at the copy line
      // itself.
      auto last = std::find(log.rbegin(), log.rend(), "copy A800");
      if (last != log.rend()) passes[polls] = Log(last.base() - 1, log.end());
      Log kept;
      for (const std::string &l : log)
        if (!pass_line(l)) kept.push_back(l);
      log = kept;
    };
  }

  // operator[] on a poll with no saved pass adds an empty Log, which leaves every field of the
  // Shown empty. The trailing space in each x=200 prefix keeps other coordinates from matching.
  Shown shown_at(int poll) {
    Shown s;
    for (const std::string &l : passes[poll]) {
      if (l.rfind("text16 40,", 0) == 0) s.label = quoted(l);
      if (l.rfind("text16 200,40 ", 0) == 0) s.level = quoted(l);
      if (l.rfind("text16 200,60 ", 0) == 0) s.shield = quoted(l);
      if (l.rfind("text16 200,80 ", 0) == 0) s.song = quoted(l);
    }
    return s;
  }

  // Presses each key at an even poll and reads the screen at the next one;
  // Esc ends the screen.
  std::vector<Shown> after_keys(const std::vector<uint8_t> &codes) {
    int poll = 2;
    for (uint8_t code : codes) {
      at_poll(poll, [code] { press(code); });
      poll += 2;
    }
    at_poll(poll, [] { press(kEsc); });
    run(0x0367);
    std::vector<Shown> out;
    for (size_t k = 0; k < codes.size(); ++k) out.push_back(shown_at(3 + 2 * static_cast<int>(k)));
    return out;
  }

  // Poll number → the last pass saved during that poll.
  std::map<int, Log> passes;
};

TEST_F(OptionsTest, EntryLoadsTheSongsAndDrawsEachPass) {
  // The first pass is on show before the palette comes up.
  on(0x04A4, 0x0CCA, 1, [this](CpuState *c) {
    bool shown = !passes.empty() ||
                 std::any_of(log.begin(), log.end(), [](const std::string &l) { return l.rfind("show", 0) == 0; });
    return std::string(farg16(c, 0) ? "fade out" : shown ? "fade in" : "fade in unshown");
  });
  sndv::music_loop.set(1);
  at_poll(2, [] { press(kEsc); });
  run(0x0367);
  EXPECT_EQ(Log(log.begin(), log.begin() + 3), (Log{"free", "songs 0 1 2 3 4 5 6 7 8 9 10 11", "fade in"}));
  EXPECT_EQ(std::count(log.begin(), log.end(), "fade in"), 1);
  EXPECT_EQ(sndv::music_song.get(), 12);
  ASSERT_EQ(passes[1].size(), 10u);
  // "show A400".substr(5) gives "A400". The pass's own show line names the page, because the swap
  // that follows changes draw_page.
  std::string page = " " + passes[1][8].substr(5);  // the page the pass drew into
  // Each value is drawn twice: once at +1,+1 in c240, then at 200 in c1. The cursor label is
  // redrawn in c3.
  EXPECT_EQ(passes[1], (Log{"copy A800", "text16 40,40 c3 'Level'" + page, "text16 201,41 c240 'Normal'" + page,
                            "text16 201,61 c240 'Normal'" + page, "text16 201,81 c240 'Music Off'" + page,
                            "text16 200,40 c1 'Normal'" + page, "text16 200,60 c1 'Normal'" + page,
                            "text16 200,80 c1 'Music Off'" + page, "show" + page, "swap"}));
}

TEST_F(OptionsTest, CursorWrapsBothWays) {
  // There are four items, starting on Level. Up wraps to Exit OPTION and Up again gives Music
  // Test. Down then goes to Exit, wraps to Level, and reaches Shield.
  std::vector<Shown> s = after_keys({kUp, kUp, kDown, kDown, kDown});
  const char *want[] = {"Exit OPTION", "Music Test", "Exit OPTION", "Level", "Shield"};
  for (size_t k = 0; k < s.size(); ++k) EXPECT_EQ(s[k].label, want[k]) << k;
}

// Right cycles level 5→7→3→5, which shows Easy, Hard, then Normal. Shield cycles 6→9→3→6. Left
// runs each cycle in reverse.
TEST_F(OptionsTest, LevelAndShieldStepThroughTheirThreeSettings) {
  struct Case {
    std::vector<uint8_t> keys;
    std::vector<uint8_t> level, shield;
    std::vector<std::string> words;  // of the item under the cursor
  };
  const Case cases[] = {
      {{kRight, kRight, kRight}, {7, 3, 5}, {6, 6, 6}, {"Easy", "Hard", "Normal"}},
      {{kLeft, kLeft, kLeft}, {3, 7, 5}, {6, 6, 6}, {"Hard", "Easy", "Normal"}},
      {{kDown, kRight, kRight, kRight}, {5, 5, 5, 5}, {6, 9, 3, 6}, {"Normal", "Easy", "Hard", "Normal"}},
      {{kDown, kLeft, kLeft, kLeft}, {5, 5, 5, 5}, {6, 3, 9, 6}, {"Normal", "Hard", "Easy", "Normal"}},
  };
  for (const Case &tc : cases) {
    SetUp();
    passes.clear();
    std::vector<uint8_t> levels, shields;
    // The hooks go on odd polls, one after each key's even poll. This keeps them apart from
    // after_keys' own entries and samples the values right after each step.
    int poll = 3;
    for (size_t k = 0; k < tc.keys.size(); ++k, poll += 2)
      at_poll(poll, [&levels, &shields] {
        levels.push_back(flowv::option_level.get());
        shields.push_back(flowv::option_shield.get());
      });
    std::vector<Shown> s = after_keys(tc.keys);
    EXPECT_EQ(levels, tc.level);
    EXPECT_EQ(shields, tc.shield);
    // Compares the value of whichever item the cursor is on.
    for (size_t k = 0; k < s.size(); ++k) EXPECT_EQ(s[k].label == "Level" ? s[k].level : s[k].shield, tc.words[k]) << k;
  }
}

TEST_F(OptionsTest, MusicTestEntryWrapsAndOnlyEnterPlays) {
  // The two Downs reach Music Test, whose entry stays at Music Off. The Rights and Lefts then step
  // through Warning and Boss and wrap to Top Member. None of them plays a song.
  std::vector<Shown> s = after_keys({kDown, kDown, kRight, kRight, kLeft, kLeft, kLeft, kRight});
  const char *want[] = {"Music Off", "Music Off", "Warning", "Boss", "Warning", "Music Off", "Top Member", "Music Off"};
  for (size_t k = 0; k < s.size(); ++k) EXPECT_EQ(s[k].song, want[k]) << k;
  EXPECT_EQ(only("play").size(), 0u);
  EXPECT_EQ(log.back(), "fade out");
}

TEST_F(OptionsTest, EnterPlaysTheEntryButDoesNotRestartItsOwnSong) {
  // The boss song's own flag makes it loop; Music Off has to clear that.
  on(0x030C, 0x002C, 0, [](CpuState *) {
    sndv::music_playing.set(1);
    sndv::music_loop.set(sndv::music_song.get() == 1 ? 1 : 0);
    return "play " + std::to_string(sndv::music_song.get());
  });
  at_poll(2, [] { press(kDown); });
  at_poll(3, [] { press(kDown); });
  at_poll(4, [] { press(kRight); });  // Warning
  at_poll(5, [] { press(kEnter); });  // held over several polls
  // With Enter still the last code and playing cleared, the next pass plays the same entry again.
  // While playing stays set, it does not.
  at_poll(8, [] { sndv::music_playing.set(0); });  // it ended: played again
  at_poll(10, [] { press(kRight); });  // Boss
  // Space plays the Boss entry as Enter does, and the fake sets the loop flag because the song is
  // 1.
  at_poll(11, [] { press(kSpace); });
  at_poll(12, [] { press(kLeft); });
  at_poll(13, [] { press(kLeft); });  // Music Off
  at_poll(14, [] { press(kEnter); });
  at_poll(16, [] { press(kEsc); });
  run(0x0367);
  Log music;
  for (const std::string &l : log)
    if (l.rfind("play", 0) == 0 || l == "stop") music.push_back(l);
  // Music Off stops again on every pass while Enter stays the last code.
  ASSERT_GE(music.size(), 5u);
  EXPECT_EQ(Log(music.begin(), music.begin() + 4), (Log{"play 0", "play 0", "play 1", "stop"}));
  EXPECT_EQ(sndv::music_loop.get(), 0);
}

TEST_F(OptionsTest, ExitAndEscReturnToTheMenuWithTheMusicStopped) {
  // by_exit moves Up from Level to Exit OPTION and presses Enter. Otherwise Right raises level 5
  // to 7 and Esc leaves, and the 7 is kept.
  for (bool by_exit : {true, false}) {
    SetUp();
    if (by_exit) {
      at_poll(2, [] { press(kUp); });
      at_poll(3, [] { press(kEnter); });
    } else {
      at_poll(2, [] { press(kRight); });
      at_poll(3, [] { press(kEsc); });
    }
    run(0x0367);
    EXPECT_EQ(flowv::screen_state.get(), flowv::kScreenMenu);
    EXPECT_EQ(flowv::option_level.get(), by_exit ? 5 : 7);
    // Esc is left as the last code in both cases, and the menu acts on it in its first frame.
    EXPECT_EQ(sysv::last_scancode.get(), kEsc);
    auto it = std::find(log.begin(), log.end(), "stop");
    ASSERT_NE(it, log.end());
    // The title's preparation runs after the stop and before the fade.
    EXPECT_EQ(*(it + 1), "free");
    EXPECT_EQ(*(it + 2), "sprites 38 104 156 196 200 201 202");
    EXPECT_EQ(log.back(), "fade out");
  }
}

TEST_F(OptionsTest, TheCheatsShieldOfNineShowsEasy) {
  // A shield of 9 is the value Right reaches from 6. Down moves the cursor to Shield so that its
  // value is read.
  flowv::option_shield.set(9);
  std::vector<Shown> s = after_keys({kDown});
  EXPECT_EQ(s[0].shield, "Easy");
}

}  // namespace

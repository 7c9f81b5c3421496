/*
 * Drives the high-score screen routine at 0x119F: it inserts the final score into a five-row
 * table, lets the player type a name, draws the table and leaves for the title. The fixture writes
 * each row into guest memory through sysv::high_scores — a 32-bit score, a 12-byte name at offset
 * 4 and a level byte at offset 16 — and reads it back per row. Keys are scripted per poll with
 * type and at_poll. Results are checked against the table bytes, the drawn-text log and
 * screen_state.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "tests/game/flow/screen_kit.h"

namespace {

using skit::Log;

// Keyboard scan codes pressed by the scripted polls.
constexpr uint8_t kEnter = 0x1C, kEsc = 0x01, kSpace = 0x39, kK = 0x25, kE = 0x12, kZ = 0x2C;

struct Row {
  uint32_t score;
  std::string name;  // up to 12 bytes; the rest of the field is zero
  uint8_t level;
};

// Scores in descending order. The drawn table shows each score with one more zero, so 50000
// appears as 500000.
const std::vector<Row> kTable = {
    {50000, "alpha", 3}, {40000, "bravo", 5}, {30000, "charlie", 7}, {20000, "delta", 9}, {10000, "echo", 5}};

class HighScoresTest : public skit::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    flowv::screen_state.set(flowv::kScreenHighScores);
    // An inserted row takes its level from option_level, so the tests expect 7.
    flowv::option_level.set(7);
    // The key that left the previous screen may still be down.
    sysv::input_bits.set(sysv::kInputKeyDown);
    table(kTable);
  }

  // Names are zero-padded to 12 bytes and cut at 12; exactly five rows are read from rows.
  static void table(const std::vector<Row> &rows) {
    for (int r = 0; r < 5; ++r) {
      GuestLoc row = sysv::high_scores.row(r);
      GuestU32{row}.set(rows[r].score);
      std::vector<uint8_t> name(12, 0);
      for (size_t k = 0; k < rows[r].name.size() && k < 12; ++k) name[k] = uint8_t(rows[r].name[k]);
      kit_poke(row.seg(), row.at(4).off, name);
      GuestU8{row.at(16)}.set(rows[r].level);
    }
  }

  static uint32_t score_of(int r) { return GuestU32{sysv::high_scores.row(r)}.get(); }
  static std::vector<uint8_t> name_bytes(int r) {
    GuestLoc row = sysv::high_scores.row(r);
    return kit_peek(row.seg(), row.at(4).off, 12);
  }
  // Reads at most 12 bytes, so a name without a terminating zero still comes back as 12
  // characters.
  static std::string name_of(int r) {
    GuestLoc row = sysv::high_scores.row(r);
    return kit_peek_str(row.seg(), row.at(4).off, 12);
  }
  static uint8_t level_of(int r) { return GuestU8{sysv::high_scores.row(r).at(16)}.get(); }

  // Each code is pressed at its own poll from `from` on.
  void type(const std::vector<uint8_t> &codes, int from = 1) {
    for (uint8_t code : codes) at_poll(from++, [code] { press(code); });
  }

  // The name editor draws at x 132, so any such line means a row was inserted and edited.
  bool name_entry_ran() const { return !only("text16 132,").empty(); }
};

struct Insertion {
  const char *what;
  uint32_t score;
  // row is where the score should land; -1 means no insertion.
  int row;  // -1: none
  std::vector<uint32_t> after;
};

TEST_F(HighScoresTest, InsertionTable) {
  // An equal score goes above the row that holds it, even for the last row, which pushes that
  // row's entry out. A score below every row, including 0, changes nothing.
  const Insertion cases[] = {
      {"equal to rank 3 goes above it", 30000, 2, {50000, 40000, 30000, 30000, 20000}},
      {"below all", 500, -1, {50000, 40000, 30000, 20000, 10000}},
      {"above all", 99999, 0, {99999, 50000, 40000, 30000, 20000}},
      {"equal to the last", 10000, 4, {50000, 40000, 30000, 20000, 10000}},
      {"zero on a full table", 0, -1, {50000, 40000, 30000, 20000, 10000}},
  };
  for (const Insertion &tc : cases) {
    SCOPED_TRACE(tc.what);
    SetUp();
    flowv::score.set(tc.score);
    // Enter at the first poll ends the name entry at once, leaving the name as the insertion left
    // it.
    type({kEnter});
    song_starts = 0;
    run(0x119F);
    for (int r = 0; r < 5; ++r) EXPECT_EQ(score_of(r), tc.after[r]) << r;
    EXPECT_EQ(name_entry_ran(), tc.row >= 0);
    if (tc.row < 0) {
      EXPECT_EQ(name_of(4), "echo");
      continue;
    }
    EXPECT_EQ(level_of(tc.row), 7);
    // Only the name's first byte is cleared: the rest is the row's former name.
    std::vector<uint8_t> was(12, 0);
    const std::string &old = kTable[tc.row].name;
    std::copy(old.begin(), old.end(), was.begin());
    was[0] = 0;
    EXPECT_EQ(name_bytes(tc.row), was);
    // The rows below the insertion shift down by one, keeping their names.
    if (tc.row < 4) {
      EXPECT_EQ(name_of(tc.row + 1), old);
    }
  }
}

TEST_F(HighScoresTest, ZeroScoreGoesAboveTheFirstZeroRow) {
  table({{5000, "a", 5}, {4000, "b", 5}, {0, "", 0}, {0, "", 0}, {0, "", 0}});
  flowv::score.set(0);
  type({kEnter});
  song_starts = 0;
  run(0x119F);
  EXPECT_TRUE(name_entry_ran());
  EXPECT_EQ(level_of(2), 7);
  // Rows are drawn 32 pixels apart from y 40, so y 104 is row index 2.
  EXPECT_EQ(only("text16 132,")[0].substr(0, 18), "text16 132,104 c25") << "entry on row 3";
}

TEST_F(HighScoresTest, EntryDrawsTheTableOnTheBackgroundPageThenFadesIn) {
  flowv::score.set(0);
  // The high-score song's own flag asks for a loop, which the screen overrides.
  on(0x030C, 0x002C, 0, [this](CpuState *) {
    sndv::music_playing.set(song_starts);
    sndv::music_loop.set(1);
    return "play " + std::to_string(sndv::music_song.get());
  });
  type({kSpace});
  run(0x119F);
  EXPECT_EQ(Log(log.begin(), log.begin() + 15),
            (Log{"free", "sprites 173", "songs 11", "opaque 173 0,0 A800",
                 "text16 20,40 c31 '1. 500000     alpha          HARD  ' A800",
                 "text16 20,72 c31 '2. 400000     bravo          NORMAL' A800",
                 "text16 20,104 c31 '3. 300000     charlie        EASY  ' A800",
                 "text16 20,136 c31 '4. 200000     delta          EASY  ' A800",
                 "text16 20,168 c31 '5. 100000     echo           NORMAL' A800", "play 11", "copy A800",
                 "show A400", "swap", "fade in", "copy A800"}));
  // After the entry the song loop is off and the clip window spans the full height, 0 to 200.
  EXPECT_EQ(sndv::music_loop.get(), 0);
  EXPECT_EQ(sysv::clip_y_min.get(), 0);
  EXPECT_EQ(sysv::clip_y_max.get(), 200);
}

TEST_F(HighScoresTest, ANameWithoutItsNulPrintsTwelveBytes) {
  table({{50000, "alpha", 3}, {40000, "bravo", 5}, {30000, "charlie", 7}, {20000, "delta", 9},
         {10000, "XXXXXXXXXXXX", 5}});
  // The byte right after the name is nonzero, so only the 12-byte limit ends the printed name.
  GuestU8{sysv::high_scores.row(4).at(16)}.set('Q');
  type({kSpace});
  run(0x119F);
  EXPECT_EQ(only("text16 20,168")[0], "text16 20,168 c31 '5. 100000     XXXXXXXXXXXX    EASY  ' A800");
}

TEST_F(HighScoresTest, TypedNameStaysInTheTable) {
  flowv::score.set(45000);
  std::vector<uint8_t> loop_while_typing;
  type({kK, kE, kZ, kEnter});
  // Samples the song's loop flag in the middle of the entry: it must be 1 while typing and 0
  // afterwards.
  at_poll(2, [&loop_while_typing] {
    loop_while_typing.push_back(sndv::music_loop.get());
    press(kE);
  });
  // Space at poll 8, after the name is done, leaves the screen.
  at_poll(8, [] { press(kSpace); });
  run(0x119F);
  EXPECT_EQ(name_of(1), "kez");
  EXPECT_EQ(loop_while_typing, std::vector<uint8_t>{1});
  EXPECT_EQ(sndv::music_loop.get(), 0);
  Log editor = only("text16 132,72 ");
  ASSERT_FALSE(editor.empty());
  EXPECT_EQ(only("text16 148,72 c257 'z'").size(), 1u) << "third letter in the third cell";
  EXPECT_EQ(only("text16 20,72 c31 '2. 450000     kez' A800").size(), 1u);
  EXPECT_NE(sysv::draw_page.get(), 0xA800);
  EXPECT_EQ(flowv::screen_state.get(), flowv::kScreenTitle);
  EXPECT_EQ(only("intro").size(), 0u);
  EXPECT_GT(only("show").size(), 2u) << "the Enter that ended the name does not end the screen";
}

TEST_F(HighScoresTest, EscKeepsWhatWasTyped) {
  flowv::score.set(45000);
  // Esc ends the entry after two letters, keeping them as the name.
  type({kK, kE, kEsc});
  at_poll(6, [] { press(kSpace); });
  run(0x119F);
  EXPECT_EQ(name_of(1), "ke");
}

struct Ending {
  const char *what;
  bool key, song_ends;
  Log tail;
};

TEST_F(HighScoresTest, KeyGoesToTheTitleAndTheSongsEndRunsTheIntroFirst) {
  // A key goes straight to the title. A song end runs the intro before the title, and it still
  // does when a key arrives in the same frame.
  const Ending cases[] = {
      {"key", true, false, {"swap", "fade out", "stop"}},
      {"song end", false, true, {"swap", "fade out", "intro", "fade out", "fade out", "stop"}},
      {"both in one frame", true, true, {"swap", "fade out", "intro", "fade out", "fade out", "stop"}},
  };
  for (const Ending &tc : cases) {
    SCOPED_TRACE(tc.what);
    SetUp();
    at_poll(5, [tc] {
      if (tc.key) press(kSpace);
      if (tc.song_ends) sndv::music_playing.set(0);
    });
    run(0x119F);
    EXPECT_EQ(Log(log.end() - static_cast<long>(tc.tail.size()), log.end()), tc.tail);
    EXPECT_EQ(flowv::screen_state.get(), flowv::kScreenTitle);
    EXPECT_EQ(only("show").size(), 1u + 6u) << "the entry's page, then one frame per release";
  }
}

}  // namespace

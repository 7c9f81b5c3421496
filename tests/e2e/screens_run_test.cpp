// The title, the menu and the options in whole runs of the program on the
// demo data set: the title's picture stands once its animation is over, the
// menu's cursor moves with Down, and the options screen's highlight and
// words follow the arrows. MT-32 music in the title's run, so songs end by
// themselves.
#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/process.h"

namespace {

// When image address `at` (as "SSSS:OOOO") was called: the n-th call from
// time `after` on, or -1.
double call_time(const std::string &trace, const std::string &at, double after, int n = 1) {
  for (const Call &c : read_trace(trace))
    if (c.t >= after && c.at == at && --n == 0) return c.t;
  return -1;
}

// The pixels (x, y) in which two screenshots differ.
std::vector<std::pair<int, int>> changes(const std::string &a, const std::string &b) {
  std::vector<std::pair<int, int>> out;
  if (a.size() != kShotBytes || b.size() != a.size()) return {{-1, -1}};
  for (int i = 0; i < kW * kH; ++i)
    if (a.compare(kPpmHeader + 3 * i, 3, b, kPpmHeader + 3 * i, 3)) out.push_back({i % kW, i / kW});
  return out;
}

bool in_cell(std::pair<int, int> p, int x, int y) {
  return p.first >= x && p.first < x + 8 && p.second >= y && p.second < y + 8;
}

class ScreensRun : public testing::Test {
 protected:
  ProcResult game_run(double seconds, const std::vector<std::string> &more, const char *tail = " m v") {
    return ::game_run(game, tail, seconds, more);
  }

  std::string game = demo_copy("screens");
  std::string dir = work_dir();
};

TEST_F(ScreensRun, TitleStandsThenTheMenuCursorMoves) {
  // First run: when the title starts after the opening and when its picture
  // stands (the right slide's sprite goes onto the background page).
  const std::string trace = dir + "/screens_trace.txt";
  ProcResult r = game_run(250, {"--trace-calls", trace});
  ASSERT_EQ(r.status, 0) << r.err;
  double title = call_time(trace, "0000:0B00", 0);
  ASSERT_GT(title, 0) << "the title never followed the opening";
  double stands = call_time(trace, "10A7:061C", title, 2);
  ASSERT_GT(stands, 0) << "the title's slides never ended";

  // Second run: screenshots around that moment, a key for the menu, then Down.
  double key = stands + 1.0, down = stands + 4.0;
  const std::string sliding = dir + "/title_sliding.ppm", standing = dir + "/title_standing.ppm",
                    later = dir + "/title_later.ppm", on_start = dir + "/menu_start.ppm",
                    on_option = dir + "/menu_option.ppm", trace2 = dir + "/screens_trace2.txt";
  r = game_run(down + 1.0, {"--keys", secs(key) + ":A," + secs(down) + ":DOWN", "--shots",
                            secs(stands - 0.3) + ":" + sliding + "," + secs(stands + 0.2) + ":" + standing + "," +
                                secs(stands + 0.9) + ":" + later + "," + secs(down - 0.5) + ":" + on_start + "," +
                                secs(down + 0.5) + ":" + on_option,
                            "--trace-calls", trace2});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(changes(read_file(sliding), read_file(standing)).empty()) << "nothing moved before";
  EXPECT_TRUE(changes(read_file(standing), read_file(later)).empty()) << "the picture does not stand";

  double menu = call_time(trace2, "0000:0E9D", key);
  ASSERT_GT(menu, 0) << "the key did not lead to the menu";
  ASSERT_LT(menu + 1.0, down - 0.5) << "the menu came too late for its first screenshot";
  // Only the two cursor cells change: ">" leaves START for OPTION.
  std::vector<std::pair<int, int>> moved = changes(read_file(on_start), read_file(on_option));
  int at_start = 0, at_option = 0, elsewhere = 0;
  for (auto p : moved) (in_cell(p, 120, 77) ? at_start : in_cell(p, 120, 97) ? at_option : elsewhere) += 1;
  EXPECT_GT(at_start, 0);
  EXPECT_EQ(at_option, at_start) << "the same glyph in both cells";
  EXPECT_EQ(elsewhere, 0);
}

// The options screen's own loop, which runs with no frame wait, for a few
// seconds: Esc ends the opening, Shift leaves the title, Down and Enter
// choose OPTION in the menu, then Right sets Level to Easy, Down moves to
// Shield and Left sets it to Hard.
constexpr int kHighlight = 3, kOptionWord = 1;
constexpr int kLabelX = 40, kLabelEndX = 40 + 11 * 8;  // "Exit OPTION" is the longest label
constexpr int kWordX = 200, kGlyphW = 8, kGlyphH = 16;
constexpr int kRowY[] = {40, 60, 80, 100};  // Level, Shield, Music Test, Exit OPTION
constexpr double kOptionsEnter = 21, kFirstShot = 23.5;

struct OptionsStep {
  const char *key;  // pressed half a second before the step's shot
  int cursor_row;
  std::string level, shield;
};
const OptionsStep kOptionsSteps[] = {{nullptr, 0, "Normal", "Normal"},
                                     {"RIGHT", 0, "Easy", "Normal"},
                                     {"DOWN", 1, "Easy", "Normal"},
                                     {"LEFT", 1, "Easy", "Hard"}};

TEST_F(ScreensRun, OptionsHighlightAndWordsFollowTheArrows) {
  std::string keys = "15:ESC,19:SHIFT,20.5:DOWN," + secs(kOptionsEnter) + ":ENTER", shots;
  std::vector<std::string> files;
  for (size_t i = 0; i < std::size(kOptionsSteps); ++i) {
    double at = kFirstShot + double(i);
    if (kOptionsSteps[i].key) keys += "," + secs(at - 0.5) + ":" + kOptionsSteps[i].key;
    files.push_back(dir + "/options_" + std::to_string(i) + ".ppm");
    shots += (i ? "," : "") + secs(at) + ":" + files.back();
  }
  const std::string trace = dir + "/options_trace.txt";
  const double end = kFirstShot + double(std::size(kOptionsSteps));
  ProcResult r = game_run(end, {"--keys", keys, "--shots", shots, "--trace-calls", trace}, " a v");
  ASSERT_EQ(r.status, 0) << r.err;

  // The menu hands over to the options before the first shot, and nothing
  // leaves them before the last.
  std::vector<Call> calls = read_trace_of(trace, {"0000:0E9D", "0000:0367"});
  size_t options = find_call(calls, "0000:0367");
  ASSERT_LT(options, calls.size()) << "the options screen was never entered";
  EXPECT_GT(calls[options].t, kOptionsEnter);
  EXPECT_LT(calls[options].t, kFirstShot);
  EXPECT_EQ(find_call(calls, "0000:0E9D", options), calls.size()) << "back in the menu too soon";

  const std::array<uint32_t, 256> pal = demo_palette();
  for (size_t i = 0; i < std::size(kOptionsSteps); ++i) {
    const OptionsStep &step = kOptionsSteps[i];
    Shot s{read_file(files[i])};
    ASSERT_EQ(s.bytes.size(), kShotBytes) << files[i];
    for (int row = 0; row < 4; ++row) {
      int lit = s.count(pal[kHighlight], kLabelX, kRowY[row], kLabelEndX, kRowY[row] + kGlyphH);
      EXPECT_EQ(lit > 0, row == step.cursor_row) << "shot " << i << ", label row " << row << ": " << lit;
    }
    // A word of four letters leaves the fifth and sixth cells bare; the two
    // words' glyphs match exactly when they are the same word, which tells
    // "Easy" from "Hard".
    std::string glyphs[2];
    const std::string words[] = {step.level, step.shield};
    for (int w = 0; w < 2; ++w) {
      const int y = kRowY[w];
      int head = s.count(pal[kOptionWord], kWordX, y, kWordX + 4 * kGlyphW, y + kGlyphH);
      int tail = s.count(pal[kOptionWord], kWordX + 4 * kGlyphW, y, kWordX + 6 * kGlyphW, y + kGlyphH);
      EXPECT_GT(head, 20) << "shot " << i << ", " << words[w];
      EXPECT_EQ(tail > 0, words[w].size() == 6) << "shot " << i << ", " << words[w] << ": " << tail;
      for (int dy = 0; dy < kGlyphH; ++dy)
        for (int x = kWordX; x < kWordX + 6 * kGlyphW; ++x) glyphs[w] += char(s.at(x, y + dy) == pal[kOptionWord]);
    }
    EXPECT_EQ(glyphs[0] == glyphs[1], step.level == step.shield) << "shot " << i;
  }
}

}  // namespace

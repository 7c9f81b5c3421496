// The title and the menu in whole runs of the program on the demo data set:
// the title's picture stands once its animation is over, and the menu's
// cursor moves with Down. MT-32 music, so songs end by themselves.
#include <gtest/gtest.h>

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
  ProcResult game_run(double seconds, const std::vector<std::string> &more) {
    return ::game_run(game, " m v", seconds, more);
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

}  // namespace

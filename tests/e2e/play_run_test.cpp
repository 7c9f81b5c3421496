// A whole run of the program on the demo data set into play: Esc through
// the opening, Enter on the title and START in the menu; the frame loop
// starts stage 1 and plays it frame after frame without a fault. The
// status display stands still over the scrolling ground.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/process.h"

namespace {

// Pixels of the rectangle that differ between two screenshots.
int differing(const std::string &a, const std::string &b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      size_t i = kPpmHeader + 3 * size_t(y * kW + x);
      if (a.compare(i, 3, b, i, 3) != 0) ++n;
    }
  return n;
}

TEST(PlayRun, MenuStartEntersStageOneAndPlays) {
  std::string game = demo_copy("play");
  std::string dir = work_dir();
  auto play_run = [&](double seconds, const std::vector<std::string> &more) {
    return game_run(game, " a v", seconds, more);
  };

  // Where the opening first waits for a key: its first rise frame.
  const std::string opening = dir + "/play_opening.txt";
  ProcResult r = play_run(250, {"--trace-calls", opening});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<Call> calls = read_trace(opening);
  size_t rise = find_call(calls, "10A7:01A7", find_call(calls, "0FD8:000E"));
  ASSERT_LT(rise, calls.size());
  double t_esc = calls[rise].t;

  // Esc there, Enter once the title stands, Enter again on START.
  const std::string trace = dir + "/play_trace.txt";
  const std::string first = dir + "/play_first.ppm", later = dir + "/play_later.ppm";
  r = play_run(t_esc + 20, {"--keys", secs(t_esc) + ":ESC," + secs(t_esc + 5.5) + ":ENTER," + secs(t_esc + 8.5) + ":ENTER",
                            "--shots", secs(t_esc + 15) + ":" + first + "," + secs(t_esc + 19) + ":" + later,
                            "--trace-calls", trace});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  calls = read_trace(trace);
  size_t menu = find_call(calls, "0000:0E9D", find_call(calls, "0000:0B00"));
  size_t loop = find_call(calls, "0000:1604", menu);
  size_t start = find_call(calls, "0000:27FF", loop);
  ASSERT_LT(start, calls.size()) << "no stage start after the menu";
  int frames = 0;
  for (size_t i = start; i < calls.size(); ++i) frames += calls[i].at == "0000:1D38";
  EXPECT_GT(frames, 100);
  EXPECT_LT(calls[start].t, t_esc + 14);

  std::string a = read_file(first), b = read_file(later);
  ASSERT_EQ(a.size(), kShotBytes);
  ASSERT_EQ(b.size(), a.size());
  // The top panel stands; the ground bands below the sky scroll.
  EXPECT_EQ(differing(a, b, 140, 2, 180, 18), 0);
  EXPECT_GT(differing(a, b, 0, 150, kW, 180), 100);
}

}  // namespace

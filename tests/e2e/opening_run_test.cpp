// The opening in whole runs of the program on the demo data set, from
// start-up to the title: the calls it makes in order, what the screen shows
// at three moments, and Esc at the launch. MT-32 music: its songs play
// through the MIDI port, which nothing answers, so they end by themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/process.h"

namespace {

struct Box {
  int lit = 0, x0 = kW, x1 = -1, y0 = kH, y1 = -1;
};

// Where a 320x200 screenshot is not black.
Box lit_box(const std::string &ppm) {
  Box b;
  if (ppm.size() != kShotBytes) return b;
  for (int i = 0; i < kW * kH; ++i) {
    const char *p = ppm.data() + kPpmHeader + 3 * i;
    if (!p[0] && !p[1] && !p[2]) continue;
    int x = i % kW, y = i / kW;
    ++b.lit;
    b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x), b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
  }
  return b;
}

class OpeningRun : public testing::Test {
 protected:
  ProcResult game_run(double seconds, const std::vector<std::string> &more) {
    return ::game_run(game, " m v", seconds, more);
  }

  std::string game = demo_copy("opening");
  std::string dir = work_dir();
};

TEST_F(OpeningRun, FromStartUpThroughTheLaunch) {
  // First run: where the opening's steps fall on the clock.
  const std::string trace = dir + "/opening_trace.txt";
  ProcResult r = game_run(250, {"--trace-calls", trace});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<Call> calls = read_trace(trace);
  size_t start = find_call(calls, "0FD8:000E");
  size_t title = find_call(calls, "0000:0B00", start);
  ASSERT_LT(title, calls.size()) << "the title never followed the opening";

  // Song loads, song starts and the spoken logo, in the opening's order.
  std::vector<std::string> sound;
  for (size_t i = start; i < title; ++i)
    if (calls[i].at == "030C:16AA" || calls[i].at == "030C:002C" || calls[i].at == "113E:0178" ||
        calls[i].at == "113E:010D")
      sound.push_back(calls[i].at);
  EXPECT_EQ(sound,
            (std::vector<std::string>{"030C:16AA", "030C:002C", "113E:0178", "113E:010D", "030C:002C", "030C:16AA",
                                      "030C:002C", "030C:002C", "030C:002C", "030C:16AA", "030C:002C"}));

  size_t voice = find_call(calls, "113E:0178", start);
  size_t typing = find_call(calls, "0FD8:0960", start);
  size_t rise = find_call(calls, "10A7:01A7", start);
  ASSERT_LT(rise, title);
  double t_logo = calls[voice].t + 0.5;     // the logo stands while it is spoken
  double t_line = calls[typing].t + 2.0;    // nine characters typed, then a pause
  double t_rise = calls[rise].t + 0.5;      // some frames into the rise
  double t_backdrop = calls[rise].t - 0.5;  // the pause before the rise
  double t_esc = calls[rise].t - 0.05;      // Esc down when the first rise frame tests it

  // Second run: the screen at those moments.
  const std::string logo = dir + "/opening_logo.ppm", line = dir + "/opening_line.ppm",
                    backdrop = dir + "/opening_backdrop.ppm", launch = dir + "/opening_rise.ppm";
  r = game_run(t_rise + 0.2, {"--shots", secs(t_logo) + ":" + logo + "," + secs(t_line) + ":" + line + "," +
                                             secs(t_backdrop) + ":" + backdrop + "," + secs(t_rise) + ":" + launch});
  ASSERT_EQ(r.status, 0) << r.err;

  // The first logo (200x100 in the demo data) drawn whole, centred.
  Box b = lit_box(read_file(logo));
  EXPECT_EQ(b.lit, 200 * 100);
  EXPECT_EQ(b.x0, 60);
  EXPECT_EQ(b.x1, 259);
  EXPECT_EQ(b.y0, 50);
  EXPECT_EQ(b.y1, 149);

  // The first story text, nine characters centred on row 92: only its glyphs.
  b = lit_box(read_file(line));
  EXPECT_GT(b.lit, 0);
  EXPECT_GE(b.x0, 124);
  EXPECT_LT(b.x1, 124 + 9 * 8);
  EXPECT_GE(b.y0, 92);
  EXPECT_LT(b.y1, 92 + 16);

  // A rise frame: the backdrop as it stood during the pause before the rise,
  // with the fighter's black silhouette coming up through its lower edge.
  std::string before = read_file(backdrop), during = read_file(launch);
  b = lit_box(before);
  EXPECT_EQ(b.y0, 40);
  EXPECT_EQ(b.y1, 159);
  ASSERT_EQ(during.size(), before.size());
  int cut = 0, other = 0;
  for (size_t i = kPpmHeader; i + 2 < during.size(); i += 3) {
    if (!during.compare(i, 3, before, i, 3)) continue;
    bool black = !during[i] && !during[i + 1] && !during[i + 2];
    int y = int((i - kPpmHeader) / 3) / kW;
    (black && y < 160 ? cut : other) += 1;
  }
  EXPECT_GT(cut, 0) << "no silhouette in the rise frame";
  EXPECT_EQ(other, 0);

  // Third run: Esc at the first rise frame ends the opening before that
  // frame is drawn, and the title follows.
  const std::string esc_trace = dir + "/opening_esc_trace.txt";
  r = game_run(t_esc + 10, {"--keys", secs(t_esc) + ":ESC", "--trace-calls", esc_trace});
  ASSERT_EQ(r.status, 0) << r.err;
  calls = read_trace(esc_trace);
  start = find_call(calls, "0FD8:000E");
  title = find_call(calls, "0000:0B00", start);
  EXPECT_LT(title, calls.size()) << "the title never followed";
  EXPECT_EQ(find_call(calls, "10A7:01A7", start), calls.size()) << "a rise frame was drawn";
}

}  // namespace

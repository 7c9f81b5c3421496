// The game from its opening to the high-score name entry on the demo data
// set, driven by the play-through key script, with screenshots at the
// moments that show each part working together.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <array>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/process.h"

namespace {

// The whole script's run; the clock is the run's. The script is made by
// make_playthrough.sh: it fires from the first frame of play until shortly
// before the ending and types a name once the table is in.
constexpr double kRunSeconds = 1096;
constexpr const char *kTail = " a v";

struct Moment {
  const char *name;
  double at_s;
};
constexpr Moment kTitle{"title", 17.5}, kMenu{"menu", 23.9}, kOptions{"options", 31.8}, kCard{"card", 38},
    kPlay{"play", 46}, kEnemies{"enemies", 64};
// A screenshot every few seconds from the options on: each later part is
// looked for in it after the call that the trace gives for that part.
constexpr double kSeriesFrom = 26, kSeriesStep = 3;

// Routines whose calls mark the course of the game in the trace.
const std::string kOptionsScreen = "0000:0367", kMenuScreen = "0000:0E9D", kSongStart = "030C:002C",
                  kStageStart = "0000:27FF", kBossSetUp = "05FC:000A", kInterludeA = "05FC:15E2",
                  kInterludeB = "05FC:1691", kEnding = "0EFF:000A", kHighScores = "0000:119F";
constexpr int kStages = 6;

struct KeyPress {
  double t;
  std::string key;
};

std::vector<KeyPress> key_presses() {
  std::ifstream f(std::string(KEZ_SOURCE_DIR) + "/tests/e2e/playthrough.keys");
  std::vector<KeyPress> keys;
  std::string line;
  while (std::getline(f, line)) {
    size_t colon = line.find(':');
    if (colon != std::string::npos) keys.push_back({std::stod(line.substr(0, colon)), line.substr(colon + 1)});
  }
  return keys;
}

std::string key_script() {
  std::string keys;
  for (const KeyPress &k : key_presses()) {
    char t[32];
    std::snprintf(t, sizeof t, "%.2f", k.t);
    keys += (keys.empty() ? "" : ",") + std::string(t) + ":" + k.key;
  }
  return keys;
}

// The time of the last press of `key` in the script.
double last_press(const std::string &key) {
  double t = -1;
  for (const KeyPress &k : key_presses())
    if (k.key == key) t = k.t;
  return t;
}

// The share of pixels that would have to change colour to turn one
// histogram into the other.
double histogram_distance(const std::map<uint32_t, int> &a, const std::map<uint32_t, int> &b) {
  std::map<uint32_t, int> diff = a;
  for (const auto &[rgb, n] : b) diff[rgb] -= n;
  double moved = 0, total = 0;
  for (const auto &[rgb, n] : diff) moved += std::abs(n);
  for (const auto &[rgb, n] : a) total += n;
  return moved / 2 / total;
}

std::string shots_arg(const std::string &dir, const std::vector<Moment> &moments) {
  std::string s;
  for (const Moment &m : moments)
    s += (s.empty() ? "" : ",") + std::to_string(m.at_s) + ":" + dir + "/" + m.name + ".ppm";
  return s;
}

// The run belongs to the test rather than to the suite, so that its files
// go into the test's own folder.
class PlayThrough : public testing::Test {
 protected:
  void SetUp() override {
    const std::string dir = work_dir();
    double enter = last_press("ENTER");
    name_entry_ = {"name_entry", enter - 0.2};
    table_ = {"table", enter + 2.5};
    std::vector<Moment> moments = {kTitle, kMenu, kOptions, kCard, kPlay, kEnemies, name_entry_, table_};
    std::vector<std::string> names;
    for (double t = kSeriesFrom; t < kRunSeconds; t += kSeriesStep) names.push_back("series" + std::to_string(int(t)));
    for (size_t i = 0; i < names.size(); ++i)
      moments.push_back({names[i].c_str(), kSeriesFrom + kSeriesStep * double(i)});
    std::string trace = dir + "/trace.txt";
    result_ = run({"--headless", "--no-launcher", "--game", demo_copy("playthrough_game"), "--args", kTail, "--seconds",
                   std::to_string(kRunSeconds), "--keys", key_script(), "--shots", shots_arg(dir, moments),
                   "--trace-calls", trace});
    calls_ = read_trace_of(trace, {kOptionsScreen, kMenuScreen, kSongStart, kStageStart, kBossSetUp, kInterludeA,
                                   kInterludeB, kEnding, kHighScores});
    std::remove(trace.c_str());
    for (const Moment &m : moments) shots_[m.name] = Shot{read_file(dir + "/" + m.name + ".ppm")};
    for (const std::string &n : names) series_.push_back(shots_[n]);
  }
  const Shot &shot(const Moment &m) { return shots_[m.name]; }

  // The series shot taken at or after time t.
  static int series_at(double t) { return std::max(0, int(std::ceil((t - kSeriesFrom) / kSeriesStep))); }
  // The first shot of the series at or after `from` for which `holds` is
  // true; -1 when none is.
  template <typename Pred>
  int first_in_series(int from, Pred holds) {
    for (size_t i = size_t(std::max(from, 0)); i < series_.size(); ++i)
      if (series_[i].bytes.size() == kShotBytes && holds(series_[i])) return int(i);
    return -1;
  }
  // The time of the first call of `at` in [from, to); -1 when none.
  double call_between(const std::string &at, double from, double to) {
    for (const Call &c : calls_)
      if (c.at == at && c.t >= from && c.t < to) return c.t;
    return -1;
  }
  // A full-screen picture of the demo data: most of the screen in its ramp.
  bool picture_of(const Shot &s, int ramp) const {
    int n = 0;
    for (int k = 0; k < 16; ++k) n += s.count(pal_[ramp + k], 0, 0, 320, 200);
    return n > 40000;
  }

  void check_run();
  void check_screens();
  void check_options();
  void check_stage_one();
  void check_course();
  void check_stage_backgrounds();
  void check_later_parts();
  void check_name_entry();

  ProcResult result_;
  std::map<std::string, Shot> shots_;
  std::vector<Shot> series_;
  std::vector<Call> calls_;
  Moment name_entry_, table_;
  // When each stage started and was cleared, from the course check.
  std::array<double, kStages> stage_start_{}, stage_clear_{};
  double ending_ = -1, high_scores_ = -1;
  const std::array<uint32_t, 256> pal_ = demo_palette();
};

// Colour indexes of the demo data (tools/gen_data): text yellow and white,
// the cyan ship and the ramps of the enemies' bodies.
constexpr int kYellowText = 47, kWhiteText = 31, kShipCyan = 112 + 9, kCursor = 1, kOptionWord = 1, kLivesText = 3,
              kClearText = 3;
constexpr int kRed = 48, kGreen = 80, kTeal = 96, kBlue = 128, kPurple = 144, kSky = 160, kPink = 192, kBrown = 208,
              kOlive = 224, kSteel = 240, kBodyShade = 8;

void PlayThrough::check_run() {
  EXPECT_EQ(result_.status, 0) << result_.err;
  EXPECT_NE(result_.err.find("[CHEAT] Key sequence entered: infinite shield enabled"), std::string::npos)
      << result_.err;
  EXPECT_EQ(result_.err.find("no recompiled or native function"), std::string::npos) << result_.err;
  EXPECT_EQ(result_.err.find("ERROR"), std::string::npos) << result_.err;
}

void PlayThrough::check_screens() {
  for (const Moment &m : {kTitle, kMenu, kCard}) ASSERT_EQ(shot(m).bytes.size(), kShotBytes) << m.name;
  EXPECT_GT(shot(kTitle).count(pal_[kYellowText], 0, 60, 320, 140), 300) << "the title picture's name";
  // START and OPTION under the heading, the cursor on START after the
  // cheat's eight arrows.
  EXPECT_GT(shot(kMenu).count(pal_[kYellowText], 130, 75, 200, 86), 20);
  EXPECT_GT(shot(kMenu).count(pal_[kYellowText], 130, 95, 200, 106), 20);
  EXPECT_GT(shot(kMenu).count(pal_[kCursor], 118, 75, 130, 86), 5);
  EXPECT_EQ(shot(kMenu).count(pal_[kCursor], 118, 95, 130, 106), 0);
  EXPECT_GT(shot(kCard).count(pal_[kWhiteText], 40, 90, 280, 125), 100) << "the stage's name on its card";
}

// The options screen, reached from the menu: Level set to "Easy" (four
// letters where "Normal" has six), the music test moved to "Boss" and
// played, and back to the menu before the game starts.
void PlayThrough::check_options() {
  const Shot &o = shot(kOptions);
  ASSERT_EQ(o.bytes.size(), kShotBytes);
  EXPECT_GT(o.count(pal_[kOptionWord], 200, 40, 232, 56), 20) << "a Level word";
  EXPECT_EQ(o.count(pal_[kOptionWord], 232, 40, 256, 56), 0) << "Easy, not Normal";
  EXPECT_GT(o.count(pal_[kOptionWord], 200, 80, 232, 96), 20) << "a music-test name";
  EXPECT_EQ(o.count(pal_[kOptionWord], 232, 80, 280, 96), 0) << "Boss, four letters";
  double options = call_between(kOptionsScreen, 0, kRunSeconds);
  ASSERT_GT(options, 0) << "the options screen";
  double back = call_between(kMenuScreen, options, kRunSeconds);
  ASSERT_GT(back, options) << "the menu after the options";
  EXPECT_GT(call_between(kSongStart, options, back), options) << "the music test played a song";
  double first_stage = call_between(kStageStart, 0, kRunSeconds);
  EXPECT_GT(first_stage, back) << "the game started from the menu after the options";
}

// Play: the status display (score top left, stage top right, lives and
// shield at the bottom), the ship on its row, enemies and their fire.
void PlayThrough::check_stage_one() {
  const Shot &play = shot(kPlay);
  ASSERT_EQ(play.bytes.size(), kShotBytes);
  EXPECT_GT(play.count(pal_[kYellowText], 0, 0, 100, 16), 10) << "score";
  EXPECT_GT(play.count(pal_[kYellowText], 220, 0, 320, 16), 30) << "stage";
  EXPECT_GT(play.count(pal_[kShipCyan], 0, 180, 320, 200), 10) << "lives and shield";
  EXPECT_GT(play.count(pal_[kShipCyan], 20, 85, 110, 115), 50) << "the ship";
  // Level Easy starts the game with seven lives: the digit 7 of the demo
  // font beside the lives icon.
  const char *const kSeven[] = {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."};
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 5; ++c)
      EXPECT_EQ(play.at(25 + c, 188 + r) == pal_[kLivesText], kSeven[r][c] == '#') << "lives digit " << c << "," << r;
  // The enemies' bodies are the middle shade of their ramps; the playfield's
  // sky, the ship, its shots and the scenery use none of these.
  int bodies = 0;
  for (int ramp : {kRed, kGreen, kTeal, kPurple, kPink, kBrown, kOlive})
    bodies += shot(kEnemies).count(pal_[ramp + kBodyShade], 0, 16, 320, 150);
  EXPECT_GT(bodies, 200) << "enemies in the playfield";
  EXPECT_GT(shot(kEnemies).count(pal_[kSteel + kBodyShade], 0, 60, 120, 140), 50) << "the side pods, picked up";
}

// The course of the game where it happens: each stage starts, meets its
// boss and is cleared while the script still fires; the interludes follow
// the fourth and fifth stages, the ending the sixth, then the high scores.
void PlayThrough::check_course() {
  const double last_fire = last_press("FIRE");
  for (int k = 0; k < kStages; ++k) {
    const std::string stage = "stage " + std::to_string(k + 1) + ": ";
    stage_start_[k] = k == 0 ? call_between(kStageStart, 0, kRunSeconds) : stage_clear_[k - 1];
    ASSERT_GT(stage_start_[k], 0) << stage << "no start";
    double next = k + 1 < kStages ? call_between(kStageStart, stage_start_[k] + 1, kRunSeconds)
                                  : call_between(kEnding, stage_start_[k], kRunSeconds);
    double boss = call_between(kBossSetUp, stage_start_[k], next > 0 ? next : kRunSeconds);
    ASSERT_GT(boss, stage_start_[k]) << stage << "no boss after its start at " << stage_start_[k] << " s";
    ASSERT_GT(next, boss) << stage << "not cleared while the script fired (until " << last_fire << " s); its boss came at "
                          << boss << " s";
    stage_clear_[k] = next;
  }
  EXPECT_GT(call_between(kInterludeA, stage_start_[3], stage_start_[4]), 0) << "interlude A after stage 4";
  EXPECT_LT(call_between(kInterludeA, 0, stage_start_[3]), 0) << "interlude A only after stage 4";
  EXPECT_GT(call_between(kInterludeB, stage_start_[4], stage_start_[5]), 0) << "interlude B after stage 5";
  EXPECT_LT(call_between(kInterludeB, 0, stage_start_[4]), 0) << "interlude B only after stage 5";
  ending_ = stage_clear_[kStages - 1];
  EXPECT_GT(ending_, last_fire) << "the script stopped firing before the ending";
  high_scores_ = call_between(kHighScores, ending_, kRunSeconds);
  ASSERT_GT(high_scores_, ending_) << "the high-score screen after the ending";
  // The ending and its staff roll run whole, uncut by a key: about three
  // minutes of the demo data's songs.
  EXPECT_GT(high_scores_ - ending_, 150) << "the ending was cut short";
}

// Every stage draws its own background: the colours of the playfield,
// twenty seconds into each stage, differ from every other stage's.
void PlayThrough::check_stage_backgrounds() {
  constexpr double kIntoStage = 20, kLeastShare = 0.15;
  std::array<std::map<uint32_t, int>, kStages> h;
  for (int k = 0; k < kStages; ++k) {
    int i = series_at(stage_start_[k] + kIntoStage);
    ASSERT_LT(i, int(series_.size()));
    ASSERT_EQ(series_[size_t(i)].bytes.size(), kShotBytes) << "stage " << k + 1;
    h[size_t(k)] = series_[size_t(i)].histogram(16, 180);
  }
  for (int a = 0; a < kStages; ++a)
    for (int b = a + 1; b < kStages; ++b)
      EXPECT_GT(histogram_distance(h[size_t(a)], h[size_t(b)]), kLeastShare)
          << "stages " << a + 1 << " and " << b + 1 << " look alike";
}

// What the screen shows after the first stage: its boss, "STAGE CLEAR"
// (at 112, 92 in colour 3),
// the two interludes' pictures, the ending's picture, its staff roll and
// "THE  END" where the roll stops, each after the call that starts it.
void PlayThrough::check_later_parts() {
  int boss = first_in_series(series_at(stage_start_[0]),
                             [&](const Shot &s) { return s.count(pal_[kRed + kBodyShade], 120, 16, 320, 180) > 3000; });
  int clear = first_in_series(boss, [&](const Shot &s) { return s.count(pal_[kClearText], 112, 92, 200, 108) > 100; });
  int interlude_a = first_in_series(series_at(stage_clear_[3] - 60), [&](const Shot &s) { return picture_of(s, kSky); });
  int interlude_b = first_in_series(interlude_a, [&](const Shot &s) { return picture_of(s, kRed); });
  int the_end = first_in_series(series_at(ending_), [&](const Shot &s) { return picture_of(s, kBlue); });
  // The roll: names in white on the black star field.
  int roll = first_in_series(the_end, [&](const Shot &s) {
    return s.count(0, 0, 0, 320, 200) > 50000 && s.count(pal_[kWhiteText], 0, 0, 320, 200) > 100;
  });
  // The roll's end, in the last shot before the high scores: "THE  END"
  // alone in the middle of the black screen, in a colour of the ending's
  // own palette (the ending leaves in the frame the roll stops).
  int the_end_text = series_at(high_scores_) - 1;
  auto end_shown = [&](const Shot &s) {
    std::map<uint32_t, int> middle;
    for (int y = 40; y < 160; ++y)
      for (int x = 120; x < 200; ++x) middle[s.at(x, y)]++;
    uint32_t text = 0;
    for (const auto &[rgb, n] : middle)
      if (rgb != 0 && (text == 0 || n > middle[text])) text = rgb;
    return text != 0 && middle[text] > 100 && s.count(text, 0, 40, 320, 160) - middle[text] < 40 &&
           s.count(0, 0, 0, 320, 200) > 60000;
  };
  ASSERT_GT(the_end_text, 0);
  EXPECT_TRUE(end_shown(series_[size_t(the_end_text)])) << "THE  END at the roll's end";
  EXPECT_GE(boss, series_at(stage_start_[0])) << "the first boss";
  EXPECT_LT(boss, series_at(stage_clear_[0])) << "the first boss, in its stage";
  EXPECT_GT(clear, boss) << "STAGE CLEAR";
  EXPECT_LT(clear, series_at(stage_clear_[0])) << "STAGE CLEAR before the second stage";
  EXPECT_GE(interlude_a, series_at(stage_clear_[3] - 60)) << "interlude A";
  EXPECT_LT(interlude_a, series_at(stage_clear_[4])) << "interlude A before the fifth stage";
  EXPECT_GT(interlude_b, interlude_a) << "interlude B";
  EXPECT_LT(interlude_b, series_at(stage_clear_[5])) << "interlude B before the sixth stage";
  EXPECT_GE(the_end, series_at(ending_)) << "the ending";
  EXPECT_GT(roll, the_end) << "the staff roll";
  EXPECT_GT(the_end_text, roll) << "the staff roll before its end";
}

// The name entry after the roll: the new score heads the table with the
// editor's cursor after the ten letters typed; after Enter the table shows
// the name in its row and the old first row one place down.
void PlayThrough::check_name_entry() {
  const Shot &entry = shot(name_entry_), &table = shot(table_);
  ASSERT_EQ(entry.bytes.size(), kShotBytes);
  ASSERT_EQ(table.bytes.size(), kShotBytes);
  EXPECT_TRUE(picture_of(entry, kPurple));
  constexpr int kRowY = 40, kRowH = 16, kRowStep = 32, kNameX = 132, kCell = 8, kNameLetters = 10;
  EXPECT_GT(entry.count(pal_[kCursor], kNameX, kRowY, kNameX + kCell * (kNameLetters + 2), kRowY + kRowH), 10)
      << "the cursor on row 1";
  EXPECT_EQ(table.count(pal_[kCursor], kNameX, kRowY, kNameX + kCell * (kNameLetters + 2), kRowY + kRowH), 0);
  for (int i = 0; i < kNameLetters; ++i) {
    int x = kNameX + kCell * i;
    EXPECT_GT(table.count(pal_[kWhiteText], x, kRowY, x + kCell, kRowY + kRowH), 4) << "letter " << i + 1;
  }
  EXPECT_EQ(table.count(pal_[kWhiteText], kNameX + kCell * kNameLetters, kRowY, kNameX + kCell * 11, kRowY + kRowH),
            0)
      << "ten letters, no more";
  EXPECT_GT(table.count(pal_[kWhiteText], kNameX, kRowY + kRowStep, kNameX + 3 * kCell, kRowY + kRowStep + kRowH), 20)
      << "the old first name on row 2";
}

// One run of the whole script, every check on it: a run per check would
// play the game again each time.
TEST_F(PlayThrough, FromTheOpeningToTheNameEntry) {
  check_run();
  check_screens();
  check_options();
  check_stage_one();
  check_course();
  if (HasFatalFailure()) return;
  check_stage_backgrounds();
  check_later_parts();
  check_name_entry();
}

// The same script gives the same pictures and the same sound, byte for
// byte: the run's clock, the game's random numbers and the mixer depend on
// nothing outside it.
TEST(PlayThroughTwice, ScreenshotsAndWavAreByteIdentical) {
  constexpr double kSeconds = 45;
  const std::vector<Moment> moments = {kTitle, kOptions, kCard, {"late", 44.5}};
  std::vector<std::string> files[2];
  for (int n = 0; n < 2; ++n) {
    std::string out = work_dir() + "/twice" + std::to_string(n);
    mkdir(out.c_str(), 0755);
    ProcResult r = run({"--headless", "--no-launcher", "--game", demo_copy("twice_game"), "--args", kTail, "--seconds",
                        std::to_string(kSeconds), "--keys", key_script(), "--shots", shots_arg(out, moments), "--wav",
                        out + "/run.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const Moment &m : moments) files[n].push_back(read_file(out + "/" + m.name + ".ppm"));
    files[n].push_back(read_file(out + "/run.wav"));
    EXPECT_GT(files[n].back().size(), size_t(44100 * 4 * 44)) << "the WAV holds the whole run";
  }
  for (size_t i = 0; i < files[0].size(); ++i) {
    EXPECT_FALSE(files[0][i].empty()) << i;
    EXPECT_TRUE(files[0][i] == files[1][i]) << "file " << i << " differs";
  }
}

}  // namespace

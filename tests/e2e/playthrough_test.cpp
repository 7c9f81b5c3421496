// The game from its opening to the high-score name entry on the demo data
// set, driven by the play-through key script, with screenshots at the
// moments that show each part working together.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/process.h"

namespace {

// The whole script's run and what it shows when; the clock is the run's.
constexpr double kRunSeconds = 1008;
constexpr int kRunTimeoutS = 600;  // a sanitizer build on a loaded machine
constexpr const char *kTail = " a v";

struct Moment {
  const char *name;
  double at_s;
};
constexpr Moment kTitle{"title", 17.5}, kMenu{"menu", 23.9}, kCard{"card", 26}, kPlay{"play", 40},
    kEnemies{"enemies", 60}, kNameEntry{"name_entry", 1004}, kTable{"table", 1007};
// From the first boss to the staff roll a screenshot every few seconds: the
// later parts are found in it, in their order, rather than at fixed times.
constexpr double kSeriesFrom = 130, kSeriesTo = 1000, kSeriesStep = 3;

std::string key_script() {
  std::ifstream f(std::string(KEZ_SOURCE_DIR) + "/tests/e2e/playthrough.keys");
  std::string line, keys;
  while (std::getline(f, line))
    if (!line.empty()) keys += (keys.empty() ? "" : ",") + line;
  return keys;
}

// The palette of the demo data as the screenshots show it (6-bit DAC values
// widened to 8 bits).
std::array<uint32_t, 256> demo_palette() {
  std::string kez = read_file(demo_data() + "/kez.dat");
  std::array<uint32_t, 256> rgb{};
  for (size_t i = 0; i < rgb.size() && 3 * i + 2 < kez.size(); ++i) {
    uint32_t v = 0;
    for (int k = 0; k < 3; ++k) {
      uint8_t c = static_cast<uint8_t>(kez[3 * i + k]);
      v = v << 8 | ((c << 2) | (c >> 4));
    }
    rgb[i] = v;
  }
  return rgb;
}

struct Shot {
  std::string bytes;
  uint32_t at(int x, int y) const {
    size_t i = kPpmHeader + 3 * (size_t(y) * kW + size_t(x));
    return uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
  }
  // Pixels of the palette colour inside [x0, x1) x [y0, y1).
  int count(uint32_t rgb, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += at(x, y) == rgb;
    return n;
  }
};

std::string shots_arg(const std::string &dir, const std::vector<Moment> &moments) {
  std::string s;
  for (const Moment &m : moments)
    s += (s.empty() ? "" : ",") + std::to_string(m.at_s) + ":" + dir + "/" + m.name + ".ppm";
  return s;
}

class PlayThrough : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = work_dir() + "/playthrough";
    mkdir(dir_.c_str(), 0755);
    std::vector<Moment> moments = {kTitle, kMenu, kCard, kPlay, kEnemies, kNameEntry, kTable};
    std::vector<std::string> names;
    for (double t = kSeriesFrom; t <= kSeriesTo; t += kSeriesStep) names.push_back("series" + std::to_string(int(t)));
    for (size_t i = 0; i < names.size(); ++i)
      moments.push_back({names[i].c_str(), kSeriesFrom + kSeriesStep * double(i)});
    result_ = run({"--headless", "--no-launcher", "--game", demo_copy("playthrough_game"), "--args", kTail, "--seconds",
                   std::to_string(kRunSeconds), "--keys", key_script(), "--shots", shots_arg(dir_, moments)},
                  "SDL_VIDEODRIVER=offscreen", kRunTimeoutS);
    for (const Moment &m : moments) shots_[m.name] = Shot{read_file(dir_ + "/" + m.name + ".ppm")};
    for (const std::string &n : names) series_.push_back(shots_[n]);
  }
  static const Shot &shot(const Moment &m) { return shots_[m.name]; }

  // The first shot of the series at or after `from` for which `holds` is
  // true; -1 when none is.
  template <typename Pred>
  static int first_in_series(int from, Pred holds) {
    for (size_t i = size_t(std::max(from, 0)); i < series_.size(); ++i)
      if (series_[i].bytes.size() == kShotBytes && holds(series_[i])) return int(i);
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
  void check_stage_one();
  void check_later_parts();
  void check_name_entry();

  static std::string dir_;
  static ProcResult result_;
  static std::map<std::string, Shot> shots_;
  static std::vector<Shot> series_;
  const std::array<uint32_t, 256> pal_ = demo_palette();
};
std::string PlayThrough::dir_;
ProcResult PlayThrough::result_;
std::map<std::string, Shot> PlayThrough::shots_;
std::vector<Shot> PlayThrough::series_;

// Colour indexes of the demo data (tools/gen_data): text yellow and white,
// the cyan ship and the ramps of the enemies' bodies.
constexpr int kYellowText = 47, kWhiteText = 31, kShipCyan = 112 + 9, kCursor = 1;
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

// Play: the status display (score top left, stage top right, lives and
// shield at the bottom), the ship on its row, enemies and their fire.
void PlayThrough::check_stage_one() {
  const Shot &play = shot(kPlay);
  ASSERT_EQ(play.bytes.size(), kShotBytes);
  EXPECT_GT(play.count(pal_[kYellowText], 0, 0, 100, 16), 10) << "score";
  EXPECT_GT(play.count(pal_[kYellowText], 220, 0, 320, 16), 30) << "stage";
  EXPECT_GT(play.count(pal_[kShipCyan], 0, 180, 320, 200), 10) << "lives and shield";
  EXPECT_GT(play.count(pal_[kShipCyan], 20, 85, 110, 115), 50) << "the ship";
  // The enemies' bodies are the middle shade of their ramps; the playfield's
  // sky, the ship, its shots and the scenery use none of these.
  int bodies = 0;
  for (int ramp : {kRed, kGreen, kTeal, kPurple, kPink, kBrown, kOlive})
    bodies += shot(kEnemies).count(pal_[ramp + kBodyShade], 0, 16, 320, 150);
  EXPECT_GT(bodies, 200) << "enemies in the playfield";
  EXPECT_GT(shot(kEnemies).count(pal_[kSteel + kBodyShade], 0, 60, 120, 140), 50) << "the side pods, picked up";
}

// After the first stage: its boss, "STAGE CLEAR", the two interludes after
// the fourth and fifth stages, the ending's picture, its staff roll and
// "THE  END" where the roll stops, in this order.
void PlayThrough::check_later_parts() {
  int boss =
      first_in_series(0, [&](const Shot &s) { return s.count(pal_[kRed + kBodyShade], 120, 16, 320, 180) > 3000; });
  int clear = first_in_series(boss, [&](const Shot &s) {
    int n = 0;
    for (int k = 8; k < 16; ++k) n += s.count(pal_[kSteel + k], 80, 55, 240, 85);
    return n > 30;
  });
  int interlude_a = first_in_series(clear, [&](const Shot &s) { return picture_of(s, kSky); });
  int interlude_b = first_in_series(interlude_a, [&](const Shot &s) { return picture_of(s, kRed); });
  int the_end = first_in_series(interlude_b, [&](const Shot &s) { return picture_of(s, kBlue); });
  // The roll: names in white on the black star field.
  int roll = first_in_series(the_end, [&](const Shot &s) {
    return s.count(0, 0, 0, 320, 200) > 50000 && s.count(pal_[kWhiteText], 0, 0, 320, 200) > 100;
  });
  // The roll at rest: "THE  END" alone in the middle of the black screen, in
  // a colour of the ending's own palette.
  int the_end_text = first_in_series(roll, [&](const Shot &s) {
    std::map<uint32_t, int> band;
    for (int y = 95; y < 115; ++y)
      for (int x = 120; x < 200; ++x) band[s.at(x, y)]++;
    uint32_t text = 0;
    for (const auto &[rgb, n] : band)
      if (rgb != 0 && (text == 0 || n > band[text])) text = rgb;
    return text != 0 && band[text] > 100 && s.count(text, 0, 40, 320, 160) - band[text] < 40 &&
           s.count(0, 0, 0, 320, 200) > 60000;
  });
  EXPECT_GE(boss, 0) << "the first boss";
  EXPECT_GT(clear, boss) << "STAGE CLEAR";
  EXPECT_GT(interlude_a, clear) << "interlude A";
  EXPECT_GT(interlude_b, interlude_a) << "interlude B";
  EXPECT_GT(the_end, interlude_b) << "the ending";
  EXPECT_GT(roll, the_end) << "the staff roll";
  EXPECT_GT(the_end_text, roll) << "THE  END at the roll's end";
}

// The name entry after the roll: the new score heads the table with the
// editor's cursor on its name; Enter keeps an empty name, and the old first
// row moves down by one.
void PlayThrough::check_name_entry() {
  const Shot &entry = shot(kNameEntry), &table = shot(kTable);
  ASSERT_EQ(entry.bytes.size(), kShotBytes);
  ASSERT_EQ(table.bytes.size(), kShotBytes);
  EXPECT_TRUE(picture_of(entry, kPurple));
  constexpr int kRowY = 40, kRowH = 16, kRowStep = 32, kNameX = 100, kNameX1 = 200;
  EXPECT_GT(entry.count(pal_[kCursor], kNameX, kRowY, kNameX1, kRowY + kRowH), 10) << "the cursor on row 1";
  EXPECT_EQ(table.count(pal_[kCursor], kNameX, kRowY, kNameX1, kRowY + kRowH), 0);
  EXPECT_EQ(table.count(pal_[kWhiteText], kNameX, kRowY, kNameX1, kRowY + kRowH), 0) << "an empty name";
  EXPECT_GT(table.count(pal_[kWhiteText], kNameX, kRowY + kRowStep, kNameX1, kRowY + kRowStep + kRowH), 20)
      << "the old first name on row 2";
}

// One run of the whole script, every check on it: a run per check would
// play the game again each time.
TEST_F(PlayThrough, FromTheOpeningToTheNameEntry) {
  check_run();
  check_screens();
  check_stage_one();
  check_later_parts();
  check_name_entry();
}

// The same script gives the same pictures and the same sound, byte for
// byte: the run's clock, the game's random numbers and the mixer depend on
// nothing outside it.
TEST(PlayThroughTwice, ScreenshotsAndWavAreByteIdentical) {
  constexpr double kSeconds = 45;
  const std::vector<Moment> moments = {kTitle, kCard, kPlay, {"late", 44.5}};
  std::vector<std::string> files[2];
  for (int n = 0; n < 2; ++n) {
    std::string out = work_dir() + "/twice" + std::to_string(n);
    mkdir(out.c_str(), 0755);
    ProcResult r = run({"--headless", "--no-launcher", "--game", demo_copy("twice_game"), "--args", kTail, "--seconds",
                        std::to_string(kSeconds), "--keys", key_script(), "--shots", shots_arg(out, moments), "--wav",
                        out + "/run.wav"},
                       "SDL_VIDEODRIVER=offscreen", kRunTimeoutS);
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

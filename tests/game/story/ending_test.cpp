#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "game/story/story.h"
#include "game/story/story_vars.h"
#include "game/world/world_vars.h"
#include "runtime/crt.h"
#include "tests/game/story/story_kit.h"
#include "tests/game/world/scenery_kit.h"

namespace {

using scenery_kit::RandModel;
using scenery_kit::Record;
using skit::events;
using skit::fmt;
using skit::log;
using skit::Strings;

constexpr uint8_t kScanEsc = 0x01, kScanSpace = 0x39;

struct Size {
  int id;
  uint16_t w, h;
};

// Sprite 30 is 20 rows high: scene 1 lasts 76 - 10 frames.
const Size kSizes[] = {{28, 320, 200}, {29, 320, 200}, {30, 40, 20}, {31, 320, 200}, {32, 40, 30},
                       {33, 320, 200}, {34, 32, 16},   {35, 32, 16}, {36, 32, 16},  {37, 32, 16}};

int text_index(uint16_t off) {
  for (int i = 0; i < storyv::kEndingTextCount; ++i)
    if (storyv::ending_text(i).get().off == off) return i;
  return -1;
}

// An event without the page it went to.
std::string drop_page(const std::string &e) {
  if (e.rfind("copy ", 0) == 0) return e.substr(0, 10);
  size_t at = e.find(" @");
  return at == std::string::npos ? e : e.substr(0, at) + e.substr(at + 6);
}

// Centre and arm colour of each star kind.
constexpr uint8_t kStarColours[7][2] = {{0xAE, 0xFD}, {0xE9, 0xF8}, {0x03, 0x22}, {0x0E, 0xA0},
                                        {0x05, 0x03}, {0x04, 0x33}, {0x01, 0xE5}};

struct Pixel {
  int x, y, colour;
};

class EndingTest : public testing::Test {
 protected:
  void SetUp() override {
    skit::reset();
    far_register(kCrtCodeSeg, crt_entry::kRand, s_rand, "rand");
    for (const Size &s : kSizes) kit_sprite_size(s.id, s.w, s.h);
    sysv::clip_x_min.set(0);
    sysv::clip_x_max.set(320);
    sysv::clip_y_min.set(0);
    sysv::clip_y_max.set(200);

    kit_intercept(0x04A4, 0x11C6, 0).action = [](CpuState *) {
      for (int i = 0; i < sysv::kSpriteCount; ++i) sysv::sprite_wanted_flag(i).set(0);
      for (int i = 0; i < sndv::kSongCount; ++i) GuestU8{sndv::song_wanted.at(uint32_t(i))}.set(0);
      log("release all");
    };
    kit_intercept(0x116B, 0x05F9, 0).action = [](CpuState *) {
      log("load sprites" + skit::flagged(sysv::sprite_wanted, sysv::kSpriteCount));
    };
    kit_intercept(0x030C, 0x16AA, 0).action = [](CpuState *) {
      log("load songs" + skit::flagged(sndv::song_wanted, sndv::kSongCount));
    };
    kit_intercept(0x030C, 0x002C, 0).action = [this](CpuState *) {
      uint8_t song = sndv::music_song.get();
      log(fmt("play %u", song));
      if (song == 18 && roll_song_frames > 0) sndv::music_playing.set(1);
      roll_frames = 0;
    };
    kit_intercept(0x030C, 0x0475, 0).action = [](CpuState *) {
      sndv::music_playing.set(0);
      log("stop");
    };
    // The typewriter's own reset of the key state is what lets the ending
    // go on after a key pressed in a pause before a text.
    kit_intercept(0x0FD8, 0x0960, 5).action = [this](CpuState *c) {
      EXPECT_EQ(farg16(c, 2), 0x1F);
      int t = text_index(farg16(c, 3));
      log(fmt("type %d,%d e%d @%s", int16_t(farg16(c, 0)), int16_t(farg16(c, 1)), t, skit::page().c_str()));
      sysv::last_scancode.set(0);
      c->ax = t == abort_at ? 1 : 0;
    };
    skit::intercept_picture_scene();
    kit_intercept(0x0FD8, 0x0C1B, 0).action = [](CpuState *) { log("close @" + skit::page()); };
    kit_intercept(0x116B, 0x091E, 5).action = [](CpuState *c) {
      std::string text = kit_peek_str(farg16(c, 4), farg16(c, 3));
      log(fmt("row %d,%d %u '%s'", int16_t(farg16(c, 0)), int16_t(farg16(c, 1)), farg16(c, 2), text.c_str()));
    };
    // A run of pixels on one page is one event with its count, so the log
    // shows where the stars fall among the other drawing.
    kit_intercept(0x04A4, 0x107D, 3).action = [this](CpuState *c) {
      pixels.push_back({int16_t(farg16(c, 0)), int16_t(farg16(c, 1)), farg16(c, 2)});
      int run = 0;
      char page[8] = "";
      Strings &log = events();
      if (!log.empty() && std::sscanf(log.back().c_str(), "pixels %d @%7s", &run, page) == 2 &&
          skit::page() == page) {
        log.back() = fmt("pixels %d @%s", run + 1, page);
      } else {
        skit::log("pixels 1 @" + skit::page());
      }
    };

    rt_poll_countdown = 1;
    kit_set_poll(
        [this](CpuState *, uint32_t) {
          rt_poll_countdown = 1;
          if (sysv::frame_wait.get()) {
            sysv::frame_wait.set(0);
            log("frame");
            if (sndv::music_playing.get() && ++roll_frames == roll_song_frames) sndv::music_playing.set(0);
          }
        },
        1000000);
  }

  void run() { kit_call(0x0EFF, 0x000A); }

  // Keys arrive as the keyboard handler leaves them: the last scan code.
  void key_at(const std::string &event, int nth, uint8_t scan) {
    keys.push_back({event, nth, scan});
    skit::script().on_event = [this](const std::string &e) {
      for (Key &k : keys)
        if (e.rfind(k.event, 0) == 0 && --k.nth == 0) sysv::last_scancode.set(k.scan);
    };
  }

  // The frames that follow the first event `from` (up to the event
  // `to`), each as its events without the page, "frame" left out.
  static std::vector<Strings> frames(const std::string &from, const std::string &to = "") {
    std::vector<Strings> out;
    Strings cur;
    bool in = false;
    for (const std::string &e : events()) {
      if (!in) {
        in = e == from;
        continue;
      }
      if (!to.empty() && e == to) break;
      if (e == "frame") {
        out.push_back(cur);
        cur.clear();
      } else {
        cur.push_back(drop_page(e));
      }
    }
    return out;
  }

  static Strings events_between(const std::string &from, const std::string &to) {
    Strings out;
    bool in = false;
    for (const std::string &e : events()) {
      if (in && e == to) break;
      in = in || e == from;
      if (in) out.push_back(e);
    }
    return out;
  }

  struct Key {
    std::string event;
    int nth;
    uint8_t scan;
  };
  std::vector<Key> keys;
  std::vector<Pixel> pixels;
  int abort_at = -1;
  // Frames of the roll until song 18 ends; 0 plays no song.
  int roll_song_frames = 0;
  int roll_frames = 0;
};

const Strings kOpening = {
    "release all",
    "load songs 17 18",
    "load sprites 28 29 30 31 32 33 34 35 36 37",
    "show @A400",
    "clear 0 @A400",
    "opaque 28 0,0 @A400",
    "fade in",
    "play 17",
    "pause 1500",
    "type 8,111 e0 @A400",
    "picture 29",
};

// From the still scene to the star field's fade-in: the texts are typed
// on the page on display, the stars drawn there too.
const Strings kTexts = {
    "picture 33",
    "swap",
    "pause 2000",
    "close @A400",
    "fade in",
    "type 0,96 e1 @A400",
    "close @A400",
    "fade in",
    "type 0,96 e2 @A400",
    "close @A400",
    "pause 3000",
    "fade in",
    "stop",
    "type 140,92 e3 @A400",
    "clear 0 @A800",
    "close @A400",
    "pixels 150 @A400",
    "sprite 34 100,100 @A400",
    "fade in",
    "swap",
};

Strings scene1_frame(int n) {
  return {"copy A800>", fmt("shrunk 30 160,%d /%d", n + 70, n / 4), "show", "swap"};
}

Strings scene2_frame(int x) {
  return {"copy A800>", fmt("sprite 32 %d,%d", x, 100 + (340 - x) / 10), "show", "swap"};
}

// The roll's rows as one frame draws them.
Strings rows_of(const Strings &frame) { return skit::only(frame, {"row "}); }

std::string fighter_of(const Strings &frame) {
  Strings f = skit::only(frame, {"shrunk ", "sprite 3"});
  return f.empty() ? "" : f[0];
}

TEST_F(EndingTest, PicturesScenesAndTextsInOrder) {
  run();
  EXPECT_EQ(Strings(events().begin(), events().begin() + long(kOpening.size())), kOpening);

  std::vector<Strings> s1 = frames("picture 29", "picture 31");
  ASSERT_EQ(s1.size(), 66u);
  for (int n = 4; n < 70; ++n) EXPECT_EQ(s1[size_t(n - 4)], scene1_frame(n)) << n;

  std::vector<Strings> s2 = frames("picture 31", "picture 33");
  ASSERT_EQ(s2.size(), 76u);
  for (int k = 0; k < 76; ++k) EXPECT_EQ(s2[size_t(k)], scene2_frame(340 - 5 * k)) << k;
  EXPECT_EQ(s2.back()[1], "sprite 32 -35,137");

  EXPECT_EQ(events_between("picture 33", "copy A800>A000"), kTexts);
}

TEST_F(EndingTest, TheStarsAreSetUpFromTheGeneratorInTheWindow) {
  uint32_t seed = crt_rand_seed();
  run();
  RandModel rand{seed};
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    uint8_t kind = uint8_t(rand.next() % 7);
    rand.next();  // the column, moved on by every frame since
    int16_t y = int16_t(40 + rand.next() % 121);
    Record r = scenery_kit::record(i);
    EXPECT_EQ(r.kind, kind);
    EXPECT_EQ(r.aux, y);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.dx, -1 - 2 * kind);
  }
  // The first 150 pixels are the stars as placed, centre first.
  ASSERT_GE(pixels.size(), 150u);
  RandModel again{seed};
  std::set<int> kinds;
  for (int i = 0; i < 30; ++i) {
    uint8_t kind = uint8_t(again.next() % 7);
    kinds.insert(kind);
    int x = again.next() % 321, y = 40 + again.next() % 121;
    uint8_t centre = kStarColours[kind][0], arm = kStarColours[kind][1];
    const Pixel want[5] = {{x, y, centre}, {x, y - 1, arm}, {x, y + 1, arm}, {x - 1, y, arm}, {x + 1, y, arm}};
    for (int k = 0; k < 5; ++k) {
      const Pixel &p = pixels[size_t(5 * i + k)];
      EXPECT_EQ(p.x, want[k].x) << i << " " << k;
      EXPECT_EQ(p.y, want[k].y) << i << " " << k;
      EXPECT_EQ(p.colour, want[k].colour) << i << " " << k;
    }
  }
  EXPECT_EQ(kinds.size(), 7u) << "the colours of every kind are seen";
  EXPECT_EQ(sysv::clip_x_min.get(), 0);
  EXPECT_EQ(sysv::clip_x_max.get(), 320);
  EXPECT_EQ(sysv::clip_y_min.get(), 40);
  EXPECT_EQ(sysv::clip_y_max.get(), 160);
}

TEST_F(EndingTest, TheFighterDriftsThrough108Frames) {
  uint32_t seed = crt_rand_seed();
  run();
  std::vector<Strings> drift = frames("sprite 34 100,100 @A400", "play 18");
  ASSERT_EQ(drift.size(), 108u);
  // The star field's fade-in and page swap lead the first frame.
  EXPECT_EQ(drift[0][0], "fade in");
  EXPECT_EQ(drift[0][1], "swap");
  for (int n = 0; n < 108; ++n) {
    SCOPED_TRACE(n);
    Strings f = n == 0 ? Strings(drift[0].begin() + 2, drift[0].end()) : drift[size_t(n)];
    EXPECT_EQ(f, (Strings{"copy A800>", "pixels 150", fmt("sprite %d %d,100", 34 + n % 8 / 2, 100 + n / 2), "show",
                          "swap"}));
  }
  // 150 star pixels in each frame besides the first drawing.
  EXPECT_GE(pixels.size(), 150u * 109);
  // The first frame draws star 0 already moved by its speed.
  RandModel rand{seed};
  int kind = rand.next() % 7;
  int x = rand.next() % 321 - 1 - 2 * kind, y = 40 + rand.next() % 121;
  if (x < 0) x = 319;
  EXPECT_EQ(pixels[150].x, x);
  EXPECT_EQ(pixels[150].y, y);
}

TEST_F(EndingTest, TheRollRisesAndRestsOnTheEnd) {
  run();
  std::vector<Strings> roll = frames("play 18");
  ASSERT_EQ(roll.size(), 1572u);

  // Row 0 starts ten rows below the window and rises a row a frame.
  EXPECT_EQ(rows_of(roll[0]).size(), 5u);
  EXPECT_EQ(rows_of(roll[0])[0], "row 140,169 79 'STAFF'");
  EXPECT_EQ(rows_of(roll[0])[1], "row 156,199 0 ' '");
  EXPECT_EQ(rows_of(roll[10])[0], "row 140,159 79 'STAFF'");
  // The top row steps on in frame 162, then every 30 frames.
  EXPECT_EQ(rows_of(roll[160])[0], "row 140,9 79 'STAFF'");
  EXPECT_EQ(rows_of(roll[161])[0], "row 156,38 0 ' '");
  EXPECT_EQ(rows_of(roll[191])[0], "row 128,38 3 'DIRECTOR'");

  const Strings last = {"row 156,39 0 ' '", "row 156,69 0 ' '", "row 128,99 3 'THE  END'"};
  EXPECT_EQ(rows_of(roll.back()), last);
  // Two frames before, the rows from 47 on are still a row lower.
  Strings before = rows_of(roll[1569]);
  ASSERT_EQ(before.size(), 4u);
  EXPECT_EQ(before[3], "row 128,100 3 'THE  END'");

  // The fighter shrinks away in the 30 frames that end with the stop; it
  // is drawn over the stars and under the rows.
  for (int k = 0; k < 1572; ++k) {
    int factor = k < 1542 ? 1 : k - 1541;
    std::string fighter = fmt("shrunk %d 154,100 /%d", 34 + (108 + k) % 8 / 2, factor);
    ASSERT_EQ(fighter_of(roll[size_t(k)]), fighter) << k;
    const Strings &f = roll[size_t(k)];
    ASSERT_GE(f.size(), 5u) << k;
    ASSERT_EQ(Strings(f.begin(), f.begin() + 3), (Strings{"copy A800>", "pixels 150", fighter})) << k;
    ASSERT_EQ(Strings(f.end() - 2, f.end()), (Strings{"show", "swap"})) << k;
  }
  EXPECT_EQ(sysv::clip_y_min.get(), 40);
  EXPECT_EQ(sysv::clip_y_max.get(), 160);
}

// With a song longer than the roll the end holds until the song is over,
// the fighter at factor 31.
TEST_F(EndingTest, ALongerSongHoldsTheEnd) {
  roll_song_frames = 1600;
  run();
  std::vector<Strings> roll = frames("play 18");
  ASSERT_EQ(roll.size(), 1600u);
  for (size_t k = 1571; k < roll.size(); ++k) {
    EXPECT_EQ(rows_of(roll[k]).back(), "row 128,99 3 'THE  END'");
    EXPECT_EQ(fighter_of(roll[k]).substr(fighter_of(roll[k]).find('/')), k == 1571 ? "/30" : "/31");
  }
}

TEST_F(EndingTest, SceneOneLastsBySpriteHeight) {
  const struct {
    uint16_t height;
    size_t frames;
  } cases[] = {{0, 76}, {20, 66}, {150, 1}, {151, 1}, {152, 1}, {400, 1}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.height);
    SetUp();
    kit_sprite_size(30, 40, k.height);
    abort_at = 1;
    run();
    EXPECT_EQ(frames("picture 29", "picture 31").size(), k.frames);
  }
}

// A text cut short ends the ending there; the clip is left alone.
TEST_F(EndingTest, ATextCutShortEndsTheEnding) {
  const char *const last[] = {"type 8,111 e0 @A400", "type 0,96 e1 @A400", "type 0,96 e2 @A400",
                              "type 140,92 e3 @A400"};
  for (int t = 0; t < 4; ++t) {
    SCOPED_TRACE(t);
    SetUp();
    abort_at = t;
    run();
    EXPECT_EQ(events().back(), last[t]);
    EXPECT_EQ(sysv::clip_y_max.get(), 200);
  }
}

// Esc down as an animation is set up ends the ending before its first frame.
TEST_F(EndingTest, EscBeforeAnAnimationEndsBeforeItsFirstFrame) {
  const struct {
    const char *key_at, *last;
  } cases[] = {{"picture 29", "picture 29"}, {"picture 31", "picture 31"}, {"sprite 34 100,100 @A400", "swap"}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.key_at);
    SetUp();
    keys.clear();
    key_at(k.key_at, 1, kScanEsc);
    run();
    EXPECT_EQ(events().back(), k.last);
  }
}

// The texts' typewriter clears the key state: Esc in the pause before a
// text does not end the ending.
TEST_F(EndingTest, EscBeforeATextOnlyShortensThePause) {
  key_at("pause 3000", 1, kScanEsc);
  run();
  EXPECT_EQ(frames("play 18").size(), 1572u);
}

TEST_F(EndingTest, EscInTheRollEndsAtTheNextFrame) {
  key_at("row 140,100 79 'STAFF'", 1, kScanEsc);
  run();
  std::vector<Strings> roll = frames("play 18");
  EXPECT_EQ(roll.size(), 70u);
  EXPECT_EQ(events().back(), "frame");
  EXPECT_EQ(sysv::clip_y_max.get(), 160);
}

// Space ends scene 1 after its frame; still held, it ends scene 2 after
// its first. The texts' typewriter clears it; pressed again at the star
// field it ends the drift after one frame, and the roll runs in full.
TEST_F(EndingTest, SpaceCutsTheScenesButNotTheRoll) {
  key_at("shrunk 30 160,80", 1, kScanSpace);
  key_at("sprite 34 100,100 @A400", 1, kScanSpace);
  run();
  EXPECT_EQ(frames("picture 29", "picture 31").size(), 7u);
  EXPECT_EQ(frames("picture 31", "picture 33").size(), 1u);
  EXPECT_EQ(frames("sprite 34 100,100 @A400", "play 18").size(), 1u);
  std::vector<Strings> roll = frames("play 18");
  ASSERT_EQ(roll.size(), 1572u);
  // The fighter's poses go on from the drift's single frame.
  EXPECT_EQ(fighter_of(roll[0]), "shrunk 34 154,100 /1");
  EXPECT_EQ(fighter_of(roll[1]), "shrunk 35 154,100 /1");
}

class StarUpdateTest : public testing::Test {
 protected:
  void SetUp() override {
    kit_reset();
    ASSERT_EQ(mz_load(nullptr, 0x0800, nullptr, nullptr), 0);
    recomp_register_all();
    sysv::clip_x_min.set(0);
    sysv::clip_x_max.set(320);
    sysv::clip_y_min.set(40);
    sysv::clip_y_max.set(160);
  }
};

TEST_F(StarUpdateTest, StarsMoveAndWrapToTheRightEdgeOnTheirHomeRow) {
  const struct {
    Record before, after;
  } cases[] = {
      {{2, 320, 50, 50, -5}, {2, 315, 50, 50, -5}},    // set up one past the edge
      {{0, 1, 60, 60, -1}, {0, 0, 60, 60, -1}},        // column 0 is still inside
      {{0, 0, 60, 60, -1}, {0, 319, 60, 60, -1}},      // past it: back at 319
      {{6, 5, 160, 160, -13}, {6, 319, 160, 160, -13}},
      {{1, 100, 161, 70, -3}, {1, 319, 70, 70, -3}},   // below the window
      {{1, 100, 39, 70, -3}, {1, 319, 70, 70, -3}},    // above it
      {{1, 100, 40, 70, -3}, {1, 97, 40, 70, -3}},
      {{1, 100, 160, 70, -3}, {1, 97, 160, 70, -3}},   // the window's last row is inside
  };
  const int n = int(sizeof cases / sizeof cases[0]);
  // The stars after the table's, up to the last (29), each move by their own speed.
  for (int i = n; i < 30; ++i) scenery_kit::set_record(i, {3, int16_t(200 + i), 90, 90, -7});
  for (int i = 0; i < n; ++i) scenery_kit::set_record(i, cases[i].before);
  Record untouched{9, 1, 2, 3, -4};
  scenery_kit::set_record(30, untouched);
  kit_call(0x0EFF, 0x0CA2);
  for (int i = 0; i < n; ++i) EXPECT_EQ(scenery_kit::record(i), cases[i].after) << i;
  for (int i = n; i < 30; ++i) EXPECT_EQ(scenery_kit::record(i), (Record{3, int16_t(193 + i), 90, 90, -7})) << i;
  EXPECT_EQ(scenery_kit::record(30), untouched);
}

TEST_F(StarUpdateTest, TheBoundsAreReadAtEachCall) {
  scenery_kit::set_record(0, {0, 100, 50, 50, -1});
  sysv::clip_x_min.set(100);
  sysv::clip_x_max.set(200);
  kit_call(0x0EFF, 0x0CA2);
  EXPECT_EQ(scenery_kit::record(0), (Record{0, 199, 50, 50, -1}));
}

}  // namespace

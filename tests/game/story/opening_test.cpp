/*
 * Runs the opening routine with its song, voice, typing, dissolve and silhouette routines
 * intercepted so that each one logs an event string, then compares the log with expected
 * sequences. SetUp resets the kit, sets the sprite sizes and installs a poll hook that ends any
 * playing song, voice or frame wait on every poll. key_at puts a scan code in place when a given
 * event is logged for the nth time, and abort_at makes the typing intercept report a cut-short
 * text. The tests check the story's order, the launch's rise, engine and shrink frames, and how
 * Esc and Space end or shorten them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/story/story.h"
#include "game/story/story_vars.h"
#include "tests/game/story/story_kit.h"

namespace {

using skit::events;
using skit::fmt;
using skit::log;
using skit::Strings;

// kSpaceUp is Space's scan code with bit 7 set, the key-release code.
constexpr uint8_t kScanEsc = 0x01, kScanSpace = 0x39, kSpaceUp = 0xB9;

// A sprite id and the width and height handed to kit_sprite_size.
struct Size {
  int id;
  uint16_t w, h;
};

// Backdrop 166 is 40 rows high, so the clip edge is row 120; the fighter,
// 20 rows high, starts centred on row 130 and rises 30 frames.
const Size kSizes[] = {
    {124, 100, 60}, {125, 80, 40},   {157, 320, 90}, {158, 320, 200}, {159, 100, 40}, {160, 320, 200},
    {161, 60, 30},  {162, 320, 200}, {163, 200, 90}, {164, 200, 90},  {165, 200, 90}, {166, 320, 40},
    {167, 40, 20},  {168, 20, 10},   {169, 40, 10},  {170, 40, 10},   {171, 40, 10},  {172, 40, 10},
};

// Linear search of the intro text table for a text at offset `off`; -1 when no entry has it.
int text_index(uint16_t off) {
  for (int i = 0; i < storyv::kIntroTextCount; ++i)
    if (storyv::intro_text(i).get().off == off) return i;
  return -1;
}

class OpeningTest : public testing::Test {
 protected:
  void SetUp() override {
    skit::reset();
    for (const Size &s : kSizes) kit_sprite_size(s.id, s.w, s.h);

    // Clears both the sprite and the song wanted flags, so the next load events list only ids
    // flagged after this call.
    kit_intercept(0x04A4, 0x11C6, 0).action = [](CpuState *c) {
      clear_flags(c, sysv::sprite_wanted, sysv::kSpriteCount);
      clear_flags(c, sndv::song_wanted, sndv::kSongCount);
      log("release all");
    };
    // Unlike release all, this leaves the song flags set.
    kit_intercept(0x04A4, 0x11DF, 0).action = [](CpuState *c) {
      clear_flags(c, sysv::sprite_wanted, sysv::kSpriteCount);
      log("release sprites");
    };
    kit_intercept(0x116B, 0x05F9, 0).action = [](CpuState *) {
      log("load sprites" + skit::flagged(sysv::sprite_wanted, sysv::kSpriteCount));
    };
    kit_intercept(0x030C, 0x16AA, 0).action = [](CpuState *) {
      log("load songs" + skit::flagged(sndv::song_wanted, sndv::kSongCount));
    };
    // Marks music as playing so the next poll logs "song ends" and clears it.
    kit_intercept(0x030C, 0x002C, 0).action = [](CpuState *) {
      sndv::music_playing.set(1);
      log(fmt("play %u", sndv::music_song.get()));
    };
    kit_intercept(0x113E, 0x0178, 1).action = [](CpuState *c) { log(fmt("voice load %u", farg16(c, 0))); };
    // A nonzero voice_status makes the next poll log "voice ends".
    kit_intercept(0x113E, 0x010D, 0).action = [](CpuState *) {
      sndv::voice_status.set(0xFFFF);
      log("voice play");
    };
    // Five arguments: x and y read as signed, the colour (always expected 0x1F), and the text's
    // offset. The return value in ax is 1 only for the text whose index equals abort_at.
    kit_intercept(0x0FD8, 0x0960, 5).action = [this](CpuState *c) {
      EXPECT_EQ(farg16(c, 2), 0x1F);
      int t = text_index(farg16(c, 3));
      log(fmt("type %d,%d t%d", int16_t(farg16(c, 0)), int16_t(farg16(c, 1)), t));
      c->ax = t == abort_at ? 1 : 0;
    };
    kit_intercept(0x0FD8, 0x0C1B, 0).action = [](CpuState *) { log("close"); };
    kit_intercept(0x0FD8, 0x0C4E, 0).action = [](CpuState *) { log("open"); };
    // Logs the dissolve's signed x and y and its sprite id.
    kit_intercept(0x0FD8, 0x0ACA, 3).action = [](CpuState *c) {
      log(fmt("dissolve %d,%d %u", int16_t(farg16(c, 0)), int16_t(farg16(c, 1)), farg16(c, 2)));
    };
    // The clip edge that each silhouette is drawn against.
    kit_intercept(0x10A7, 0x01A7, 4).action = [](CpuState *c) {
      // The clip row is appended to the sprite event, which the rise frames check as "clip 120".
      skit::log_sprite("mono", c, 2);
      events().back() += fmt(" clip %d", sysv::clip_y_max.get());
    };

    // The hook sets the countdown back to 1 on every call, keeping it at the value set here.
    rt_poll_countdown = 1;
    kit_set_poll([](CpuState *, uint32_t) {
      rt_poll_countdown = 1;
      // Within one poll, events are logged in the order song end, voice end, frame.
      if (sndv::music_playing.get()) {
        sndv::music_playing.set(0);
        log("song ends");
      }
      if (sndv::voice_status.get()) {
        sndv::voice_status.set(0);
        log("voice ends");
      }
      if (sysv::frame_wait.get()) {
        sysv::frame_wait.set(0);
        log("frame");
      }
    });
  }

  // Writes 0 to `count` bytes starting at `flags`; the CpuState argument is not used.
  static void clear_flags(CpuState *, GuestLoc flags, int count) {
    for (int i = 0; i < count; ++i) GuestU8{flags.at(uint32_t(i))}.set(0);
  }

  void run() { kit_call(0x0FD8, 0x000E); }

  // The events from the launch's first backdrop draw on, without the
  // story song's end.
  static Strings launch_events() {
    // The story never draws on page A800, so its first "clear 0 @A800" marks the start of the
    // launch. "song ends" is dropped because the story song may end at any poll during the launch.
    Strings out;
    bool in = false;
    for (const std::string &e : events()) {
      in = in || e == "clear 0 @A800";
      if (in && e != "song ends") out.push_back(e);
    }
    return out;
  }

  // Keys arrive as the keyboard handler leaves them: the last scan code.
  void key_at(const std::string &event, int nth, uint8_t scan) {
    // Each call adds a key and then replaces on_event with a handler that covers every key added
    // so far. A key's nth counts down on each event that starts with its prefix and fires at zero;
    // later matches push it below zero, so it fires only once.
    keys.push_back({event, nth, scan});
    skit::script().on_event = [this](const std::string &e) {
      for (Key &k : keys)
        if (e.rfind(k.event, 0) == 0 && --k.nth == 0) sysv::last_scancode.set(k.scan);
    };
  }

  struct Key {
    std::string event;
    int nth;
    uint8_t scan;
  };
  std::vector<Key> keys;
  // -1 lets every text run to its end.
  int abort_at = -1;
};

// Only the first kStory.size() events of a run are compared with this list.
const Strings kStory = {
    // logos
    "release all",
    "load songs 12 19",
    "load sprites 124 125",
    "clear 0 @A400",
    "opaque 124 110,70 @A400",
    "show @A400",
    "play 12",
    "fade in",
    "song ends",
    "voice load 0",
    "voice play",
    "voice ends",
    "fade out",
    "clear 0 @A400",
    "opaque 125 120,80 @A400",
    "play 19",
    "fade in",
    "song ends",
    "fade out",
    // the story's batch
    "release all",
    "load sprites 157 158 159 160 161 162",
    "load songs 13 14 15",
    "clear 0 @A400",
    "fade in",
    "play 13",
    // steps 1 to 3 on an empty page
    "type 124,92 t0",
    "pause 2000",
    "close",
    "fade in",  //
    "type 16,92 t1",
    "close",
    "fade in",  //
    "type 124,92 t2",
    "play 14",
    "close",  //
    // steps 4 to 9 under pictures
    "sprite 157 160,45 @A400",
    "fade in",
    "type 16,111 t3",
    "close",  //
    "opaque 158 0,0 @A400",
    "open",
    "dissolve 160,74 159",
    "type 16,100 t4",
    "close",  //
    "opaque 160 0,0 @A400",
    "open",
    "dissolve 160,80 161",
    "type 16,111 t5",
    "close",  //
    "opaque 158 0,0 @A400",
    "sprite 159 160,74 @A400",
    "open",
    "type 16,111 t6",
    "close",  //
    "opaque 160 0,0 @A400",
    "sprite 161 160,80 @A400",
    "open",
    "type 16,111 t7",
    "close",  //
    "opaque 162 0,0 @A400",
    "open",
    "type 16,111 t8",
    "close",  //
    "fade in",
    "type 16,92 t9",
    "release sprites",
    "load sprites 163",  //
    // the cards
    "close",
    "sprite 163 160,47 @A400",
    "play 15",
    "open",
    "type 16,111 t10",  //
    "release all",
    "load songs 16",
    "load sprites 164 165 166 167 168 169 170 171 172",
    "close",
    "sprite 164 160,47 @A400",
    "play 16",
    "open",
    "type 16,111 t11",  //
    "close",
    "sprite 165 160,47 @A400",
    "open",
    "type 16,111 t12",
};

const Strings kLaunchStart = {
    "clear 0 @A800", "sprite 166 160,100 @A800", "close", "sprite 166 160,100 @A400", "fade in", "show @A400", "swap",
    "pause 3000",
};

// One rise frame: the backdrop page is copied to `page`, then the fighter is drawn at row r and
// its flame 15 rows lower (half of 20 plus half of 10), both clipped at row 120. For r = 130 the
// flame is at 145.
Strings rise_frame(int r, const char *page) {
  return {fmt("copy A800>%s", page),
          fmt("mono 167 160,%d @%s clip 120", r, page),
          fmt("mono 168 160,%d @%s clip 120", r + 15, page),
          fmt("show @%s", page),
          "swap",
          "frame"};
}

// The flame is drawn onto the backdrop page at 115, 15 below the fighter's final row 100, so later
// copies carry it.
Strings settle(const char *page) {
  return {"sprite 168 160,115 @A800",
          fmt("copy A800>%s", page),
          fmt("sprite 167 160,100 @%s", page),
          fmt("show @%s", page),
          "swap",
          "pause 2000"};
}

// The draw page after `frames` swaps, starting from `first`. An even count gives `first` back, so
// page_after(1, "A000") is "A400". A `first` other than "A000" is treated as "A400".
const char *page_after(size_t frames, const char *first) {
  bool same = frames % 2 == 0;
  return std::string(first) == "A000" ? (same ? "A000" : "A400") : (same ? "A400" : "A000");
}

// Engine frames in order: the id drawn over the fighter.
std::vector<int> engine_ids(const Strings &launch) {
  // The fighter 167 is also drawn at 160,100, but the id filter keeps only 169 and above.
  std::vector<int> ids;
  for (const std::string &e : launch) {
    int id;
    if (std::sscanf(e.c_str(), "sprite %d 160,100", &id) == 1 && id >= 169) ids.push_back(id);
  }
  return ids;
}

std::vector<std::string> shrunk(const Strings &launch) { return skit::only(launch, {"shrunk"}); }

TEST_F(OpeningTest, WholeRunInOrder) {
  run();
  // min keeps the copy inside the log when the run logs fewer events than kStory.
  Strings story(events().begin(), events().begin() + std::min(events().size(), kStory.size()));
  EXPECT_EQ(story, kStory);

  Strings launch = launch_events();
  Strings expected = kLaunchStart;
  // Rows 130 down to 101 give 30 frames, the first one drawn on A000.
  for (int r = 130; r >= 101; --r) {
    Strings f = rise_frame(r, page_after(130 - r, "A000"));
    expected.insert(expected.end(), f.begin(), f.end());
  }
  Strings s = settle("A000");
  expected.insert(expected.end(), s.begin(), s.end());
  ASSERT_GE(launch.size(), expected.size());
  EXPECT_EQ(Strings(launch.begin(), launch.begin() + expected.size()), expected);

  std::vector<int> engines = engine_ids(launch);
  ASSERT_EQ(engines.size(), 40u);
  // The first 20 engine frames alternate 169 and 170, and the next 20 alternate 171 and 172.
  for (size_t i = 0; i < 40; ++i) EXPECT_EQ(engines[i], (i < 20 ? 169 : 171) + int(i % 2)) << i;

  Strings shrink = shrunk(launch);
  ASSERT_EQ(shrink.size(), 60u);
  for (int i = 2; i <= 31; ++i) {
    // The page index counts 30 rise frames, 1 settle and 40 engine frames before shrink frame i.
    // For i = 2 that is 71, which is odd, so the page is A400. The scale i/2 runs from 1 to 15.
    const char *page = page_after(30 + 1 + 40 + (i - 2), "A000");
    EXPECT_EQ(shrink[2 * (i - 2)], fmt("shrunk 167 160,100 @%s /%d", page, i / 2));
    EXPECT_EQ(shrink[2 * (i - 2) + 1], fmt("shrunk %d 160,100 @%s /%d", 171 + i % 2, page, i / 2));
  }
  // The last frame is on screen, the other page is drawn next.
  EXPECT_EQ(launch.back(), "frame");
  // The log ends with show, swap and frame, so the show is third from the end.
  EXPECT_EQ(launch[launch.size() - 3], "show @A000");
  EXPECT_EQ(sysv::draw_page.get(), 0xA400);
  EXPECT_EQ(sysv::clip_y_max.get(), 200);
  // 30 rise frames, 40 engine frames and 30 shrink frames.
  EXPECT_EQ(skit::count(launch, "frame"), 30u + 40u + 30u);
  EXPECT_EQ(sndv::music_song.get(), 16);
}

TEST_F(OpeningTest, EngineFramesDrawTheFighterThenItsFlame) {
  run();
  Strings launch = launch_events();
  // The story's own "pause 2000" comes before the launch, so this first match is the settle pause
  // that comes before the engine frames.
  auto first = std::find(launch.begin(), launch.end(), "pause 2000");
  ASSERT_NE(first, launch.end());
  EXPECT_EQ(Strings(first + 1, first + 7), (Strings{"copy A800>A400", "sprite 167 160,100 @A400",
                                                    "sprite 169 160,100 @A400", "show @A400", "swap", "frame"}));
}

// A typed text cut short by its viewer ends the opening at once.
TEST_F(OpeningTest, AbortWhileTypingEndsTheOpening) {
  // SetUp runs again on each pass to reset the log and the intercepts. Texts are typed in index
  // order, so aborting at t leaves t + 1 type events, the last one for t.
  for (int t : {0, 2, 4, 9, 10, 11, 12}) {
    SCOPED_TRACE(t);
    SetUp();
    abort_at = t;
    run();
    std::string last = events().back();
    EXPECT_EQ(last.substr(last.rfind(' ')), fmt(" t%d", t));
    EXPECT_EQ(skit::count(events(), "type "), size_t(t + 1));
    EXPECT_EQ(sysv::clip_y_max.get(), 200);
  }
}

TEST_F(OpeningTest, EscDuringTheLaunchPauseEndsAtTheFirstRiseFrame) {
  // With Esc down at the first pause, the launch logs nothing after kLaunchStart.
  key_at("pause 3000", 1, kScanEsc);
  run();
  EXPECT_EQ(launch_events(), kLaunchStart);
  EXPECT_EQ(sysv::clip_y_max.get(), 200);
}

TEST_F(OpeningTest, EscDuringTheSecondEngineBurstEndsTheOpening) {
  // Down during the fifth frame (171 is drawn on every other one).
  key_at("sprite 171 160,100", 3, kScanEsc);
  // The third 171 is drawn in the fifth frame of the second burst. With 20 ids from the first
  // burst, that gives 25.
  run();
  Strings launch = launch_events();
  EXPECT_EQ(engine_ids(launch).size(), 25u);
  EXPECT_EQ(launch.back(), "frame");
  EXPECT_TRUE(shrunk(launch).empty());
  EXPECT_EQ(sysv::clip_y_max.get(), 200);
}

TEST_F(OpeningTest, EscDuringTheShrinkIsIgnored) {
  key_at("shrunk 167", 1, kScanEsc);
  run();
  EXPECT_EQ(shrunk(launch_events()).size(), 60u);
}

// Space in the rise puts the fighter where the rise would have ended; let
// go during the settle pause, the engine bursts run in full.
TEST_F(OpeningTest, SpaceCutsTheRiseShort) {
  // Space arrives after the fifth rise frame. Five swaps from A000 leave A400 as the draw page for
  // the settle, and release comes at the settle's flame draw.
  key_at("mono 168", 5, kScanSpace);
  key_at("sprite 168 160,115 @A800", 1, kSpaceUp);
  run();
  Strings launch = launch_events();
  EXPECT_EQ(skit::count(launch, "mono 167"), 5u);
  Strings s = settle("A400");
  auto at = std::search(launch.begin(), launch.end(), s.begin(), s.end());
  EXPECT_NE(at, launch.end());
  EXPECT_EQ(engine_ids(launch).size(), 40u);
  EXPECT_EQ(shrunk(launch).size(), 60u);
}

TEST_F(OpeningTest, SpaceHeldShowsOneFrameOfEachLoop) {
  // Space is down from the launch pause on and never released.
  key_at("pause 3000", 1, kScanSpace);
  run();
  Strings launch = launch_events();
  EXPECT_EQ(skit::count(launch, "mono 167"), 1u);
  EXPECT_EQ(engine_ids(launch), (std::vector<int>{169, 171}));
  EXPECT_EQ(shrunk(launch), (Strings{"shrunk 167 160,100 @A000 /1", "shrunk 171 160,100 @A000 /1"}));
  // Each of those frames is shown before Space ends its loop; the backdrop
  // and the settled fighter are shown besides.
  EXPECT_EQ(skit::count(launch, "show"), 2u + 4u);
  EXPECT_EQ(sysv::clip_y_max.get(), 200);
}

}  // namespace

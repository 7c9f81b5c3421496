/*
 * Checks the story code's typewriter, scene close and open, picture scene and dissolve routines.
 * Each test calls the routine at its far address and compares the kit's event log with the
 * expected order of draws, pauses, fades and frames. The fixture swaps the string-drawing routine
 * for one that logs each character and where it went. It also makes every poll release a claimed
 * frame, so each frame wait shows as a "frame" event. Table-driven tests call SetUp again for each
 * case so every case starts from a reset kit.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/story/story.h"
#include "tests/game/story/story_kit.h"

namespace {

using skit::events;
using skit::fmt;
using skit::Strings;

constexpr uint16_t kTextSeg = 0x3000;
constexpr uint16_t kPixelSeg = 0x5000, kWorkSeg = 0x6000;
// Marks work-buffer bytes that the dissolve leaves unwritten.
constexpr uint8_t kWorkFill = 0xEE;
constexpr int kSprite = 7;
constexpr uint8_t kScanEsc = 0x01, kScanA = 0x1E;

class CutsceneKitTest : public testing::Test {
 protected:
  void SetUp() override {
    skit::reset();
    // Stands in for the string drawer: arguments 0 and 1 are x and y, 3 and 4 the offset and
    // segment of a zero-terminated string. Bytes from 80h up are logged as <XX>, so B0h A1h at
    // 16,92 logs "text 16,92 <B0><A1>".
    kit_intercept(0x116B, 0x091E, 5).action = [](CpuState *c) {
      std::string text;
      for (uint16_t k = 0;; ++k) {
        uint8_t b = rd8(farg16(c, 4), static_cast<uint16_t>(farg16(c, 3) + k));
        if (!b) break;
        text += b < 0x80 ? std::string(1, char(b)) : fmt("<%02X>", b);
      }
      events().push_back(fmt("text %d,%d %s", int16_t(farg16(c, 0)), int16_t(farg16(c, 1)), text.c_str()));
    };
    sysv::draw_page.set(0xA000);
    release_frames_at_every_poll(100000);
  }

  // Every poll releases a claimed frame and logs it.
  static void release_frames_at_every_poll(int limit) {
    // A countdown of 1 runs the hook at the next poll; the hook sets it back to 1 so it runs at
    // every poll.
    rt_poll_countdown = 1;
    kit_set_poll(
        [](CpuState *, uint32_t) {
          rt_poll_countdown = 1;
          // Only a claimed frame is released, so each "frame" event stands for one wait by the
          // routine under test.
          if (sysv::frame_wait.get() == 1) {
            sysv::frame_wait.set(0);
            events().push_back("frame");
          }
        },
        limit);
  }

  // Places the text at kTextSeg:0 and passes x, y, colour, then the far pointer as offset and
  // segment; AX is the typewriter's result.
  uint16_t type(int16_t x, int16_t y, const std::string &text, uint16_t colour = 0x1F) {
    kit_poke_str(kTextSeg, 0, text);
    kit_call(0x0FD8, 0x0960, {uint16_t(x), uint16_t(y), colour, 0, kTextSeg});
    return g_cpu.ax;
  }

  // Where each character of a typed text was drawn.
  static std::vector<std::string> positions() {
    std::vector<std::string> out;
    // Keeps the "x,y" between "text " and the next space: "text 16,92 A" gives "16,92".
    for (const std::string &e : events())
      if (e.rfind("text ", 0) == 0) out.push_back(e.substr(5, e.find(' ', 5) - 5));
    return out;
  }

  void make_sprite(uint16_t w, uint16_t h) {
    kit_sprite_size(kSprite, w, h);
    sysv::sprite_pixels(kSprite).set(FarPtr{0, kPixelSeg});
    uint32_t n = uint32_t(w) * h;
    // Pixel k gets 1 + k % 251, never 0, so a copied pixel differs from an uncopied 0; only 64K
    // bytes fit a 16-bit offset.
    for (uint32_t k = 0; k < n && k < 0x10000; ++k) wr8(kPixelSeg, uint16_t(k), uint8_t(1 + k % 251));
    sysv::work_buffer.set(FarPtr{0, kWorkSeg});
    for (uint32_t k = 0; k < 0x10000; ++k) wr8(kWorkSeg, uint16_t(k), kWorkFill);
  }
};

// --- typewriter ---

struct KeyCase {
  const char *what;
  uint16_t input_before;
  uint8_t scan_before;
  int key_at_pause;   // 1-based pause after which the key changes; 0 none
  bool during_pause;  // the delay reports it, else it arrives just after
  uint8_t scan;
  uint16_t result;
  // Characters drawn; each is followed by exactly one 200 pause.
  size_t typed;
};

TEST_F(CutsceneKitTest, TypewriterKeys) {
  // Esc or another key reported by a pause ends typing with 1; a key only found down as the next
  // character starts stops typing too, with 1 for Esc and 0 for any other scan code.
  const KeyCase cases[] = {
      {"no key", 0, 0, 0, false, 0, 0, 5},
      {"any key during a pause", 0, 0, 3, true, kScanA, 1, 3},
      {"Esc during a pause", 0, 0, 1, true, kScanEsc, 1, 1},
      {"Esc down at the start of a character", 0, 0, 2, false, kScanEsc, 1, 2},
      {"another key down at the start of a character", 0, 0, 2, false, kScanA, 0, 2},
      {"Esc already held before the call", sysv::kInputKeyDown | sysv::kInputFire, kScanEsc, 0, false, 0, 0, 5},
  };
  for (const KeyCase &k : cases) {
    SCOPED_TRACE(k.what);
    // Starts each case from a reset kit.
    SetUp();
    sysv::input_bits.set(k.input_before);
    sysv::last_scancode.set(k.scan_before);
    int pauses = 0;
    // At the chosen pause the key goes down with the case's scan code; returning 1 reports it from
    // the delay, 0 leaves it to be found before the next character.
    skit::script().delay = [&](uint16_t) {
      if (++pauses != k.key_at_pause) return uint16_t(0);
      sysv::input_bits.set(sysv::input_bits.get() | sysv::kInputKeyDown);
      sysv::last_scancode.set(k.scan);
      return uint16_t(k.during_pause ? 1 : 0);
    };
    EXPECT_EQ(type(16, 92, "ABCDE"), k.result);
    EXPECT_EQ(positions().size(), k.typed);
    EXPECT_EQ(skit::count(events(), "pause 200"), k.typed);
    // Each character gives one text and one pause event and nothing else.
    EXPECT_EQ(events().size(), 2 * k.typed);
    // The other input bits survive the typewriter's reset.
    EXPECT_EQ(sysv::input_bits.get() & sysv::kInputFire, k.input_before & sysv::kInputFire);
  }
}

TEST_F(CutsceneKitTest, TypewriterClearsTheKeyStateItStartsWith) {
  sysv::input_bits.set(sysv::kInputKeyDown);
  sysv::last_scancode.set(kScanEsc);
  // Esc held at the start does not cut the text short because both scan code and input bits are
  // cleared first.
  EXPECT_EQ(type(16, 92, "A"), 0);
  EXPECT_EQ(sysv::last_scancode.get(), 0);
  EXPECT_EQ(sysv::input_bits.get(), 0);
}

TEST_F(CutsceneKitTest, TypewriterDrawsOneCharacterThenPausesInTheGivenColour) {
  std::vector<uint16_t> colours;
  // Captures argument 2, the colour, for each drawn character.
  kit_intercept(0x116B, 0x091E, 5).action = [&](CpuState *c) {
    colours.push_back(farg16(c, 2));
    events().push_back("text");
  };
  EXPECT_EQ(type(16, 92, "AB", 0x011F), 0);
  EXPECT_EQ(events(), (Strings{"text", "pause 200", "text", "pause 200"}));
  EXPECT_EQ(colours, (std::vector<uint16_t>{0x011F, 0x011F}));
}

struct WrapCase {
  const char *what;
  int16_t x0;
  std::string text;
  std::vector<std::pair<size_t, std::string>> at;  // character index, where it is drawn
};

TEST_F(CutsceneKitTest, TypewriterWrapsAtTheMirroredMargin) {
  // A byte pair above 7Fh, typed as one two-byte character 16 pixels wide.
  const std::string two = "\xB0\xA1";
  std::string two18, two20;
  for (int i = 0; i < 18; ++i) two18 += two;
  for (int i = 0; i < 20; ++i) two20 += two;
  const WrapCase cases[] = {
      {"x0 0: 40 a line", 0, std::string(41, 'x'), {{0, "0,50"}, {39, "312,50"}, {40, "0,66"}}},
      {"x0 16: 36 a line", 16, std::string(37, 'x'), {{0, "16,50"}, {35, "296,50"}, {36, "16,66"}}},
      {"x0 16: a two-byte character at 296 wraps", 16, std::string(35, 'x') + two, {{34, "288,50"}, {35, "16,66"}}},
      {"x0 16: 18 two-byte characters a line", 16, two18 + two, {{17, "288,50"}, {18, "16,66"}}},
      {"x0 0: 20 two-byte characters a line", 0, two20 + two, {{19, "304,50"}, {20, "0,66"}}},
      {"centred nine characters stay on one line", 124, "123456789", {{0, "124,50"}, {8, "188,50"}}},
      {"x0 160: every character starts a line", 160, "abc", {{0, "160,66"}, {1, "160,82"}, {2, "160,98"}}},
      {"x0 200: every character starts a line", 200, "ab", {{0, "200,66"}, {1, "200,82"}}},
      {"a margin left of the screen is compared signed", -8, "ab", {{0, "-8,50"}, {1, "0,50"}}},
      {"a space on the wrap starts the next line", 16, std::string(36, 'x') + " y", {{36, "16,66"}, {37, "24,66"}}},
  };
  for (const WrapCase &k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    EXPECT_EQ(type(k.x0, 50, k.text), 0);
    std::vector<std::string> pos = positions();
    for (const auto &[i, where] : k.at) {
      // Stops this case before indexing past the characters drawn.
      ASSERT_LT(i, pos.size());
      EXPECT_EQ(pos[i], where) << "character " << i;
    }
  }
}

// 7Fh is still a one-byte character; only a byte above it starts a code.
TEST_F(CutsceneKitTest, TwoByteCharactersAdvanceSixteenAndPauseOnce) {
  // Two-byte codes advance 16, single bytes up to 7Fh advance 8: 16, 32, 40, 56, 64.
  EXPECT_EQ(type(16, 92,
                 "\xB0\xA1"
                 "A\xB0\xA2\x7F"
                 "B"),
            0);
  EXPECT_EQ(events(), (Strings{"text 16,92 <B0><A1>", "pause 200", "text 32,92 A", "pause 200", "text 40,92 <B0><A2>",
                               "pause 200", "text 56,92 \x7F", "pause 200", "text 64,92 B", "pause 200"}));
}

// --- scene close, scene open, picture scene ---

TEST_F(CutsceneKitTest, SceneCloseAndOpen) {
  // 0x0C1B closes a scene onto the display page; 0x0C4E opens one.
  kit_call(0x0FD8, 0x0C1B);
  EXPECT_EQ(events(), (Strings{"pause 2000", "fade out", "clear 0 @A000"}));
  events().clear();
  kit_call(0x0FD8, 0x0C4E);
  EXPECT_EQ(events(), (Strings{"fade in", "pause 1000"}));
}

TEST_F(CutsceneKitTest, HeldKeyShortensThePausesButNotTheFades) {
  // A delay that always reports a key; every step, fades included, is still logged.
  skit::script().delay = [](uint16_t) { return uint16_t(1); };
  kit_call(0x0FD8, 0x0C1B);
  kit_call(0x0FD8, 0x0C4E);
  EXPECT_EQ(events(), (Strings{"pause 2000", "fade out", "clear 0 @A000", "fade in", "pause 1000"}));
}

TEST_F(CutsceneKitTest, PictureScenePaintsTheBackgroundPageThenShowsACopy) {
  // With A400 on display the picture is built on A800 and copied over after the close; draw_page
  // ends at A000.
  sysv::draw_page.set(0xA400);
  kit_call(0x0EFF, 0x0C27, {160, 100, kSprite});
  EXPECT_EQ(events(), (Strings{"clear 0 @A800", "sprite 7 160,100 @A800", "pause 2000", "fade out", "clear 0 @A400",
                               "copy A800>A400", "show @A400", "swap", "fade in", "pause 1000"}));
  EXPECT_EQ(sysv::draw_page.get(), 0xA000);
}

// --- dissolve ---

TEST_F(CutsceneKitTest, DissolveGrowsTheSamplesOverNineteenFrames) {
  const uint16_t w = 10, h = 5, n = w * h;
  make_sprite(w, h);
  std::vector<std::vector<uint8_t>> scratch;
  // Draws from a numbered sprite are skipped; any other is the scratch sprite in the work buffer,
  // with width at +0, height at +2 and a far pointer to its pixels at +7.
  skit::script().on_sprite = [&](CpuState *c) {
    uint16_t off = farg16(c, 2), seg = farg16(c, 3);
    if (skit::sprite_id_at(off, seg) >= 0) return;
    // Each pass is drawn before its frame is claimed.
    EXPECT_EQ(sysv::frame_wait.get(), 0);
    EXPECT_EQ(rd16(seg, off), w);
    EXPECT_EQ(rd16(seg, uint16_t(off + 2)), h);
    FarPtr px = rd_far(seg, uint16_t(off + 7));
    // Two bytes past the pixels show the buffer is not written beyond w*h.
    scratch.push_back(kit_peek(px.seg, px.off, n + 2));
  };
  kit_call(0x0FD8, 0x0ACA, {160, 80, kSprite});

  Strings expected;
  // 19 scratch draws each followed by a frame, then the sprite drawn whole with no frame after.
  for (int pass = 0; pass < 19; ++pass) {
    expected.push_back("sprite scratch 160,80 @A000");
    expected.push_back("frame");
  }
  expected.push_back("sprite 7 160,80 @A000");
  EXPECT_EQ(events(), expected);
  // No frame claimed after the whole draw.
  EXPECT_EQ(sysv::frame_wait.get(), 0);

  // One capture for each pass, steps 20 down to 2.
  ASSERT_EQ(scratch.size(), 19u);
  for (int pass = 0; pass < 19; ++pass) {
    // Pass p copies pixels whose index is a multiple of some m from 20 - p to 20. For 50 pixels,
    // pass 0 copies 0, 20 and 40, and pass 1 adds 19 and 38. Pixel 1 is never copied.
    int step = 20 - pass;
    SCOPED_TRACE(step);
    for (uint16_t k = 0; k < n; ++k) {
      bool copied = false;
      for (int m = step; m <= 20; ++m) copied = copied || k % m == 0;
      // A copied pixel holds its sprite value 1 + k, the others 0.
      EXPECT_EQ(scratch[pass][k], copied ? 1 + k : 0) << "pixel " << k;
    }
    // Only the sprite's own pixel count of the work buffer is used.
    EXPECT_EQ(scratch[pass][n], kWorkFill);
    EXPECT_EQ(scratch[pass][n + 1], kWorkFill);
  }
}

TEST_F(CutsceneKitTest, DissolveOfOnePixel) {
  make_sprite(1, 1);
  std::vector<uint8_t> first;
  skit::script().on_sprite = [&](CpuState *c) {
    if (skit::sprite_id_at(farg16(c, 2), farg16(c, 3)) < 0) first.push_back(rd8(kWorkSeg, 0));
  };
  kit_call(0x0FD8, 0x0ACA, {10, 10, kSprite});
  // Pixel 0 is a multiple of every step, so it is copied in all 19 passes.
  EXPECT_EQ(first, std::vector<uint8_t>(19, 1));
  EXPECT_EQ(skit::count(events(), "frame"), 19u);
  EXPECT_EQ(events().back(), "sprite 7 10,10 @A000");
}

struct BigCase {
  uint16_t w, h;
  bool dissolves;
};

// The work buffer holds 64,000 pixels; a larger sprite (also one whose
// 16-bit pixel count wraps round) is drawn whole at once.
TEST_F(CutsceneKitTest, DissolveOfASpriteLargerThanTheWorkBufferDrawsItWhole) {
  // Pixel counts: 64000 fits, 64320 does not. 65536 wraps to 0 and 76500 to 10964 in 16 bits, yet
  // both are drawn whole.
  const BigCase cases[] = {{320, 200, true}, {320, 201, false}, {256, 256, false}, {300, 255, false}};
  for (const BigCase &k : cases) {
    SCOPED_TRACE(fmt("%ux%u", k.w, k.h));
    SetUp();
    // Replaces the poll hook with a limit ten times the one SetUp gives.
    release_frames_at_every_poll(1000000);
    make_sprite(k.w, k.h);
    kit_call(0x0FD8, 0x0ACA, {160, 100, kSprite});
    EXPECT_EQ(skit::count(events(), "sprite scratch"), k.dissolves ? 19u : 0u);
    EXPECT_EQ(events().back(), "sprite 7 160,100 @A000");
    // Byte 0 is written only when a dissolve runs; byte 64000 lies past the 64000 pixels the
    // buffer holds.
    EXPECT_EQ(rd8(kWorkSeg, 0), k.dissolves ? 1 : kWorkFill);
    EXPECT_EQ(rd8(kWorkSeg, 64000), kWorkFill);
  }
}

}  // namespace

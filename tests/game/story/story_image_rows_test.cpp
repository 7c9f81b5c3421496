#include <gtest/gtest.h>

#include <string>

#include "game/story/story_vars.h"
#include "runtime/loader.h"
#include "tests/support/testkit.h"

namespace {

struct TextCase {
  uint16_t off;
  size_t length;
  size_t lines;
};

// The typewriter lays the texts out by their length alone: lines of 36
// characters from x 16, so the length fixes the lines and the timing.
TEST(StoryImageRows, IntroTextsLieInTheDataSegmentWithTheirLengths) {
  kit_reset();
  ASSERT_EQ(mz_load(nullptr, 0x0800, nullptr, nullptr), 0);
  const TextCase cases[storyv::kIntroTextCount] = {
      {0x1F1F, 9, 1},  {0x1952, 178, 5}, {0x1F29, 9, 1},   {0x1E1B, 71, 2}, {0x1B5F, 155, 5},
      {0x1D5F, 96, 3}, {0x1E63, 59, 2},  {0x1AB4, 170, 5}, {0x1E9F, 44, 2}, {0x1ECC, 43, 2},
      {0x1DC0, 90, 3}, {0x1CEB, 115, 4}, {0x1C74, 118, 4},
  };
  for (int i = 0; i < storyv::kIntroTextCount; ++i) {
    SCOPED_TRACE(i);
    FarPtr p = storyv::intro_text(i).get();
    EXPECT_EQ(p.seg, 0x22DF);
    EXPECT_EQ(p.off, cases[i].off);
    std::string text = kit_peek_str(p.seg, p.off);
    EXPECT_EQ(text.size(), cases[i].length);
    EXPECT_EQ((text.size() + 35) / 36, cases[i].lines);
    for (char ch : text) EXPECT_TRUE(ch >= 0x20 && ch <= 0x7E);
    // The last line holds a word, not blanks that would only fill it.
    EXPECT_NE(text.back(), ' ');
  }
}

}  // namespace

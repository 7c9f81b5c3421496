#include <gtest/gtest.h>

#include <map>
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

// Lines of 40 characters from x 0: a word never runs across a line end and
// the last line ends on a word.
void expect_laid_out_in_lines(const std::string &text) {
  for (size_t k = 40; k < text.size(); k += 40) EXPECT_TRUE(text[k - 1] == ' ' || text[k] == ' ') << k;
  EXPECT_NE(text.back(), ' ');
}

TEST(StoryImageRows, EndingTextsLieInTheDataSegmentWithTheirLengths) {
  kit_reset();
  ASSERT_EQ(mz_load(nullptr, 0x0800, nullptr, nullptr), 0);
  const struct {
    uint16_t off;
    size_t length;
  } cases[storyv::kEndingTextCount] = {{0x1EF8, 38}, {0x1BFB, 120}, {0x1A05, 135}, {0x1F33, 5}};
  std::string texts[storyv::kEndingTextCount];
  for (int i = 0; i < storyv::kEndingTextCount; ++i) {
    SCOPED_TRACE(i);
    FarPtr p = storyv::ending_text(i).get();
    EXPECT_EQ(p.seg, 0x22DF);
    EXPECT_EQ(p.off, cases[i].off);
    texts[i] = kit_peek_str(p.seg, p.off);
    EXPECT_EQ(texts[i].size(), cases[i].length);
    for (char ch : texts[i]) EXPECT_TRUE(ch >= 0x20 && ch <= 0x7E);
  }
  expect_laid_out_in_lines(texts[1]);
  expect_laid_out_in_lines(texts[2]);
  EXPECT_EQ(texts[2].substr(9, 10), "KEZ TORVIN");
  EXPECT_EQ(texts[3], "? ? ?");
}

// Rows the roll quotes are exact; the rows for people and firms are
// stand-ins of the lengths the roll lays out.
TEST(StoryImageRows, StaffRollRowsTheirTextsAndColours) {
  kit_reset();
  ASSERT_EQ(mz_load(nullptr, 0x0800, nullptr, nullptr), 0);
  struct Row {
    std::string text;
    uint8_t colour;
  };
  std::map<int, Row> exact = {{0, {"STAFF", 0x4F}}, {3, {"VARNO KELDT", 0x8F}}, {42, {"VARNO  KELDT  1992", 0x8F}},
                              {43, {"PRESENT", 0x8F}}, {50, {"THE  END", 0x03}}};
  const std::pair<int, const char *> roles[] = {
      {2, "DIRECTOR"}, {4, "SUB DIRECTOR"}, {6, "PROGRAMMER"}, {8, "GRAPHIC DESIGNER"},
      {10, "MUSIC COMPOSER"}, {13, "MUSIC ARRANGER"}, {15, "STORY"}, {17, "DEMO STORY"},
      {19, "TECHNICAL SUPPORT"}, {21, "STAGE EDIT"}, {24, "INSTALL PROGRAM"}, {26, "TEST PLAYER"},
      {30, "COOK"}, {32, "USER SUPPORT"}, {37, "SPECIAL THANKS"}};
  for (const auto &[row, title] : roles) exact[row] = {title, 0x03};
  for (int r : {1, 36, 41, 44, 48, 49}) exact[r] = {" ", 0x00};
  // Stand-ins: row -> {shortest, longest}.
  std::map<int, std::pair<size_t, size_t>> lengths = {{40, {29, 29}}, {45, {37, 37}}, {46, {36, 36}}, {47, {37, 37}}};
  for (int r : {5, 7, 9, 11, 12, 14, 16, 18, 20, 22, 23, 25, 27, 28, 29, 31, 33, 34, 35, 38, 39}) lengths[r] = {5, 16};

  for (int r = 0; r < storyv::kRollRows; ++r) {
    SCOPED_TRACE(r);
    FarPtr p = storyv::roll_text(r);
    EXPECT_EQ(p.off, 0x02AC + 42 * r);
    std::string text = kit_peek_str(p.seg, p.off, storyv::kRollTextBytes);
    std::vector<uint8_t> bytes = kit_peek(p.seg, p.off, storyv::kRollTextBytes);
    ASSERT_LE(text.size(), 40u);
    for (size_t k = text.size(); k < bytes.size(); ++k) EXPECT_EQ(bytes[k], 0) << k;
    for (char ch : text) EXPECT_TRUE(ch >= 0x20 && ch <= 0x7E);
    auto e = exact.find(r);
    if (e != exact.end()) {
      EXPECT_EQ(text, e->second.text);
      EXPECT_EQ(storyv::roll_colour(r).get(), e->second.colour);
    } else {
      ASSERT_EQ(lengths.count(r), 1u);
      EXPECT_GE(text.size(), lengths[r].first);
      EXPECT_LE(text.size(), lengths[r].second);
      EXPECT_EQ(storyv::roll_colour(r).get(), 0x1F);
    }
  }
}

}  // namespace

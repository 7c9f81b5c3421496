// A headless run of a small program on the demo data set: unchained mode,
// the real start-up loader for the palette and fonts, a line of 8x8 text,
// a line of 8x16 text with a composed Hangul syllable, the page shown by
// the blitter; the scripted screenshot must hold exactly that picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/system/system_vars.h"
#include "tests/host/host_run.h"

namespace {

constexpr int kWidth = kShotWidth, kHeight = kShotHeight;

constexpr uint16_t kPaperColour = 1;
constexpr uint16_t kSmallInk = 31;                // white, transparent cells
constexpr uint16_t kLargeInk = 0x0100 | 47;       // yellow, opaque cells
constexpr int kSmallX = 24, kSmallY = 40;
constexpr int kLargeX = 40, kLargeY = 120;
const char kSmallText[] = "KEZ TORVIN 1992";
// "Ab", the syllable han (Johab D065h: initial 20, medial 3, final 5), "!".
const char kLargeText[] = "Ab\xD0\x65!";
constexpr size_t kHangulAt = 2;

// The jamo that han takes: before a final, beside a vertical vowel the
// initial has shape 5 and the vowel shape 1; a final under a has shape 0.
struct Jamo {
  int set, glyph;
};
constexpr Jamo kHanInitial{5, 18}, kHanMedial{1, 0}, kHanFinal{0, 3};

const uint32_t kAt = image_addr(0, kRunMainOff);

int text_main(CpuState *c) {
  game_call(c, nullptr, 0x04A4, 0x00A2);  // set_mode_y
  game_call(c, nullptr, 0x116B, 0x0004);  // start-up loader
  FarPtr pal = sysv::palette.get();
  game_call(c, nullptr, 0x04A4, 0x0B74, {pal.off, pal.seg, 0, 256});
  game_call(c, nullptr, 0x04A4, 0x10D2, {kPaperColour});
  uint16_t frame = c->sp;
  FarPtr small = guest_stack_text(c, kSmallText);
  game_call(c, nullptr, 0x116B, 0x089D, {kSmallX, kSmallY, kSmallInk, small.off, small.seg});
  FarPtr large = guest_stack_text(c, kLargeText);
  game_call(c, nullptr, 0x116B, 0x091E, {kLargeX, kLargeY, kLargeInk, large.off, large.seg});
  c->sp = frame;
  game_call(c, nullptr, 0x10A7, 0x070C);  // show the draw page
  game_call(c, nullptr, 0x04A4, 0x1107);  // and draw into the other
  for (;;) rt_poll_tick(c, kAt);
}

// The demo data set's own bytes: the palette leads "kez.dat", the fonts
// and the jamo sets end it.
struct KezDat {
  std::string bytes;
  size_t font_small, font_large, jamo_initial, jamo_medial, jamo_final;

  explicit KezDat(const std::string &b) : bytes(b) {
    size_t jamo = size_t(sysv::kJamoInitialSets) * sysv::kJamoInitialSetBytes +
                  size_t(sysv::kJamoMedialSets) * sysv::kJamoMedialSetBytes +
                  size_t(sysv::kJamoFinalSets) * sysv::kJamoFinalSetBytes;
    jamo_initial = b.size() - jamo;
    jamo_medial = jamo_initial + size_t(sysv::kJamoInitialSets) * sysv::kJamoInitialSetBytes;
    jamo_final = jamo_medial + size_t(sysv::kJamoMedialSets) * sysv::kJamoMedialSetBytes;
    font_large = jamo_initial - sysv::kFontLargeBytes;
    font_small = font_large - sysv::kFontSmallBytes;
  }
  uint8_t at(size_t i) const { return static_cast<uint8_t>(bytes[i]); }
  // The DAC's 6-bit colour as the screenshot shows it.
  uint32_t rgb(int colour) const {
    uint32_t v = 0;
    for (int k = 0; k < 3; ++k) {
      uint8_t c = at(size_t(colour) * 3 + k);
      v = v << 8 | uint32_t(c << 2 | c >> 4);
    }
    return v;
  }
  size_t jamo(size_t base, uint16_t set_bytes, Jamo j) const {
    return base + size_t(j.set) * set_bytes + size_t(j.glyph) * sysv::kJamoGlyphBytes;
  }
};

using Picture = ShotPicture;

// One glyph of `rows` rows, `row_bytes` bytes a row; clear pixels get
// `paper` unless it is transparent.
void put_glyph(Picture *p, int x, int y, const std::vector<uint8_t> &g, int rows, int row_bytes, uint32_t ink,
               const uint32_t *paper) {
  for (int r = 0; r < rows; ++r)
    for (int b = 0; b < 8 * row_bytes; ++b) {
      bool set = g[size_t(r * row_bytes + b / 8)] >> (7 - b % 8) & 1;
      if (set || paper) (*p)[size_t((y + r) * kWidth + x + b)] = set ? ink : *paper;
    }
}

std::vector<uint8_t> slice(const KezDat &d, size_t at, size_t n) {
  return std::vector<uint8_t>(d.bytes.begin() + long(at), d.bytes.begin() + long(at + n));
}

// The picture the program must leave on screen, from the data set alone.
Picture expected_picture(const KezDat &d) {
  const uint32_t black = d.rgb(0);
  Picture p(size_t(kWidth) * kHeight, d.rgb(kPaperColour));
  for (size_t i = 0; kSmallText[i]; ++i)
    put_glyph(&p, kSmallX + 8 * int(i), kSmallY, slice(d, d.font_small + (kSmallText[i] - 0x20) * 8u, 8), 8, 1,
              d.rgb(kSmallInk), nullptr);
  int x = kLargeX;
  const uint32_t large_ink = d.rgb(kLargeInk & 0xFF);
  for (size_t i = 0; kLargeText[i]; ++i, x += 8) {
    if (i == kHangulAt) {
      std::vector<uint8_t> g = slice(d, d.jamo(d.jamo_initial, sysv::kJamoInitialSetBytes, kHanInitial), 32);
      std::vector<uint8_t> m = slice(d, d.jamo(d.jamo_medial, sysv::kJamoMedialSetBytes, kHanMedial), 32);
      std::vector<uint8_t> f = slice(d, d.jamo(d.jamo_final, sysv::kJamoFinalSetBytes, kHanFinal), 32);
      for (size_t k = 0; k < g.size(); ++k) g[k] = uint8_t(g[k] | m[k] | f[k]);
      put_glyph(&p, x, kLargeY, g, 16, 2, large_ink, nullptr);  // syllables are always transparent
      ++i;
      x += 8;
      continue;
    }
    put_glyph(&p, x, kLargeY, slice(d, d.font_large + (kLargeText[i] - 0x20) * 16u, 16), 16, 1, large_ink, &black);
  }
  return p;
}

TEST(TextScreenRun, ScreenshotShowsTheTextWhereTheRoutinesPutIt) {
  const std::string demo = std::string(KEZ_BINARY_DIR) + "/demo-data";
  Picture got = host_run_demo_shot(text_main, "text_screen");
  ASSERT_FALSE(got.empty());
  KezDat dat(read_file(demo + "/kez.dat"));
  Picture want = expected_picture(dat);
  EXPECT_EQ(shot_differences(got, want), 0);
}

}  // namespace

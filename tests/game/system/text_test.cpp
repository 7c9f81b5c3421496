#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/system/system_vars.h"
#include "runtime/blit.h"
#include "runtime/loader.h"
#include "runtime/vga.h"
#include "tests/game/system/crt_stand_ins.h"

namespace {

constexpr uint16_t kFontSeg = 0x3000, kSmallOff = 0x0000, kLargeOff = 0x1000;
constexpr uint16_t kScratchSeg = 0x3200;
constexpr uint16_t kTextSeg = 0x3300;
constexpr size_t kFarSegBytes = (kDataSeg - kFarSeg) * 16;

// Jamo glyphs that say which glyph of which set they are: a box in the
// jamo's part of the 16x16 cell (initial: left byte of rows 0-7, vowel:
// right byte of rows 0-11, final: rows 12-15) with glyph number + 1 and set
// number + 1 written inside, so a composed syllable shows its three parts.
std::vector<uint8_t> initial_glyph(int set, int k) {
  std::vector<uint8_t> g(32, 0);
  for (int r = 0; r < 8; ++r) {
    unsigned mid = r < 4 ? unsigned(k + 1) : unsigned(set + 1);
    g[2 * r] = (r == 0 || r == 7) ? 0xFF : uint8_t(0x81 | (mid << 1 & 0x7E));
  }
  return g;
}

std::vector<uint8_t> medial_glyph(int set, int k) {
  std::vector<uint8_t> g(32, 0);
  for (int r = 0; r < 12; ++r) {
    unsigned mid = r < 7 ? unsigned(k + 1) : unsigned(set + 1);
    g[2 * r + 1] = (r == 0 || r == 11) ? 0x7F : uint8_t(0x41 | (mid << 1 & 0x3E));
  }
  return g;
}

std::vector<uint8_t> final_glyph(int set, int k) {
  std::vector<uint8_t> g(32, 0);
  g[24] = g[25] = g[30] = g[31] = 0xFF;
  g[26] = uint8_t(k + 1);
  g[28] = uint8_t(set + 1);
  return g;
}

// Which glyph and set each part of a composed syllable came from (-1: none).
struct Part {
  int k, set;
  bool operator==(const Part &o) const { return k == o.k && set == o.set; }
};
struct Decoded {
  Part initial, medial, final_;
};

Part decode_initial(const std::vector<uint8_t> &g) {
  if (g[0] == 0) return {-1, -1};
  return {((g[2] >> 1) & 0x3F) - 1, ((g[8] >> 1) & 0x3F) - 1};
}
Part decode_medial(const std::vector<uint8_t> &g) {
  if (g[1] == 0) return {-1, -1};
  return {((g[3] >> 1) & 0x1F) - 1, ((g[15] >> 1) & 0x1F) - 1};
}
Part decode_final(const std::vector<uint8_t> &g) {
  if (g[24] == 0) return {-1, -1};
  return {g[26] - 1, g[28] - 1};
}

std::vector<uint8_t> or_glyphs(const std::vector<std::vector<uint8_t>> &parts) {
  std::vector<uint8_t> out(32, 0);
  for (const auto &p : parts)
    for (int b = 0; b < 32; ++b) out[b] |= p[b];
  return out;
}

void poke_sets(GuestLoc base, int sets, int glyphs, std::vector<uint8_t> (*glyph)(int, int)) {
  for (int s = 0; s < sets; ++s)
    for (int k = 0; k < glyphs; ++k) kit_poke(base.seg(), uint16_t(base.off + (s * glyphs + k) * 32), glyph(s, k));
}

struct Blit {
  uint16_t x, y, colour;
  FarPtr glyph;
  std::vector<uint8_t> bytes;  // the glyph as it was when drawn
};

class TextTest : public testing::Test {
 protected:
  void SetUp() override {
    kit_reset();
    ASSERT_EQ(mz_load(nullptr, 0x0800, nullptr, nullptr), 0);
    recomp_register_all();
    crt_stand_ins();
    // Anything read from outside the fonts and glyph sets shows as AAh.
    kit_poke(guest_seg(kFarSeg), 0, std::vector<uint8_t>(kFarSegBytes, 0xAA));
    kit_poke(kFontSeg, 0, std::vector<uint8_t>(0xFFFF, 0xAA));
    kit_poke(kFontSeg, kSmallOff, std::vector<uint8_t>(sysv::kFontSmallBytes, 0x11));
    kit_poke(kFontSeg, kLargeOff, std::vector<uint8_t>(sysv::kFontLargeBytes, 0x22));
    sysv::font_small.set(FarPtr{kSmallOff, kFontSeg});
    sysv::font_large.set(FarPtr{kLargeOff, kFontSeg});
    sysv::hangul_code_word.set(FarPtr{0, kScratchSeg});
    sysv::hangul_code_bytes.set(FarPtr{0, kScratchSeg});
    for (GuestU8 set : {sysv::jamo_initial_set, sysv::jamo_medial_set, sysv::jamo_final_set}) set.set(0);
    poke_sets(sysv::jamo_initial, 8, 19, initial_glyph);
    poke_sets(sysv::jamo_medial, 2, 21, medial_glyph);
    poke_sets(sysv::jamo_final, 3, 27, final_glyph);
    if (!recording) return;
    g8x8 = record(0x056C, 8);
    g8x16 = record(0x0466, 16);
    g16 = record(0x0390, 32);
  }

  bool recording = true;

  std::vector<Blit> *record(uint16_t off, uint16_t glyph_bytes) {
    auto *log = new std::vector<Blit>;
    logs.emplace_back(log);
    kit_fake(kBlitSeg, off, 5).action = [log, glyph_bytes](CpuState *c) {
      FarPtr g{farg16(c, 3), farg16(c, 4)};
      Blit b{farg16(c, 0), farg16(c, 1), farg16(c, 2), g, {}};
      for (uint16_t i = 0; i < glyph_bytes; ++i) b.bytes.push_back(rd8(g.seg, uint16_t(g.off + i)));
      log->push_back(b);
    };
    return log;
  }

  void draw(uint16_t routine, uint16_t x, uint16_t y, uint16_t colour, const std::string &text) {
    kit_poke_str(kTextSeg, 0, text);
    kit_call(0x116B, routine, {x, y, colour, 0, kTextSeg});
  }

  std::vector<std::unique_ptr<std::vector<Blit>>> logs;
  std::vector<Blit> *g8x8, *g8x16, *g16;
};

std::string syllable(int i, int m, int f) {
  uint16_t code = uint16_t(0x8000 | i << 10 | m << 5 | f);
  return std::string{char(code >> 8), char(code & 0xFF)};
}

TEST_F(TextTest, CellsAdvanceEightPixelsInBothFonts) {
  draw(0x089D, 10, 20, 0x011F, "AB");
  draw(0x091E, 10, 20, 0x0031, "AB");
  ASSERT_EQ(g8x8->size(), 2u);
  ASSERT_EQ(g8x16->size(), 2u);
  const uint16_t xs[] = {10, 18};
  for (int n = 0; n < 2; ++n) {
    EXPECT_EQ((*g8x8)[n].x, xs[n]);
    EXPECT_EQ((*g8x8)[n].y, 20);
    EXPECT_EQ((*g8x8)[n].colour, 0x011F);
    EXPECT_EQ((*g8x8)[n].glyph.off, kSmallOff + 8 * (0x21 + n));
    EXPECT_EQ((*g8x16)[n].x, xs[n]);
    EXPECT_EQ((*g8x16)[n].colour, 0x0031);
    EXPECT_EQ((*g8x16)[n].glyph.off, kLargeOff + 16 * (0x21 + n));
    EXPECT_EQ((*g8x16)[n].glyph.seg, kFontSeg);
  }
  EXPECT_TRUE(g16->empty());
}

TEST_F(TextTest, EmptyStringDrawsNothing) {
  draw(0x089D, 0, 0, 1, "");
  draw(0x091E, 0, 0, 1, "");
  EXPECT_TRUE(g8x8->empty());
  EXPECT_TRUE(g8x16->empty());
}

TEST_F(TextTest, CharactersWithoutAGlyphLeaveTheirCellEmpty) {
  draw(0x089D, 100, 0, 1, "\x01" "A\x7F\x80\xFF" "B");
  ASSERT_EQ(g8x8->size(), 2u);
  EXPECT_EQ((*g8x8)[0].x, 108);
  EXPECT_EQ((*g8x8)[1].x, 140);
  draw(0x091E, 100, 0, 1, "\x1F" "A\x7F" "B");
  ASSERT_EQ(g8x16->size(), 2u);
  EXPECT_EQ((*g8x16)[0].x, 108);
  EXPECT_EQ((*g8x16)[1].x, 124);
  for (const Blit &b : *g8x16) EXPECT_EQ(b.bytes, std::vector<uint8_t>(16, 0x22));
}

TEST_F(TextTest, SyllablesTakeTwoBytesAndSixteenPixels) {
  draw(0x091E, 4, 30, 0x0105, "A" + syllable(2, 3, 1) + "B" + syllable(1, 2, 1) + "C");
  ASSERT_EQ(g8x16->size(), 3u);
  ASSERT_EQ(g16->size(), 2u);
  EXPECT_EQ((*g8x16)[0].x, 4);
  EXPECT_EQ((*g16)[0].x, 12);
  EXPECT_EQ((*g8x16)[1].x, 28);
  EXPECT_EQ((*g16)[1].x, 36);
  EXPECT_EQ((*g8x16)[2].x, 52);
  EXPECT_EQ((*g16)[0].colour, 0x0105);
  EXPECT_EQ((*g16)[0].y, 30);
  EXPECT_EQ((*g16)[0].glyph.off, sysv::hangul_glyph.off);
  // No initial, no vowel, no final: an empty cell, still 16 pixels wide.
  EXPECT_EQ((*g16)[1].bytes, std::vector<uint8_t>(32, 0));
}

struct HangulCase {
  const char *what;
  int i, m, f;
  Part initial, medial, final_;
};

// In order: each row starts from the sets the row before left.
TEST_F(TextTest, HangulCompositionPicksTheJamoSets) {
  const Part none{-1, -1};
  const HangulCase cases[] = {
      {"a, no final", 2, 3, 1, {0, 0}, {0, 0}, none},
      {"o, no final", 3, 13, 1, {1, 1}, {8, 0}, none},
      {"u, no final", 4, 20, 1, {2, 2}, {13, 0}, none},
      {"wa, no final", 5, 14, 1, {3, 3}, {9, 0}, none},
      {"wo, no final", 6, 21, 1, {4, 4}, {14, 0}, none},
      {"a with final", 7, 3, 2, {5, 5}, {0, 1}, {0, 0}},
      {"o with final", 8, 13, 3, {6, 6}, {8, 1}, {1, 2}},
      {"wa with final", 9, 14, 4, {7, 7}, {9, 1}, {2, 0}},
      {"i with final", 2, 29, 29, {0, 5}, {20, 1}, {26, 1}},
      {"ya with final", 10, 5, 6, {8, 5}, {2, 1}, {4, 0}},
      {"yo with final", 11, 19, 7, {9, 6}, {12, 1}, {5, 2}},
      {"ui with final", 12, 28, 8, {10, 7}, {19, 1}, {6, 1}},
      {"u with final", 13, 20, 9, {11, 6}, {13, 1}, {7, 2}},
      {"wae with final", 14, 15, 10, {12, 7}, {10, 1}, {8, 1}},
      {"yu with final", 15, 26, 11, {13, 6}, {17, 1}, {9, 2}},
      {"eu with final", 16, 27, 12, {14, 6}, {18, 1}, {10, 2}},
      {"eu, no final", 20, 27, 1, {18, 1}, {18, 0}, none},
      {"ui, no final", 2, 28, 1, {0, 3}, {19, 0}, none},
      {"no vowel keeps the initial set", 2, 8, 1, {0, 3}, none, none},
      {"no vowel, no final", 3, 2, 1, {1, 0}, none, none},
      {"initial without a jamo", 21, 3, 2, none, {0, 1}, {0, 0}},
      {"vowel without a jamo", 2, 31, 2, {0, 5}, none, {0, 1}},
      {"final without a jamo", 2, 3, 18, {0, 5}, {0, 1}, none},
      {"no initial", 1, 26, 1, none, {17, 0}, none},
  };
  for (const HangulCase &tc : cases) {
    SCOPED_TRACE(tc.what);
    g16->clear();
    draw(0x091E, 0, 0, 1, syllable(tc.i, tc.m, tc.f));
    ASSERT_EQ(g16->size(), 1u);
    const std::vector<uint8_t> &g = (*g16)[0].bytes;
    EXPECT_EQ(decode_initial(g), tc.initial);
    EXPECT_EQ(decode_medial(g), tc.medial);
    EXPECT_EQ(decode_final(g), tc.final_);
    std::vector<std::vector<uint8_t>> parts;
    if (tc.initial.k >= 0) parts.push_back(initial_glyph(tc.initial.set, tc.initial.k));
    if (tc.medial.k >= 0) parts.push_back(medial_glyph(tc.medial.set, tc.medial.k));
    if (tc.final_.k >= 0) parts.push_back(final_glyph(tc.final_.set, tc.final_.k));
    EXPECT_EQ(g, or_glyphs(parts));
  }
}

TEST_F(TextTest, ALeadByteAtTheEndTakesTheTerminatorAndEndsTheString) {
  draw(0x091E, 0, 0, 1, "A\x88");
  ASSERT_EQ(g16->size(), 1u);
  EXPECT_EQ((*g16)[0].x, 8);
  EXPECT_EQ(kit_peek(kScratchSeg, 0, 2), (std::vector<uint8_t>{0x00, 0x88}));
  // Code 8800h: initial 2, a vowel field and a final field without jamo.
  EXPECT_EQ(decode_initial((*g16)[0].bytes), (Part{0, 0}));
  EXPECT_EQ(decode_medial((*g16)[0].bytes), (Part{-1, -1}));
  EXPECT_EQ(decode_final((*g16)[0].bytes), (Part{-1, -1}));
  EXPECT_EQ(g8x16->size(), 1u);
}

// The whole road with the real blitter: mode Y, a palette, both fonts and a
// syllable drawn into the hidden page, the page shown and rendered as the
// host would put it on screen.
class TextScreenTest : public TextTest {
 protected:
  static constexpr uint8_t kBackground = 5, kInk = 31;
  static constexpr uint32_t kBlack = 0xFF000000u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

  void SetUp() override {
    recording = false;
    TextTest::SetUp();
    natives_register();
    blit_10a7_register();
    g_vga.status_hook = [](VgaState *s) { s->in_retrace ^= 1; };
    // Every glyph of both fonts: the left half of the cell set.
    kit_poke(kFontSeg, kSmallOff, std::vector<uint8_t>(sysv::kFontSmallBytes, 0xF0));
    kit_poke(kFontSeg, kLargeOff, std::vector<uint8_t>(sysv::kFontLargeBytes, 0xF0));
    kit_poke(kFontSeg, kLargeOff, std::vector<uint8_t>(16, 0x00));  // the space
    std::vector<uint8_t> pal(768, 0);
    pal[3 * kBackground + 2] = 63;
    for (int k = 0; k < 3; ++k) pal[3 * kInk + k] = 63;
    kit_poke(0x3400, 0, pal);
  }

  void run_program() {
    kit_call(0x04A4, 0x00A2);
    kit_call(0x04A4, 0x0B74, {0, 0x3400, 0, 256});
    kit_call(0x04A4, 0x10D2, {kBackground});
    draw(0x091E, 40, 50, 0x0100 | kInk, " H" + syllable(2, 3, 2));
    draw(0x089D, 0, 100, kInk, "HI");
    kit_call(kBlitSeg, 0x070C);
    screen.assign(320 * 200, 0);
    vga_render_argb(&g_vga, screen.data(), 320, 320, 200);
  }

  uint32_t at(int x, int y) const { return screen[size_t(y) * 320 + size_t(x)]; }

  std::vector<uint32_t> screen;
};

TEST_F(TextScreenTest, TextAppearsWhereTheRoutinesPutIt) {
  run_program();
  EXPECT_EQ(vga_start_addr(&g_vga), 0x4000);
  // The opaque space paints its whole cell with colour 0.
  for (int y = 50; y < 66; ++y)
    for (int x = 40; x < 48; ++x) EXPECT_EQ(at(x, y), kBlack) << x << "," << y;
  // The opaque H: ink on the left, colour 0 on the right.
  EXPECT_EQ(at(48, 50), kWhite);
  EXPECT_EQ(at(51, 65), kWhite);
  EXPECT_EQ(at(52, 50), kBlack);
  EXPECT_EQ(at(55, 65), kBlack);
  // The syllable is transparent: its clear pixels keep the background.
  EXPECT_EQ(at(56, 50), kWhite);     // initial's box, top row
  EXPECT_EQ(at(64, 50), kBlue);      // the vowel's box starts one pixel in
  EXPECT_EQ(at(65, 50), kWhite);
  EXPECT_EQ(at(57, 51), kBlue);      // inside the initial's box
  EXPECT_EQ(at(60, 62), kWhite);     // the final's top row
  EXPECT_EQ(at(71, 65), kWhite);     // the final's bottom row
  EXPECT_EQ(at(72, 50), kBlue);      // the pen stopped 16 pixels on
  // The 8x8 line, transparent: ink on the left of each cell only.
  EXPECT_EQ(at(0, 100), kWhite);
  EXPECT_EQ(at(4, 100), kBlue);
  EXPECT_EQ(at(11, 107), kWhite);
  EXPECT_EQ(at(12, 107), kBlue);
  EXPECT_EQ(at(0, 108), kBlue);
  EXPECT_EQ(at(39, 49), kBlue);
}

}  // namespace

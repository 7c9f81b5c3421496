// Text with the 8x8 and 8x16 fonts; in the 8x16 text a byte from 80h up
// starts a two-byte Johab code whose syllable is composed from the glyph
// sets of its initial consonant, vowel and final consonant.
#include "game/calls.h"
#include "game/crt_calls.h"
#include "game/system/system.h"
#include "game/system/system_vars.h"

namespace {

constexpr uint8_t kFirstChar = 0x20, kLastChar = 0x7E;
constexpr uint8_t kLastSingleByte = 0x7F;
constexpr uint16_t kSmallGlyphBytes = 8, kLargeGlyphBytes = 16;
constexpr uint16_t kNarrowCell = 8, kWideCell = 16;

// Johab fields: 5 bits each, final lowest; these values mean "none".
constexpr uint16_t kFieldMask = 0x1F;
constexpr uint8_t kNoInitial = 1, kNoVowel = 2, kNoFinal = 1;

struct Syllable {
  uint8_t initial, medial, final_;
};

Syllable johab_split(uint16_t code) {
  return Syllable{static_cast<uint8_t>((code >> 10) & kFieldMask), static_cast<uint8_t>((code >> 5) & kFieldMask),
                  static_cast<uint8_t>(code & kFieldMask)};
}

bool printable(uint8_t ch) { return ch >= kFirstChar && ch <= kLastChar; }

// The font glyph of a printable character (offset arithmetic in 16 bits).
FarPtr font_glyph(GuestFar font, uint8_t ch, uint16_t glyph_bytes) {
  return far_add(font.get(), static_cast<uint16_t>(glyph_bytes * (ch - kFirstChar)));
}

void blit(CpuState *c, uint16_t entry, uint16_t x, uint16_t y, uint16_t colour, FarPtr glyph) {
  blitter_call(c, entry, {x, y, colour, glyph.off, glyph.seg});
}

// Initial-consonant shape by vowel: column 0 without a final, 1 with one;
// vowel values that name no vowel keep the shape of the syllable before.
constexpr uint8_t kKeep = 0xFF;
constexpr uint8_t kInitialSetByVowel[32][2] = {
    {kKeep, kKeep}, {kKeep, kKeep}, {0, 5}, {0, 5}, {0, 5}, {0, 5}, {0, 5}, {0, 5},
    {kKeep, kKeep}, {kKeep, kKeep}, {0, 5}, {0, 5}, {0, 5}, {1, 6}, {3, 7}, {3, 7},
    {kKeep, kKeep}, {kKeep, kKeep}, {3, 7}, {1, 6}, {2, 6}, {4, 7}, {4, 7}, {4, 7},
    {kKeep, kKeep}, {kKeep, kKeep}, {2, 6}, {1, 6}, {3, 7}, {0, 5}, {kKeep, kKeep}, {kKeep, kKeep},
};

// The final consonant's shape by the vowel above it: 0 beside a, ya, wa;
// 2 under o, yo, u, yu, eu; 1 otherwise.
uint8_t final_set_for(uint8_t medial) {
  switch (medial) {
    case 3: case 5: case 14: return 0;
    case 13: case 19: case 20: case 26: case 27: return 2;
    default: return 1;
  }
}

void choose_sets(const Syllable &s) {
  bool has_final = s.final_ != kNoFinal;
  sysv::jamo_medial_set.set(has_final ? 1 : 0);
  uint8_t initial_set = kInitialSetByVowel[s.medial][has_final ? 1 : 0];
  if (initial_set != kKeep) sysv::jamo_initial_set.set(initial_set);
  if (has_final) sysv::jamo_final_set.set(final_set_for(s.medial));
}

// Glyph k of a set, or nothing when the field value has no jamo (its
// table entry would index past the sets).
bool jamo_glyph(GuestLoc index_table, uint8_t field, GuestLoc sets, uint16_t set_bytes, uint8_t set, FarPtr *out) {
  uint8_t k = GuestU8{index_table.at(field)}.get();
  if (k == sysv::kNoJamo) return false;
  *out = sets.at(uint32_t(set) * set_bytes + uint32_t(k) * sysv::kJamoGlyphBytes).ptr();
  return true;
}

void or_into_syllable(CpuState *c, FarPtr glyph) {
  FarPtr dst = sysv::hangul_glyph.ptr();
  for (uint16_t b = 0; b < sysv::kJamoGlyphBytes; ++b) {
    uint16_t d = static_cast<uint16_t>(dst.off + b);
    wr8(dst.seg, d, static_cast<uint8_t>(rd8(dst.seg, d) | rd8(glyph.seg, static_cast<uint16_t>(glyph.off + b))));
    rt_poll_tick(c, image_addr(0x116B, 0x091E));
  }
}

void compose(CpuState *c, const Syllable &s) {
  FarPtr glyph_buf = sysv::hangul_glyph.ptr();
  FarPtr jamo{};
  bool initial = s.initial != kNoInitial && jamo_glyph(sysv::jamo_initial_index, s.initial, sysv::jamo_initial,
                                                        sysv::kJamoInitialSetBytes, sysv::jamo_initial_set.get(), &jamo);
  if (initial)
    crt_fmemmove(c, glyph_buf, jamo, sysv::kJamoGlyphBytes);
  else
    crt_fmemset(c, glyph_buf, 0, sysv::kJamoGlyphBytes);
  if (s.medial != kNoVowel && jamo_glyph(sysv::jamo_medial_index, s.medial, sysv::jamo_medial,
                                         sysv::kJamoMedialSetBytes, sysv::jamo_medial_set.get(), &jamo))
    or_into_syllable(c, jamo);
  if (s.final_ != kNoFinal && jamo_glyph(sysv::jamo_final_index, s.final_, sysv::jamo_final,
                                         sysv::kJamoFinalSetBytes, sysv::jamo_final_set.get(), &jamo))
    or_into_syllable(c, jamo);
}

// The code goes through the two-byte scratch as the game keeps it: stored
// byte by byte, read back as one word.
uint16_t syllable_code(uint8_t lead, uint8_t trail) {
  FarPtr bytes = sysv::hangul_code_bytes.get();
  wr8(bytes.seg, static_cast<uint16_t>(bytes.off + 1), lead);
  wr8(bytes.seg, bytes.off, trail);
  FarPtr word = sysv::hangul_code_word.get();
  return rd16(word.seg, word.off);
}

struct TextArgs {
  uint16_t x, y, colour;
  FarPtr text;
};

TextArgs text_args(CpuState *c) {
  return TextArgs{farg16(c, 0), farg16(c, 1), farg16(c, 2), FarPtr{farg16(c, 3), farg16(c, 4)}};
}

uint8_t text_at(FarPtr text, uint16_t i) { return rd8(text.seg, static_cast<uint16_t>(text.off + i)); }

}  // namespace

int f_116B_089D(CpuState *c) {
  TextArgs a = text_args(c);
  for (uint16_t i = 0; i < crt_fstrlen(c, a.text); ++i) {
    uint8_t ch = text_at(a.text, i);
    // Characters the font has no glyph for leave their cell alone.
    if (printable(ch))
      blit(c, kBlitGlyph8x8, static_cast<uint16_t>(a.x + kNarrowCell * i), a.y, a.colour,
           font_glyph(sysv::font_small, ch, kSmallGlyphBytes));
    rt_poll_tick(c, image_addr(0x116B, 0x089D));
  }
  return guest_retf(c);
}

int f_116B_091E(CpuState *c) {
  TextArgs a = text_args(c);
  uint16_t px = a.x;
  for (uint16_t i = 0; i < crt_fstrlen(c, a.text); ++i) {
    uint8_t ch = text_at(a.text, i);
    if (ch <= kLastSingleByte) {
      if (printable(ch))
        blit(c, kBlitGlyph8x16, px, a.y, a.colour, font_glyph(sysv::font_large, ch, kLargeGlyphBytes));
      px = static_cast<uint16_t>(px + kNarrowCell);
    } else {
      ++i;
      Syllable s = johab_split(syllable_code(ch, text_at(a.text, i)));
      choose_sets(s);
      compose(c, s);
      blit(c, kBlitGlyph16, px, a.y, a.colour, sysv::hangul_glyph.ptr());
      px = static_cast<uint16_t>(px + kWideCell);
    }
    rt_poll_tick(c, image_addr(0x116B, 0x091E));
  }
  return guest_retf(c);
}

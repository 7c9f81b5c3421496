// The demo data set generator: writers of the game's file formats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

void put16le(Bytes &out, unsigned v);
void put32le(Bytes &out, uint32_t v);
void put16be(Bytes &out, unsigned v);
void put32be(Bytes &out, uint32_t v);

// Glyph bitmaps, one byte per row, bit 7 leftmost.
constexpr int kGlyphCount = 95; // 20h..7Eh
Bytes font_small();             // 95 x 8 rows
Bytes font_large();             // 95 x 16 rows
Bytes jamo_sets();              // initial, medial and final sets back to back

// Palette layout: colours 0-15 basic (9-13 a blue ramp that the stage
// background rotates), then 15 ramps of 16 shades from dark to bright.
constexpr int kRampShades = 16;
enum Ramp : int {
    kGrey = 16, kYellow = 32, kRed = 48, kOrange = 64, kGreen = 80, kTeal = 96,
    kCyan = 112, kBlue = 128, kPurple = 144, kSky = 160, kMagenta = 176,
    kPink = 192, kBrown = 208, kOlive = 224, kSteel = 240
};
constexpr int kWaterFirst = 9, kWaterLast = 13;
Bytes kezdat_build();

// With oversized, one packed sprite is padded past the game's 64,000-byte
// buffer for packed sprites.
Bytes sprite_file_build(bool oversized);

Bytes stage_file_build(bool all_empty);

enum class ScoreVariant { normal, one_record, name_without_nul };
Bytes score_file_build(ScoreVariant variant);

enum class SongDevice { speaker, fm, mt32, sc55 };
Bytes song_bank_build(SongDevice device);

Bytes voice_file_build();

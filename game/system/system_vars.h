// Guest variables and tables of the game's system layer: data file,
// sprites, fonts, Hangul glyph sets, high scores, the blitter's variables.
#pragma once
#include "game/guest.h"

namespace sysv {

constexpr int kSpriteCount = 208;
constexpr uint16_t kSpriteEntryBytes = 11;
constexpr uint16_t kWorkBufferBytes = 64000;

constexpr GuestTable sprite_dir{{kFarSeg, 0x2482}, kSpriteEntryBytes};
constexpr GuestLoc sprite_wanted{kFarSeg, 0x03C2};
constexpr GuestFar work_buffer{{kFarSeg, 0x03BA}};
constexpr GuestFar data_file{{kFarSeg, 0x03BE}};
constexpr GuestFar palette{{kFarSeg, 0x2446}};

// Enemy movement paths 11-14: count byte, then far pointers to x and y steps.
constexpr int kPathCount = 4;
constexpr GuestTable path_tables{{kFarSeg, 0x245E}, 9};

constexpr GuestFar font_small{{kFarSeg, 0x2DE2}};
constexpr GuestFar font_large{{kFarSeg, 0x2DE6}};
constexpr uint16_t kFontSmallBytes = 760;
constexpr uint16_t kFontLargeBytes = 1520;

constexpr GuestLoc jamo_initial{kFarSeg, 0x3020};
constexpr GuestLoc jamo_medial{kFarSeg, 0x0F04};
constexpr GuestLoc jamo_final{kFarSeg, 0x0492};
constexpr int kJamoInitialSets = 8, kJamoMedialSets = 2, kJamoFinalSets = 3;
constexpr uint16_t kJamoInitialSetBytes = 608, kJamoMedialSetBytes = 672, kJamoFinalSetBytes = 864;

constexpr GuestFar hangul_code_word{{kFarSeg, 0x2DF2}};
constexpr GuestFar hangul_code_bytes{{kFarSeg, 0x2F70}};
constexpr uint16_t kJamoGlyphBytes = 32;
constexpr GuestLoc hangul_glyph{kFarSeg, 0x44EC};
// The shapes chosen for the syllable drawn last; they carry over to the next.
constexpr GuestU8 jamo_initial_set{{kFarSeg, 0x2444}};
constexpr GuestU8 jamo_medial_set{{kFarSeg, 0x245C}};
constexpr GuestU8 jamo_final_set{{kFarSeg, 0x245D}};
// Glyph number within a set for each value of a 5-bit Johab field.
constexpr int kJohabFieldValues = 32;
constexpr uint8_t kNoJamo = 0xFF;
constexpr GuestLoc jamo_initial_index{kDataSeg, 0x0B64};
constexpr GuestLoc jamo_medial_index{kDataSeg, 0x0B84};
constexpr GuestLoc jamo_final_index{kDataSeg, 0x0BA4};

// The blitter's variables, shared with its natives.
constexpr GuestU16 draw_page{{kBlitSeg, 0x000A}};
constexpr GuestS16 clip_x_min{{kBlitSeg, 0x000C}};
constexpr GuestS16 clip_x_max{{kBlitSeg, 0x000E}};
constexpr GuestS16 clip_y_min{{kBlitSeg, 0x0010}};
constexpr GuestS16 clip_y_max{{kBlitSeg, 0x0012}};
constexpr GuestU8 draw_mode{{kBlitSeg, 0x0014}};

// High scores: five 17-byte records, best first.
constexpr int kHighScoreCount = 5;
constexpr uint16_t kHighScoreBytes = 17;
constexpr uint16_t kHighScoreNameBytes = 12;
constexpr GuestTable high_scores{{kFarSeg, 0x4571}, kHighScoreBytes};
// The built-in names, NUL-terminated strings of the data segment.
constexpr uint16_t kBuiltinNameOffsets[kHighScoreCount] = {0x1FF0, 0x1FF4, 0x1FF8, 0x1FFC, 0x2008};

// Fields of one sprite directory entry.
inline GuestLoc sprite_entry(int id) { return sprite_dir.row(static_cast<uint32_t>(id)); }
inline uint16_t sprite_width(int id) { return rd16(sprite_entry(id).seg(), sprite_entry(id).off); }
inline uint16_t sprite_height(int id) { return rd16(sprite_entry(id).seg(), sprite_entry(id).at(2).off); }
inline uint16_t sprite_packed_size(int id) { return rd16(sprite_entry(id).seg(), sprite_entry(id).at(4).off); }
inline GuestU8 sprite_next_frame(int id) { return GuestU8{sprite_entry(id).at(6)}; }
inline GuestFar sprite_pixels(int id) { return GuestFar{sprite_entry(id).at(7)}; }
inline GuestU8 sprite_wanted_flag(int id) { return GuestU8{sprite_wanted.at(static_cast<uint32_t>(id))}; }

}  // namespace sysv

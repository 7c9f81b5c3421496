// Guest variables and tables of the game's system layer: data file,
// sprites, fonts, Hangul glyph sets, high scores, the blitter's variables.
#pragma once
#include "game/guest.h"
#include "runtime/blit.h"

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
constexpr GuestU16 draw_page{{kBlitSeg, kBlitDrawPageOff}};
constexpr GuestS16 clip_x_min{{kBlitSeg, kBlitXMinOff}};
constexpr GuestS16 clip_x_max{{kBlitSeg, kBlitXMaxOff}};
constexpr GuestS16 clip_y_min{{kBlitSeg, kBlitYMinOff}};
constexpr GuestS16 clip_y_max{{kBlitSeg, kBlitYMaxOff}};
constexpr GuestU8 draw_mode{{kBlitSeg, kBlitDrawModeOff}};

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
// Half sizes, as the centring code forms them: a shift of the unsigned size.
inline int16_t sprite_half_width(int id) { return static_cast<int16_t>(sprite_width(id) >> 1); }
inline int16_t sprite_half_height(int id) { return static_cast<int16_t>(sprite_height(id) >> 1); }
// Width times height kept to 16 bits, as the game's own multiply keeps it.
inline uint16_t sprite_pixel_bytes(int id) {
  return static_cast<uint16_t>(uint32_t(sprite_width(id)) * sprite_height(id));
}
inline uint16_t sprite_packed_size(int id) { return rd16(sprite_entry(id).seg(), sprite_entry(id).at(4).off); }
inline GuestU8 sprite_next_frame(int id) { return GuestU8{sprite_entry(id).at(6)}; }
inline GuestFar sprite_pixels(int id) { return GuestFar{sprite_entry(id).at(7)}; }
inline GuestU8 sprite_wanted_flag(int id) { return GuestU8{sprite_wanted.at(static_cast<uint32_t>(id))}; }

}  // namespace sysv

namespace sysv {

// The game clock: handler runs counted for the delay, for the frame and for
// the hand-over to the previous INT 8 handler.
constexpr GuestU32 tick_count{{kDataSeg, 0x0284}};
constexpr GuestU16 tone_hz{{kDataSeg, 0x0288}};
constexpr GuestS16 frame_tick{{kDataSeg, 0x028A}};
constexpr GuestU16 chain_count{{kDataSeg, 0x028C}};
// 0 = the next frame may start; frame-paced loops set it to 1.
constexpr GuestU8 frame_wait{{kFarSeg, 0x2FBC}};
constexpr GuestFar old_int8{{kFarSeg, 0x450C}};

// The keyboard: the input word, the raw byte last read from port 60h and
// the handler's own state.
constexpr GuestU16 input_bits{{kFarSeg, 0x2DF0}};
constexpr GuestU8 last_scancode{{kFarSeg, 0x2D72}};
constexpr GuestFar old_int9{{kFarSeg, 0x4320}};
constexpr GuestU8 weapon_cycle_tries{{kFarSeg, 0x4570}};
constexpr GuestU8 lpt_pad_enabled{{kDataSeg, 0x0282}};

constexpr uint16_t kInputLeft = 1u << 0, kInputRight = 1u << 1, kInputUp = 1u << 2, kInputDown = 1u << 3;
constexpr uint16_t kInputFire = 1u << 4, kInputSpecial = 1u << 5, kInputPadSelect = 1u << 6;
constexpr uint16_t kInputLeftShift = 1u << 8, kInputRightShift = 1u << 9, kInputCtrl = 1u << 10;
constexpr uint16_t kInputAlt = 1u << 11, kInputKeyDown = 1u << 12;

// The character rows of the scan-code-to-character routine, back to back.
constexpr GuestLoc key_row_top{kDataSeg, 0x024C};     // "qwertyuiop"
constexpr GuestLoc key_row_home{kDataSeg, 0x0256};    // "asdfghjkl"
constexpr GuestLoc key_row_bottom{kDataSeg, 0x0260};  // "zxcvbnm,."
constexpr GuestLoc key_row_digits{kDataSeg, 0x026A};  // "1234567890-="

// The line editor's cursor "*" and eraser " ".
constexpr GuestLoc editor_cursor{kDataSeg, 0x18E0};
constexpr GuestLoc editor_eraser{kDataSeg, 0x18E2};

}  // namespace sysv

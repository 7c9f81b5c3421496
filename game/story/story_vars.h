// Guest data of the story sequences.
#pragma once
#include "game/guest.h"

namespace storyv {

// Far pointers to the opening's 13 texts, in the order they are typed.
constexpr int kIntroTextCount = 13;
constexpr GuestTable intro_texts{{kDataSeg, 0x0B0A}, 4};
inline GuestFar intro_text(int i) { return GuestFar{intro_texts.row(static_cast<uint32_t>(i))}; }

// Far pointers to the ending's four texts.
constexpr int kEndingTextCount = 4;
constexpr GuestTable ending_texts{{kDataSeg, 0x029C}, 4};
inline GuestFar ending_text(int i) { return GuestFar{ending_texts.row(static_cast<uint32_t>(i))}; }

// The staff roll, in display order: a NUL-terminated row of at most 40
// characters and the colour it is drawn in.
constexpr int kRollRows = 51;
constexpr uint16_t kRollTextBytes = 41;
constexpr GuestTable staff_roll{{kDataSeg, 0x02AC}, kRollTextBytes + 1};
inline FarPtr roll_text(int row) { return staff_roll.row(static_cast<uint32_t>(row)).ptr(); }
inline GuestU8 roll_colour(int row) { return GuestU8{staff_roll.row(static_cast<uint32_t>(row)).at(kRollTextBytes)}; }

}  // namespace storyv

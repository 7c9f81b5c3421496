// Guest data of the story sequences.
#pragma once
#include "game/guest.h"

namespace storyv {

// Far pointers to the opening's 13 texts, in the order they are typed.
constexpr int kIntroTextCount = 13;
constexpr GuestTable intro_texts{{kDataSeg, 0x0B0A}, 4};
inline GuestFar intro_text(int i) { return GuestFar{intro_texts.row(static_cast<uint32_t>(i))}; }

}  // namespace storyv

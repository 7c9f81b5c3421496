// Guest variables of the player ship and its weapons.
#pragma once
#include "game/guest.h"

namespace plyv {

// The five special weapons are the item kinds 72h to 76h.
constexpr uint8_t kSpecialFirst = 0x72, kSpecialLast = 0x76;
constexpr int kSpecialCount = kSpecialLast - kSpecialFirst + 1;

// The ship's record, `player`.
constexpr GuestLoc player{kFarSeg, 0x2F74};
constexpr GuestU8 special_selected{{kFarSeg, 0x2F74 + 8}};
// Non-zero flag per special weapon, index kind - 72h.
inline GuestU8 special_owned(int index) { return GuestU8{player.at(12 + static_cast<uint32_t>(index))}; }

// Voice clip of each item kind from 70h; kNoVoice = none.
constexpr uint8_t kItemKindFirst = 0x70;
constexpr GuestLoc item_voice{kDataSeg, 0x0276};
constexpr uint8_t kNoVoice = 18;

}  // namespace plyv

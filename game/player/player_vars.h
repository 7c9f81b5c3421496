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
// 1-9 normal, 1200-1202 falling apart, 1203 destroyed, 0 no life left.
constexpr GuestS16 player_shield{player};
// 100: the ship is drawn white in the next frame.
constexpr GuestU8 player_flash{{kFarSeg, 0x2F74 + 4}};
constexpr int16_t kShieldFull = 9;
constexpr int16_t kShieldDestroyed = 1203;
constexpr uint8_t kFlashWhite = 100;
// Non-zero flag per special weapon, index kind - 72h.
inline GuestU8 special_owned(int index) { return GuestU8{player.at(12 + static_cast<uint32_t>(index))}; }

// Voice clip of each item kind from 70h; kNoVoice = none.
constexpr uint8_t kItemKindFirst = 0x70;
constexpr GuestLoc item_voice{kDataSeg, 0x0276};
constexpr uint8_t kNoVoice = 18;

}  // namespace plyv

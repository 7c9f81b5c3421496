// Guest tables of the stage world.
#pragma once
#include "game/guest.h"

namespace worldv {

constexpr int kEnemyTypeCount = 38;
constexpr GuestTable enemy_types{{kDataSeg, 0x010C}, 6};

inline uint16_t enemy_first_sprite(int type) { return GuestU16{enemy_types.row(type)}.get(); }
inline uint8_t enemy_frame_count(int type) { return GuestU8{enemy_types.row(type).at(5)}.get(); }

}  // namespace worldv

// Guest variables and tables of the stage world: the enemy, boss and effect
// pools (read through the object record's views) and the enemy types.
#pragma once
#include "game/guest.h"
#include "game/player/player_vars.h"

namespace worldv {

// ---- The pools of the stage world.
constexpr int kEnemyCount = 16;
constexpr int kEffectCount = 5;
constexpr GuestArray<plyv::EnemySlot> enemies{{kFarSeg, 0x0240}, plyv::kSlotBytes, kEnemyCount};
constexpr GuestArray<plyv::EffectSlot> effects{{kFarSeg, 0x2D74}, plyv::kSlotBytes, kEffectCount};
constexpr plyv::BossSlot boss = guest_view<plyv::BossSlot>({kFarSeg, 0x2DD0});

// An enemy is live while its life is 1..1199; the turret cannot be killed
// and an enemy in the intangible lane is neither hit nor killed.
constexpr uint8_t kTypeTurret = 0x25;
constexpr uint8_t kLaneIntangible = 0x44;
constexpr uint8_t kTypeMask = 0x7F;
// A spawn cell of this type spawns nothing.
constexpr uint8_t kTypeEmpty = 100;
constexpr uint16_t kMovePatternMask = 0x1F;
constexpr int kMoveDropShift = 5;

// The boss is drawn scaled down by `shrink` from this state on.
constexpr uint8_t kBossStateFar = 4;
// Non-zero while the boss's weak point takes damage.
constexpr GuestU8 boss_vulnerable{{kFarSeg, 0x2FC6}};

// ---- Enemy types: first sprite, hit points, fire pattern, frame count.
constexpr int kEnemyTypeCount = 38;
constexpr GuestTable enemy_types{{kDataSeg, 0x010C}, 6};

inline uint16_t enemy_first_sprite(int type) { return GuestU16{enemy_types.row(type)}.get(); }
inline uint16_t enemy_hit_points(int type) { return GuestU16{enemy_types.row(type).at(2)}.get(); }
inline uint8_t enemy_fire_pattern(int type) { return GuestU8{enemy_types.row(type).at(4)}.get(); }
inline uint8_t enemy_frame_count(int type) { return GuestU8{enemy_types.row(type).at(5)}.get(); }

}  // namespace worldv

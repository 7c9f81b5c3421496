// Guest variables and tables of the stage world: the enemy, boss and effect
// pools (read through the object record's views), the enemy types, the
// scenery records and the background's own tables.
#pragma once
#include "game/guest.h"
#include "game/player/player_vars.h"
#include "game/system/system_vars.h"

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
// The stage-index-2 boss's `shrink` at the far end of its approach.
constexpr uint8_t kBossFarthest = 16;
// Above this the boss is dying: no hit reaches it and it does not ram.
constexpr int16_t kBossLifeFightEnd = 1200;
// Non-zero while the boss's weak point takes damage.
constexpr GuestU8 boss_vulnerable{{kFarSeg, 0x2FC6}};

// ---- Enemy types: first sprite, hit points, fire pattern, frame count.
constexpr int kEnemyTypeCount = 38;
constexpr GuestTable enemy_types{{kDataSeg, 0x010C}, 6};

inline uint16_t enemy_first_sprite(int type) { return GuestU16{enemy_types.row(type)}.get(); }
inline uint16_t enemy_hit_points(int type) { return GuestU16{enemy_types.row(type).at(2)}.get(); }
inline uint8_t enemy_fire_pattern(int type) { return GuestU8{enemy_types.row(type).at(4)}.get(); }
inline uint8_t enemy_frame_count(int type) { return GuestU8{enemy_types.row(type).at(5)}.get(); }

// Types the rules name by number (the stored byte, bit 7 included).
constexpr uint8_t kTypeArmUpper = 0x1B;
// 1Dh-21h end their explosion with the closing explosion.
constexpr uint8_t kTypeHeavyFirst = 0x1D, kTypeHeavyLast = 0x21;
// Fires on a cadence of its own; the types above it never fire while alive.
constexpr uint8_t kTypeCadenceFirer = 0x21;
// Two types show one of three still sprites, drawn at spawn.
constexpr uint8_t kTypeRider = 0x23, kTypeEmerger = 0x24;
constexpr int kStillSpriteChoices = 3;

// Fire patterns: mines run down near the ship instead of firing; above
// kPatternBurstMin the kill fires the pattern as a death burst.
constexpr uint8_t kPatternMineA = 5, kPatternMineB = 6;
constexpr uint8_t kPatternBurstMin = 4;

// Sprites with a fixed role for enemies and effects.
constexpr uint8_t kSpriteExplosion = 0x60, kSpriteHeavyExplosion = 0x63;
constexpr uint8_t kSpriteBarrier = 0x97, kSpritePod = 0x9A;

// Movement numbers, `move` & kMovePatternMask.
enum Movement : uint8_t {
  kMoveStraight = 0,
  kMoveFromBehind = 1,
  kMoveDrift = 2,
  kMoveTriggerFirst = 3,
  kMoveTriggerLast = 5,
  kMoveTimedFirst = 6,
  kMoveTimedLast = 8,
  kMoveHoming = 9,
  kMoveEmerge = 10,
  kMovePathFirst = 11,
  kMovePathLast = 14,
  kMoveNoPath = 15,
  kMoveFall = 16,
  kMoveWithScenery = 17,
  kMoveBossArm = 18,
  kMoveBossTurret = 19,
  kMoveCount = 20,
};
// The turret's whole move word: only it stays when it leaves the playfield.
constexpr uint16_t kMoveTurretPinned = 0x13;

// Movements 3-5: start, then a turn when the trigger holds.
struct TriggerMove : GuestRecord {
  GuestS16 start() const { return s16_at(0); }
  GuestS16 dx0() const { return s16_at(2); }
  GuestS16 dy0() const { return s16_at(4); }
  GuestS16 trigger() const { return s16_at(6); }
  GuestS16 dx1() const { return s16_at(8); }
  GuestS16 dy1() const { return s16_at(10); }
};
constexpr GuestArray<TriggerMove> trigger_move_table{{kDataSeg, 0x01F0}, 12, 3};

// Movements 6-8: start, then two turns by age.
struct TimedMove : GuestRecord {
  GuestS16 start() const { return s16_at(0); }
  GuestS16 dx0() const { return s16_at(2); }
  GuestS16 dy0() const { return s16_at(4); }
  GuestS16 t1() const { return s16_at(6); }
  GuestS16 dx1() const { return s16_at(8); }
  GuestS16 dy1() const { return s16_at(10); }
  GuestS16 t2() const { return s16_at(12); }
  GuestS16 dx2() const { return s16_at(14); }
  GuestS16 dy2() const { return s16_at(16); }
};
constexpr GuestArray<TimedMove> timed_move_table{{kDataSeg, 0x0214}, 18, 3};

// A start of this value enters at the right edge on the lane's row; any
// other enters at the ship's column from the top or the bottom.
constexpr int16_t kStartRightEdge = 222;
// Trigger values that test the ship's position rather than the age.
constexpr int16_t kTriggerPastShipX = 224, kTriggerPastShipY = 225;
// Lanes 0-3 are the upper half of the screen.
constexpr uint8_t kLaneUpperLast = 3;

// The scenery records: band and wave layers, big tiles, stars and streaks.
constexpr int kSceneryCount = 50;
constexpr GuestTable scenery{{kFarSeg, 0x4326}, 9};
constexpr uint8_t kSceneryFree = 0xC8;

inline GuestU8 scenery_kind(int i) { return GuestU8{scenery.row(static_cast<uint32_t>(i))}; }
inline GuestS16 scenery_x(int i) { return GuestS16{scenery.row(static_cast<uint32_t>(i)).at(1)}; }
inline GuestS16 scenery_y(int i) { return GuestS16{scenery.row(static_cast<uint32_t>(i)).at(3)}; }
inline GuestS16 scenery_aux(int i) { return GuestS16{scenery.row(static_cast<uint32_t>(i)).at(5)}; }
inline GuestS16 scenery_dx(int i) { return GuestS16{scenery.row(static_cast<uint32_t>(i)).at(7)}; }

// The off-screen pages that hold each stage's background material.
constexpr uint16_t kPageA800 = 0xA800, kPageAC00 = 0xAC00;

// The background style of each stage index; others have none.
enum Stage : uint8_t { kStageSky = 0, kStageStars = 1, kStageNight = 2, kStageCycle = 3, kStageWave = 4, kStageWater = 5 };

// On the star stage records 0 and 1 are big tiles, sprites 189..195 held in
// 80 x 100 cells of page A800h; the other records are stars.
constexpr int kBigTiles = 2;
constexpr uint8_t kTileSprite = 189;
constexpr int16_t kTileCellWidth = 80, kTileCellHeight = 100;

// A sprite's size as the scenery arithmetic uses it.
inline int16_t sprite_w(int id) { return static_cast<int16_t>(sysv::sprite_width(id)); }
inline int16_t sprite_h(int id) { return static_cast<int16_t>(sysv::sprite_height(id)); }

// Centre and arm colour of a star, by its kind.
constexpr int kStarColourRows = 7;
constexpr GuestTable star_colours{{kDataSeg, 0x028E}, 2};
inline uint8_t star_centre_colour(int kind) { return GuestU8{star_colours.row(static_cast<uint32_t>(kind))}.get(); }
inline uint8_t star_arm_colour(int kind) { return GuestU8{star_colours.row(static_cast<uint32_t>(kind)).at(1)}.get(); }

// Phase 0..39 of the waving middle band; carries over between stages.
constexpr GuestU8 wave_phase{{kDataSeg, 0x010A}};

}  // namespace worldv

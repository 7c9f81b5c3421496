// Guest variables of the player ship and its weapons: the object record
// shared by every pool, the projectile pools, the ship's record and the
// power-up items.
#pragma once
#include "game/guest.h"

namespace plyv {

// ---- The object record, ObjSlot: 18 packed bytes, one layout read
// differently per pool. A `life` of 0 marks a free slot in every pool.
constexpr uint16_t kSlotBytes = 18;

struct ObjSlot : GuestRecord {
  GuestS16 life() const { return s16_at(0); }
};

// Enemy bullets, the player's shots and the special weapons.
struct ProjectileSlot : ObjSlot {
  // Specials: homing target, fuse or launch delay; bullets: 0 at spawn.
  GuestS16 aux() const { return s16_at(0x2); }
  GuestU8 sprite() const { return u8_at(0x4); }
  // Bullets: the shooter's kind; specials: the weapon id 72h-76h.
  GuestU8 kind() const { return u8_at(0x5); }
  GuestS16 x() const { return s16_at(0x6); }
  GuestS16 y() const { return s16_at(0x8); }
  // 1/100 pixel per frame for bullets and specials, whole pixels for shots.
  GuestS16 dx() const { return s16_at(0xA); }
  GuestS16 dy() const { return s16_at(0xC); }
  // 100 × the position, for bullets and specials.
  GuestS16 fx() const { return s16_at(0xE); }
  GuestS16 fy() const { return s16_at(0x10); }
};

// Enemies, in whole pixels.
struct EnemySlot : ObjSlot {
  // Updates since spawn, wrapping; an intangible enemy is drawn at age / 3.
  GuestU8 age() const { return u8_at(0x2); }
  // The spawn type byte, bit 7 kept; type & 7Fh indexes the type table.
  GuestU8 type() const { return u8_at(0x3); }
  GuestU8 sprite() const { return u8_at(0x4); }
  // One-frame hit mark, consumed by the renderer.
  GuestU8 flash() const { return u8_at(0x5); }
  GuestU8 fire_pattern() const { return u8_at(0x6); }
  // Spawn lane 0-7, or kLaneIntangible.
  GuestU8 lane() const { return u8_at(0x7); }
  // Bits 0-4 movement pattern, bits 5-7 item drop class.
  GuestU16 move() const { return u16_at(0x8); }
  GuestS16 x() const { return s16_at(0xA); }
  GuestS16 y() const { return s16_at(0xC); }
  GuestS16 dx() const { return s16_at(0xE); }
  GuestS16 dy() const { return s16_at(0x10); }
};

// The boss: the enemy layout with its own meanings; +8 is not used.
struct BossSlot : ObjSlot {
  // Frames in the current behaviour state.
  GuestU8 counter() const { return u8_at(0x2); }
  // Behaviour state; from kBossStateFar on drawn scaled down by `shrink`.
  GuestU8 state() const { return u8_at(0x3); }
  GuestU8 sprite() const { return u8_at(0x4); }
  GuestU8 flash() const { return u8_at(0x5); }
  // Nothing writes it: reads 0.
  GuestU8 bullet_kind() const { return u8_at(0x6); }
  GuestU8 shrink() const { return u8_at(0x7); }
  GuestS16 x() const { return s16_at(0xA); }
  GuestS16 y() const { return s16_at(0xC); }
  GuestS16 dx() const { return s16_at(0xE); }
  GuestS16 dy() const { return s16_at(0x10); }
};

// Explosions and debris, in whole pixels; +2, +3 and +0Eh-11h are not used.
struct EffectSlot : ObjSlot {
  GuestU8 sprite() const { return u8_at(0x4); }
  // Updates left; the slot is freed by the update that finds it 0.
  GuestU8 effect_lifetime() const { return u8_at(0x5); }
  GuestS16 x() const { return s16_at(0x6); }
  GuestS16 y() const { return s16_at(0x8); }
  GuestS16 dx() const { return s16_at(0xA); }
  GuestS16 dy() const { return s16_at(0xC); }
};

// `life` values shared by the pools.
constexpr int16_t kLifeFree = 0;
constexpr int16_t kLifeLiveMax = 1199;
// Shots and specials: exploding, drawn once more; enemies: explosion over.
constexpr int16_t kLifeExploding = 1200;
// A killed enemy counts down from here to kLifeExploding.
constexpr int16_t kLifeKilled = 1203;
constexpr int16_t kLifeBossDying = 1210;
// The heavy closing explosion of the large enemy types.
constexpr int16_t kLifeHeavyExplosion = 1220;
// Sprite a player projectile takes when it explodes.
constexpr uint8_t kSpriteProjectileBlast = 0x64;

// Every finder's answer when its pool is full; no pool has a slot 200. The
// counting finders answer free count × 256 + highest free index.
constexpr uint16_t kNoFreeSlot = 200;

// ---- The projectile pools.
constexpr int kBulletCount = 32;
constexpr int kSpecialSlotCount = 5;
constexpr int kShotCount = 21;
constexpr GuestArray<ProjectileSlot> bullets{{kFarSeg, 0x0000}, kSlotBytes, kBulletCount};
constexpr GuestArray<ProjectileSlot> specials{{kFarSeg, 0x0360}, kSlotBytes, kSpecialSlotCount};
constexpr GuestArray<ProjectileSlot> shots{{kFarSeg, 0x2DF6}, kSlotBytes, kShotCount};
// Shots 0-14 are main shots, 15-18 side-pod shots (15 and 17 upper, 16 and
// 18 lower), 19-20 bombs.
constexpr int kMainShotCount = 15;
constexpr int kFirstPodShot = 15, kFirstBomb = 19;
// A removed bullet is parked beyond the right edge of the playfield.
constexpr int16_t kBulletParkedX = 500;

// ---- The ship's record, PlayerState: 23 packed bytes at FD:2F74.
constexpr uint16_t kPlayerStateBytes = 23;
constexpr GuestLoc player{kFarSeg, 0x2F74};
// 1-9 flying, from kShieldFalling on falling apart (kShieldDestroyed when
// destroyed), 0 no life left.
constexpr GuestS16 player_shield{player};
constexpr GuestU8 player_lives{player.at(2)};
constexpr GuestU8 player_sprite{player.at(3)};
// kFlashWhite: the ship is drawn in one colour in the next frame.
constexpr GuestU8 player_flash{player.at(4)};
// 1, 3 or 5.
constexpr GuestU8 weapon_level{player.at(5)};
// kWeaponStraight or kWeaponSpread.
constexpr GuestU8 weapon_type{player.at(6)};
constexpr GuestU8 shots_in_flight{player.at(7)};
constexpr GuestU8 special_selected{player.at(8)};
constexpr GuestU8 pods_on{player.at(10)};
// Bits 0-6 charges left, bit 7 hit this frame.
constexpr GuestU8 barrier{player.at(11)};
constexpr uint8_t kBarrierHit = 0x80, kBarrierCharges = 0x7F;
// Non-zero flag per special weapon, index kind - 72h.
inline GuestU8 special_owned(int index) { return GuestU8{player.at(12 + static_cast<uint32_t>(index))}; }
constexpr GuestU8 player_frame_count{player.at(17)};
// Fly-in count; the ship cannot be hit below kEntryDone.
constexpr GuestU8 player_entry_timer{player.at(18)};
constexpr GuestS16 player_x{player.at(19)};
constexpr GuestS16 player_y{player.at(21)};

constexpr int16_t kShieldFull = 9;
constexpr int16_t kShieldFalling = 1200;
constexpr int16_t kShieldDestroyed = 1203;
constexpr uint8_t kFlashWhite = 100;
constexpr uint8_t kEntryDone = 30;
constexpr uint8_t kShipLevel = 0x7E, kShipClimbing = 0x99, kShipDiving = 0x96;
constexpr uint8_t kWeaponStraight = 0x70, kWeaponSpread = 0x71;

// The five special weapons are the item kinds 72h to 76h.
constexpr uint8_t kSpecialFirst = 0x72, kSpecialLast = 0x76;
constexpr int kSpecialCount = kSpecialLast - kSpecialFirst + 1;

// ---- Power-up items, ItemSlot: 5 packed bytes.
struct ItemSlot : GuestRecord {
  // kItemFree, or the item kind 70h-7Bh, which is also its sprite id.
  GuestU8 type() const { return u8_at(0); }
  GuestS16 x() const { return s16_at(1); }
  GuestS16 y() const { return s16_at(3); }
};
constexpr int kItemCount = 6;
constexpr uint16_t kItemBytes = 5;
constexpr GuestArray<ItemSlot> items{{kFarSeg, 0x2F9E}, kItemBytes, kItemCount};
constexpr uint8_t kItemFree = 0xC8;

// Voice clip of each item kind from 70h; kNoVoice = none.
constexpr uint8_t kItemKindFirst = 0x70, kItemKindLast = 0x7B;
constexpr GuestLoc item_voice{kDataSeg, 0x0276};
constexpr uint8_t kNoVoice = 18;
inline GuestU8 item_voice_of(int kind) { return GuestU8{item_voice.at(static_cast<uint32_t>(kind - kItemKindFirst))}; }

}  // namespace plyv

// Power-up items: dropped by dying enemies by the drop class in their move
// word, drifting left, collected by touching the ship for their effect,
// score, pick-up sound and call-out.
#include "game/crt_calls.h"
#include "game/flow/flow_vars.h"
#include "game/player/player.h"
#include "game/player/player_vars.h"
#include "game/player/weapons.h"
#include "game/sound/sound.h"
#include "game/system/system_vars.h"
#include "game/world/world.h"
#include "game/world/world_vars.h"

namespace {

using namespace plyv;
using weapons::half_size;
using weapons::HalfSize;

constexpr uint16_t kSeg = 0x0D24;

constexpr int16_t kDriftX = 3;
constexpr uint32_t kPickupScore = 93;
constexpr uint8_t kFullLevel = 5, kBarrierFull = 10;
constexpr uint8_t kLivesMax = 0xFF;

constexpr uint8_t kItemStraight = 0x70, kItemSpread = 0x71, kItemSmartBomb = 0x77, kItemPods = 0x78;
constexpr uint8_t kItemShield = 0x79, kItemLife = 0x7A, kItemBarrier = 0x7B;

// A move word below this drops nothing; above it bits 5-7 are the class.
constexpr int16_t kMoveDropsFrom = 16;
constexpr int kClassRandom = 5;
constexpr int kRandomKinds = 8;
// Drop class 1-4 to item kind.
constexpr uint8_t kClassItem[] = {0, kItemLife, kItemShield, kItemPods, kItemBarrier};

// The enemy the enemies' update moved last and its rule against dropping.
constexpr uint16_t kBlockingMove = 13;
constexpr uint8_t kBlockingLaneAbove = 1;


int ret(CpuState *c) {
  return guest_retf(c);
}

// The slot the enemies' update left in DI is another enemy; it may forbid
// the drop. The index is not bounded: past the 16 enemies it reads the
// pools that follow, guest memory all the same.
bool drop_blocked(CpuState *c) {
  EnemySlot last = worldv::enemies[c->di];
  return last.move().get() == kBlockingMove && last.lane().get() > kBlockingLaneAbove;
}

// Wholly outside the playfield, edges touching still count as inside.
bool gone(int16_t x, int16_t y, HalfSize h) {
  return s16(x + h.w) < sysv::clip_x_min.get() || s16(x - h.w) > sysv::clip_x_max.get() ||
         s16(y + h.h) < sysv::clip_y_min.get() || s16(y - h.h) > sysv::clip_y_max.get();
}

// Boxes that only touch count as overlapping.
bool reaches_ship(int16_t x, int16_t y, HalfSize h, HalfSize ship) {
  int16_t px = player_x.get(), py = player_y.get();
  return s16(px + ship.w) >= s16(x - h.w) && s16(px - ship.w) <= s16(x + h.w) && s16(py + ship.h) >= s16(y - h.h) &&
         s16(py - ship.h) <= s16(y + h.h);
}

// Kills through the enemies' own kill routine, which spares what it spares.
void smart_bomb(CpuState *c) {
  for (int e = 0; e < worldv::kEnemyCount; ++e) {
    if (worldv::enemies[e].life().get() != kLifeFree) game_call(c, f_0A90_1CD6, 0x0A90, 0x1CD6, {static_cast<uint16_t>(e)});
    rt_poll_tick(c, image_addr(kSeg, 0x0218));
  }
}

void take_effect(CpuState *c, uint8_t kind) {
  switch (kind) {
    case kItemStraight:
    case kItemSpread:
      weapon_type.set(kind);
      weapon_level.set(kFullLevel);
      break;
    case kItemSmartBomb: smart_bomb(c); break;
    case kItemPods: pods_on.set(1); break;
    case kItemShield: player_shield.set(flowv::option_shield.get()); break;
    // Counting on past 255 would take every life away.
    case kItemLife:
      if (player_lives.get() != kLivesMax) player_lives.set(static_cast<uint8_t>(player_lives.get() + 1));
      break;
    case kItemBarrier: barrier.set(kBarrierFull); break;
    default:
      if (kind >= kSpecialFirst && kind <= kSpecialLast) {
        special_selected.set(kind);
        special_owned(kind - kSpecialFirst).set(1);
      }
      break;
  }
}

// A ship flying in, falling apart or gone collects all the same.
void collect(CpuState *c, ItemSlot item) {
  uint8_t kind = item.type().get();
  flowv::sfx_pickup_flag.set(1);
  flowv::score.set(flowv::score.get() + kPickupScore);
  take_effect(c, kind);
  uint8_t clip = item_voice_of(kind).get();
  if (clip != kNoVoice) game_call(c, f_113E_007B, 0x113E, 0x007B, {clip});
  item.type().set(kItemFree);
}

void update_item(CpuState *c, ItemSlot item, HalfSize ship) {
  if (item.type().get() == kItemFree) return;
  item.x().set(s16(item.x().get() - kDriftX));
  HalfSize h = half_size(item.type().get());
  int16_t x = item.x().get(), y = item.y().get();
  if (gone(x, y, h))
    item.type().set(kItemFree);
  else if (reaches_ship(x, y, h, ship))
    collect(c, item);
}

}  // namespace

int f_0D24_0006(CpuState *c) {
  for (int i = 0; i < kItemCount; ++i) {
    items[i].type().set(kItemFree);
    rt_poll_tick(c, image_addr(kSeg, 0x0006));
  }
  return ret(c);
}

// Reads the enemy the enemies' update left in DI besides the dying one.
int f_0D24_0037(CpuState *c) {
  EnemySlot e = worldv::enemies[static_cast<int16_t>(farg16(c, 0))];
  int16_t move = s16(e.move().get());
  if (move < kMoveDropsFrom || drop_blocked(c)) return ret(c);
  game_call(c, f_0D24_01D2, kSeg, 0x01D2);
  if (c->ax == kNoFreeSlot) return ret(c);
  ItemSlot item = items[c->ax];
  item.x().set(e.x().get());
  item.y().set(e.y().get());
  int drop_class = move >> worldv::kMoveDropShift;
  if (drop_class == kClassRandom)
    item.type().set(static_cast<uint8_t>(kItemStraight + crt_rand(c) % kRandomKinds));
  else if (drop_class >= 1 && drop_class < kClassRandom)
    item.type().set(kClassItem[drop_class]);
  return ret(c);
}

int f_0D24_01D2(CpuState *c) {
  c->ax = kNoFreeSlot;
  for (int i = 0; i < kItemCount; ++i) {
    if (items[i].type().get() == kItemFree) {
      c->ax = static_cast<uint16_t>(i);
      break;
    }
    rt_poll_tick(c, image_addr(kSeg, 0x01D2));
  }
  return ret(c);
}

int f_0D24_0218(CpuState *c) {
  HalfSize ship = half_size(player_sprite.get());
  for (int i = 0; i < kItemCount; ++i) {
    update_item(c, items[i], ship);
    rt_poll_tick(c, image_addr(kSeg, 0x0218));
  }
  return ret(c);
}

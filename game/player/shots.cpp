// The fighter's ordinary fire: side-pod shots, bombs and volleys of three
// main shots, and the per-frame update of all the player's projectiles.
#include "game/player/player.h"
#include "game/player/player_vars.h"
#include "game/player/weapons.h"
#include "game/system/system_vars.h"
#include "game/world/world_vars.h"

namespace {

using plyv::ProjectileSlot;
using weapons::kSeg;

constexpr uint8_t kStraightSprite = 0x7F, kSpreadSprite = 0x82;
constexpr uint8_t kBombSprite = 0x93;
// The bomb's speed is this sprite's width at every level.
constexpr uint8_t kBombSpeedSprite = 0x8C;
constexpr int16_t kPodPower = 1, kBombPower = 4;
constexpr int16_t kPodOffsetY = 20, kBombOffsetY = 10;
constexpr int kVolleyShots = 3;
// A bomb slows down to this forward speed while it falls ever faster.
constexpr int16_t kBombCruiseDx = 2;

void place_shot(ProjectileSlot s, int16_t life, uint8_t sprite, int16_t x, int16_t y, int16_t dx, int16_t dy) {
  s.life().set(life);
  s.sprite().set(sprite);
  s.x().set(x);
  s.y().set(y);
  s.dx().set(dx);
  s.dy().set(dy);
}

uint8_t level_step() { return static_cast<uint8_t>(plyv::weapon_level.get() >> 1); }

// Pods always fire the straight sprite of the level, at the speed of the
// first one.
void place_pod_shot(int slot, int16_t offset_y) {
  place_shot(plyv::shots[slot], kPodPower, static_cast<uint8_t>(level_step() + kStraightSprite),
             plyv::player_x.get(), s16_sum(plyv::player_y.get(), offset_y),
             static_cast<int16_t>(2 * sysv::sprite_width(kStraightSprite)), 0);
}

// At most one upper and one lower pod shot, each in the first free slot of
// its side.
void launch_pod_shots(CpuState *c) {
  if (plyv::pods_on.get() == 0) return;
  bool upper = false, lower = false;
  for (int i = plyv::kFirstPodShot; i < plyv::kFirstBomb; ++i) {
    if (plyv::shots[i].life().get() == plyv::kLifeFree) {
      bool upper_slot = (i - plyv::kFirstPodShot) % 2 == 0;
      if (upper_slot && !upper) {
        place_pod_shot(i, -kPodOffsetY);
        upper = true;
      } else if (!upper_slot && !lower) {
        place_pod_shot(i, kPodOffsetY);
        lower = true;
      }
    }
    rt_poll_tick(c, image_addr(kSeg, 0x0080));
  }
}

void launch_bomb(CpuState *c) {
  for (int i = plyv::kFirstBomb; i < plyv::kShotCount; ++i) {
    if (plyv::shots[i].life().get() == plyv::kLifeFree) {
      place_shot(plyv::shots[i], kBombPower, kBombSprite, plyv::player_x.get(),
                 s16_sum(plyv::player_y.get(), kBombOffsetY), static_cast<int16_t>(sysv::sprite_width(kBombSpeedSprite)),
                 1);
      return;
    }
    rt_poll_tick(c, image_addr(kSeg, 0x0080));
  }
}

uint16_t free_main_shot(CpuState *c) {
  game_call(c, f_078E_0B73, kSeg, 0x0B73);
  return c->ax;
}

// Shot j of a volley: straight ones fly parallel at one and a half sprite
// widths per frame, spread ones fan out from one point by a third of the
// sprite's height per frame.
void place_main_shot(int slot, int j) {
  int16_t power = static_cast<int16_t>(level_step() + 3);
  int16_t x = plyv::player_x.get(), y = plyv::player_y.get();
  if (plyv::weapon_type.get() == plyv::kWeaponStraight) {
    uint8_t sprite = static_cast<uint8_t>(level_step() + kStraightSprite);
    uint16_t dx = static_cast<uint16_t>(static_cast<uint16_t>(3 * sysv::sprite_width(sprite)) >> 1);
    place_shot(plyv::shots[slot], power, sprite, x, s16_sum(y, -3 + 4 * j), static_cast<int16_t>(dx), 0);
  } else {
    uint8_t sprite = static_cast<uint8_t>(level_step() + kSpreadSprite);
    uint16_t h = sysv::sprite_height(sprite);
    int16_t dy = static_cast<int16_t>(static_cast<int16_t>((j - 1) * h) / 3);
    place_shot(plyv::shots[slot], power, sprite, x, s16_sum(y, 2), static_cast<int16_t>(h), dy);
  }
}

// A volley needs three free main-shot slots and room under the cap; it
// fills the three highest free slots, j = 0 the highest.
void launch_volley(CpuState *c) {
  int cap = (plyv::weapon_level.get() & 1) * 6 + 9;
  if (plyv::shots_in_flight.get() >= cap) return;
  if (static_cast<int16_t>(free_main_shot(c)) >> 8 < kVolleyShots) return;
  plyv::shots_in_flight.set(static_cast<uint8_t>(plyv::shots_in_flight.get() + kVolleyShots));
  for (int j = 0; j < kVolleyShots; ++j) {
    place_main_shot(free_main_shot(c) & 0xFF, j);
    rt_poll_tick(c, image_addr(kSeg, 0x0080));
  }
}

// ---- The shot loop.

void free_shot(int i) {
  plyv::shots[i].life().set(plyv::kLifeFree);
  if (i < plyv::kMainShotCount) plyv::shots_in_flight.set(static_cast<uint8_t>(plyv::shots_in_flight.get() - 1));
}

// A shot's power is also what it can spend: it kills what it outweighs and
// flies on with the rest.
void shot_meets_enemy(CpuState *c, ProjectileSlot s, int e) {
  plyv::EnemySlot enemy = worldv::enemies[e];
  if (enemy.lane().get() == worldv::kLaneIntangible) return;
  if (enemy.type().get() == worldv::kTypeTurret) {
    weapons::explode(s);
    return;
  }
  int16_t power = s.life().get(), hp = enemy.life().get();
  if (power >= hp) {
    s.life().set(s16_sum(power, -hp));
    weapons::kill_enemy(c, e);
    if (s.life().get() == plyv::kLifeFree) weapons::explode(s);
    return;
  }
  enemy.life().set(s16_sum(hp, -power));
  enemy.flash().set(1);
  weapons::explode(s);
}

void update_shot(CpuState *c, int i) {
  ProjectileSlot s = plyv::shots[i];
  if (s.life().get() == plyv::kLifeExploding) free_shot(i);
  if (s.life().get() == plyv::kLifeFree) return;
  if (i >= plyv::kFirstBomb && s.dx().get() > kBombCruiseDx) {
    s.dx().set(s16_sum(s.dx().get(), -1));
    s.dy().set(s16_sum(s.dy().get(), 1));
  }
  weapons::HalfSize half = weapons::half_size(s.sprite().get());
  s.x().set(s16_sum(s.x().get(), s.dx().get()));
  s.y().set(s16_sum(s.y().get(), s.dy().get()));
  weapons::meet_enemies(c, s, shot_meets_enemy);
  weapons::hit_boss(c, s, half, s.life().get());
  if (weapons::off_playfield(s, half)) free_shot(i);
}

}  // namespace

int f_078E_0080(CpuState *c) {
  launch_pod_shots(c);
  launch_bomb(c);
  launch_volley(c);
  return guest_retf(c);
}

int f_078E_0E6F(CpuState *c) {
  for (int i = 0; i < plyv::kShotCount; ++i) {
    update_shot(c, i);
    rt_poll_tick(c, image_addr(kSeg, 0x0E6F));
  }
  weapons::fly_specials(c);
  return guest_retf(c);
}

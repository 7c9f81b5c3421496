// Hits of the player's projectiles on enemies and on the boss, shared by
// the shots and the special weapons.
#include "game/player/weapons.h"

#include "game/flow/flow.h"
#include "game/flow/flow_vars.h"
#include "game/system/system_vars.h"
#include "game/world/world.h"
#include "game/world/world_vars.h"

namespace weapons {

namespace {

// The weak point: a strip from 4 px left of the boss's left edge to 12 px
// inside it, 4 px either side of its centre line, all bounds exclusive.
constexpr int kWeakLeft = 4, kWeakRight = 12, kWeakHalfHeight = 4;

bool on_weak_point(plyv::ProjectileSlot p, HalfSize half) {
  const plyv::BossSlot boss = worldv::boss;
  int16_t left = s16_sum(boss.x().get(), -sysv::sprite_half_width(boss.sprite().get()));
  int16_t x = p.x().get(), y = p.y().get(), by = boss.y().get();
  // Unsigned on x: a box reaching left of column 0 reads as far right and
  // misses; such shots only lose hits.
  bool across = static_cast<uint16_t>(left + kWeakRight) > static_cast<uint16_t>(x - half.w) &&
                static_cast<uint16_t>(left - kWeakLeft) < static_cast<uint16_t>(x + half.w);
  bool along = s16_sum(by, kWeakHalfHeight) > s16_sum(y, -half.h) && s16_sum(by, -kWeakHalfHeight) < s16_sum(y, half.h);
  return across && along && boss.life().get() < plyv::kLifeExploding;
}

}  // namespace

HalfSize half_size(uint8_t sprite) {
  return HalfSize{w16(sysv::sprite_half_width(sprite)), w16(sysv::sprite_half_height(sprite))};
}

bool touches(CpuState *c, uint8_t a, uint8_t b, int16_t xa, int16_t ya, int16_t xb, int16_t yb, uint16_t exact) {
  game_call(c, f_0000_2BB0, 0x0000, 0x2BB0,
            {a, b, static_cast<uint16_t>(xa), static_cast<uint16_t>(ya), static_cast<uint16_t>(xb),
             static_cast<uint16_t>(yb), exact});
  return c->ax != 0;
}

void meet_enemies(CpuState *c, plyv::ProjectileSlot p, void (*meet)(CpuState *, plyv::ProjectileSlot, int)) {
  for (int e = 0; e < worldv::kEnemyCount; ++e) {
    plyv::EnemySlot enemy = worldv::enemies[e];
    if (armed(p.life().get()) && enemy_in_reach(enemy.life().get()) &&
        touches(c, p.sprite().get(), enemy.sprite().get(), p.x().get(), p.y().get(), enemy.x().get(), enemy.y().get(),
                1))
      meet(c, p, e);
    rt_poll_tick(c, image_addr(kSeg, 0x0E6F));
  }
}

void explode(plyv::ProjectileSlot p) {
  p.life().set(plyv::kLifeExploding);
  p.sprite().set(plyv::kSpriteProjectileBlast);
}

void kill_enemy(CpuState *c, int e) { game_call(c, f_0A90_1CD6, 0x0A90, 0x1CD6, {static_cast<uint16_t>(e)}); }

void hit_boss(CpuState *c, plyv::ProjectileSlot p, HalfSize half, int16_t damage) {
  if (flowv::game_phase.get() != flowv::kPhaseBoss || !armed(p.life().get())) return;
  const plyv::BossSlot boss = worldv::boss;
  if (!touches(c, p.sprite().get(), boss.sprite().get(), p.x().get(), p.y().get(), boss.x().get(), boss.y().get(), 1))
    return;
  if (worldv::boss_vulnerable.get() != 0 && on_weak_point(p, half)) {
    flowv::sfx_hit_flag.set(1);
    boss.life().set(s16_sum(boss.life().get(), -damage));
    game_call(c, f_05FC_156C, 0x05FC, 0x156C);
  }
  // Far away and scaled down, the boss lets projectiles through; they may
  // meet the weak point again next frame.
  if (boss.state().get() < worldv::kBossStateFar || boss.shrink().get() == 1) explode(p);
}

bool off_playfield(plyv::ProjectileSlot p, HalfSize half) {
  int16_t x = p.x().get(), y = p.y().get();
  return s16_sum(x, half.w) < sysv::clip_x_min.get() || s16_sum(x, -half.w) > sysv::clip_x_max.get() ||
         s16_sum(y, half.h) < sysv::clip_y_min.get() || s16_sum(y, -half.h) > sysv::clip_y_max.get();
}

}  // namespace weapons

// The special weapons in flight: the homing missile's turns, the fire
// ball's fuse, the arrow's release and acceleration, and their hits on
// enemies, bullets and the boss.
#include "game/player/player.h"
#include "game/player/player_vars.h"
#include "game/player/weapons.h"
#include "game/world/world_vars.h"

namespace {

using plyv::ProjectileSlot;
using namespace weapons;

// The missile's eight heading sprites from 85h, facing down first.
constexpr uint8_t kHeadingSprites = 0x85;
constexpr int kMissileSpeedFactor = 5;
// A fire ball bursts once its fuse passes this count.
constexpr int16_t kFuseBurst = 9;

// Flight values of the searching missile and the sweeper after release.
constexpr int16_t kFlightCount = 1000, kAccelerateAbove = 100;
constexpr int16_t kSearchStep = 300, kSearchTopDx = 3300;
constexpr int16_t kSweepStep = 140, kSweepTopDx = 1540;
constexpr int kSweepTurnDivisor = 6;

constexpr int16_t kEnemyDamage = 20, kBossDamage = 5;

void steer_missile(CpuState *c, int i) {
  ProjectileSlot s = plyv::specials[i];
  int16_t target = s.aux().get();
  if (target == kNoTarget) return;
  game_call(c, f_078E_2DE9, kSeg, 0x2DE9,
            {static_cast<uint16_t>(s.dx().get() / kFixedPoint), static_cast<uint16_t>(s.dy().get() / kFixedPoint)});
  int16_t heading = static_cast<int16_t>(c->ax);
  // The target slot is followed whatever it holds now.
  plyv::EnemySlot enemy = worldv::enemies[target];
  game_call(c, f_078E_2DE9, kSeg, 0x2DE9,
            {static_cast<uint16_t>(enemy.x().get() - s.x().get()), static_cast<uint16_t>(enemy.y().get() - s.y().get())});
  int16_t toward = static_cast<int16_t>(c->ax);
  // One step by number, never the short way across 15 and 0.
  if (heading > toward)
    --heading;
  else if (heading < toward)
    ++heading;
  int base = heading % 4 == 0 ? kHeadingSprites : kHeadingSprites + 1;
  s.sprite().set(static_cast<uint8_t>(base + 2 * (heading / 4)));
  GuestLoc dx = s.dx().loc, dy = s.dy().loc;
  game_call(c, f_078E_2C6C, kSeg, 0x2C6C,
            {static_cast<uint16_t>(heading), dx.off, dx.seg(), dy.off, dy.seg()});
  s.dx().set(static_cast<int16_t>(kMissileSpeedFactor * s.dx().get()));
  s.dy().set(static_cast<int16_t>(kMissileSpeedFactor * s.dy().get()));
}

void run_fuse(CpuState *c, int i) {
  ProjectileSlot s = plyv::specials[i];
  if (s.aux().get() == 0) return;
  s.aux().set(s16_sum(s.aux().get(), 1));
  if (s.aux().get() > kFuseBurst) game_call(c, f_078E_0C81, kSeg, 0x0C81, {static_cast<uint16_t>(i)});
}

// Released when the delay runs out, then accelerated to full speed.
void release_arrow(ProjectileSlot s, bool sweeper) {
  if (s.aux().get() == 0) {
    if (sweeper) {
      s.dx().set(kSweepStep);
      s.dy().set(static_cast<int16_t>(-s.dy().get() / kSweepTurnDivisor));
    } else {
      s.dx().set(kSearchStep);
      s.dy().set(0);
    }
    s.aux().set(kFlightCount);
  } else {
    s.aux().set(s16_sum(s.aux().get(), -1));
  }
  if (s.aux().get() <= kAccelerateAbove) return;
  int16_t step = sweeper ? kSweepStep : kSearchStep;
  int16_t top = sweeper ? kSweepTopDx : kSearchTopDx;
  if (s.dx().get() < top) s.dx().set(s16_sum(s.dx().get(), step));
}

void apply_weapon_rule(CpuState *c, int i) {
  switch (plyv::specials[i].kind().get()) {
    case kShadowMissile:
      steer_missile(c, i);
      break;
    case kFireBall:
      run_fuse(c, i);
      break;
    case kSearchingMissile:
    case kSweeper:
      release_arrow(plyv::specials[i], plyv::specials[i].kind().get() == kSweeper);
      break;
    default:
      break;
  }
}

// A fire ball destroys whatever it touches; the others pierce what their
// power outweighs (20 points at most) and wound the rest.
void special_meets_enemy(CpuState *c, ProjectileSlot s, int e) {
  plyv::EnemySlot enemy = worldv::enemies[e];
  if (enemy.lane().get() == worldv::kLaneIntangible) return;
  if (enemy.type().get() == worldv::kTypeTurret) {
    explode(s);
    return;
  }
  if (s.kind().get() == kFireBall) {
    explode(s);
    kill_enemy(c, e);
    return;
  }
  int16_t hp = enemy.life().get();
  if (hp <= kEnemyDamage) {
    s.life().set(s16_sum(s.life().get(), -hp));
    if (s.life().get() <= plyv::kLifeFree) explode(s);
    kill_enemy(c, e);
    return;
  }
  enemy.life().set(s16_sum(hp, -kEnemyDamage));
  enemy.flash().set(1);
  explode(s);
}

// Only the cobra's frames burn through bullets, one point of power per
// bullet point; a cobra that runs dry keeps its sprite for its last frame.
bool cancels_bullets(ProjectileSlot s) {
  uint8_t sprite = s.sprite().get();
  return sprite >= kCobraSprite && sprite <= kCobraLastSprite && armed(s.life().get());
}

void test_bullets(CpuState *c, ProjectileSlot s) {
  for (int j = 0; j < plyv::kBulletCount; ++j) {
    ProjectileSlot b = plyv::bullets[j];
    if (cancels_bullets(s) && b.life().get() != plyv::kLifeFree &&
        touches(c, s.sprite().get(), b.sprite().get(), s.x().get(), s.y().get(), b.x().get(), b.y().get(), 0)) {
      s.life().set(s16_sum(s.life().get(), -1));
      if (s.life().get() <= plyv::kLifeFree) s.life().set(plyv::kLifeExploding);
      b.life().set(s16_sum(b.life().get(), -1));
      if (b.life().get() <= plyv::kLifeFree) game_call(c, f_078E_2AE4, kSeg, 0x2AE4, {static_cast<uint16_t>(j)});
    }
    rt_poll_tick(c, image_addr(kSeg, 0x0E6F));
  }
}

void update_special(CpuState *c, int i) {
  ProjectileSlot s = plyv::specials[i];
  // Exploded last frame: no burst, even for a fire ball.
  if (s.life().get() == plyv::kLifeExploding) s.life().set(plyv::kLifeFree);
  if (s.life().get() == plyv::kLifeFree) return;
  HalfSize half = half_size(s.sprite().get());
  fixed_move(s);
  // A fire ball that bursts here leaves a fragment in this slot, which the
  // rest of the update takes as it is.
  apply_weapon_rule(c, i);
  meet_enemies(c, s, special_meets_enemy);
  test_bullets(c, s);
  hit_boss(c, s, half, kBossDamage);
  if (off_playfield(s, half)) game_call(c, f_078E_0C81, kSeg, 0x0C81, {static_cast<uint16_t>(i)});
}

}  // namespace

namespace weapons {

void fly_specials(CpuState *c) {
  for (int i = 0; i < plyv::kSpecialSlotCount; ++i) {
    update_special(c, i);
    rt_poll_tick(c, image_addr(kSeg, 0x0E6F));
  }
}

}  // namespace weapons


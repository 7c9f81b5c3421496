// The enemies' and the boss's bullets: the spawn into the highest free slot
// and the per-frame update, which removes, accelerates and moves them and
// settles their contact with the barrier, the ship and the side pods. A
// bullet's life is its power: the barrier and pods wear it down, the ship's
// shield is weighed against it.
#include "game/crt_calls.h"
#include "game/flow/flow.h"
#include "game/player/player.h"
#include "game/player/player_vars.h"
#include "game/player/weapons.h"
#include "game/system/system_vars.h"

namespace {

using namespace plyv;

constexpr uint16_t kSeg = 0x078E;

// The compass answers only directions -1..16.
constexpr int16_t kDirFirst = -1, kDirLast = 16;

constexpr uint8_t kKindAccelerating = 1;
constexpr int16_t kAccelStep = 60, kAccelUntil = 800;

constexpr uint8_t kSpriteBarrier = 0x97, kSpritePod = 0x9A;
constexpr int16_t kPartsBehind = 10, kPodOffsetY = 20;
constexpr int16_t kBarrierAbsorbs = 10, kPodAbsorbs = 5;


void remove_bullet(CpuState *c, int i) { game_call(c, f_078E_2AE4, kSeg, 0x2AE4, {w16(i)}); }

// Box test of a part of the player (A) against bullet i (B), pixels not looked at.
bool touches(CpuState *c, uint8_t part_sprite, int16_t px, int16_t py, int i) {
  ProjectileSlot b = bullets[i];
  game_call(c, f_0000_2BB0, 0x0000, 0x2BB0,
            {part_sprite, b.sprite().get(), w16(px), w16(py), w16(b.x().get()), w16(b.y().get()), 0});
  return c->ax != 0;
}

// Power above the absorbed amount flies on; what is absorbed entirely goes.
void absorb(CpuState *c, int i, int16_t amount) {
  GuestS16 life = bullets[i].life();
  if (life.get() < amount)
    remove_bullet(c, i);
  else
    life.set(s16(life.get() - amount));
}

// True when the bullet has left the playfield; a bullet on a bound stays.
bool outside(ProjectileSlot b) {
  int16_t x = b.x().get(), y = b.y().get();
  return x > sysv::clip_x_max.get() || x < sysv::clip_x_min.get() || y > sysv::clip_y_max.get() ||
         y < sysv::clip_y_min.get();
}

// Gains 60 away from zero per frame until it is 800 or more across.
void accelerate(CpuState *c, ProjectileSlot b) {
  int16_t dx = b.dx().get();
  if (crt_abs(c, dx) < kAccelUntil) b.dx().set(s16(dx < 0 ? dx - kAccelStep : dx + kAccelStep));
}

// While the barrier has a charge the ship itself is never tested.
void meet_barrier(CpuState *c, int i) {
  if (!touches(c, kSpriteBarrier, s16(player_x.get() - kPartsBehind), player_y.get(), i)) return;
  absorb(c, i, kBarrierAbsorbs);
  barrier.set(static_cast<uint8_t>(barrier.get() - 1));
  barrier.set(static_cast<uint8_t>(barrier.get() | kBarrierHit));
}

// A bullet at least as strong as the shield destroys the ship and flies on
// with what is left; a weaker one costs one shield point and is used up. A
// ship flying in still uses bullets up though it takes no harm.
void meet_ship(CpuState *c, int i) {
  if (!touches(c, player_sprite.get(), player_x.get(), player_y.get(), i)) return;
  int16_t shield = player_shield.get();
  if (shield <= 0 || shield >= kShieldFalling) return;
  GuestS16 life = bullets[i].life();
  if (life.get() >= shield) {
    life.set(s16(life.get() - shield));
    game_call(c, f_0D81_0514, 0x0D81, 0x0514);
  } else {
    game_call(c, f_0D81_0562, 0x0D81, 0x0562);
    remove_bullet(c, i);
  }
}

// The upper pod first; a bullet over both counts once.
void meet_pods(CpuState *c, int i) {
  int16_t px = s16(player_x.get() - kPartsBehind);
  if (touches(c, kSpritePod, px, s16(player_y.get() - kPodOffsetY), i) ||
      touches(c, kSpritePod, px, s16(player_y.get() + kPodOffsetY), i))
    absorb(c, i, kPodAbsorbs);
}

void update_bullet(CpuState *c, int i) {
  ProjectileSlot b = bullets[i];
  if (b.life().get() == kLifeFree) return;
  // Tested on the position before this frame's move, so a bullet spawned
  // off the playfield never uses its fixed-point position.
  if (outside(b)) {
    remove_bullet(c, i);
    return;
  }
  if (b.kind().get() == kKindAccelerating) accelerate(c, b);
  weapons::fixed_move(b);
  if (barrier.get() & kBarrierCharges)
    meet_barrier(c, i);
  else
    meet_ship(c, i);
  if (pods_on.get() != 0) meet_pods(c, i);
}

// The compass writes the unit vector into two words of this routine's frame.
void compass_vector(CpuState *c, int16_t dir, int16_t *ux, int16_t *uy) {
  uint16_t frame = c->sp;
  c->sp = static_cast<uint16_t>(c->sp - 4);
  FarPtr vx{c->sp, c->ss}, vy{static_cast<uint16_t>(c->sp + 2), c->ss};
  game_call(c, f_078E_2C6C, kSeg, 0x2C6C, {w16(dir), vx.off, vx.seg, vy.off, vy.seg});
  *ux = s16(rd16(vx.seg, vx.off));
  *uy = s16(rd16(vy.seg, vy.off));
  c->sp = frame;
}

void spawn(CpuState *c, int16_t dir, int16_t life, uint8_t kind, uint8_t sprite, int16_t x, int16_t y,
           int16_t speed) {
  // A direction the compass does not know would leave the velocity to
  // whatever the stack held, so such a bullet is not made at all.
  if (dir < kDirFirst || dir > kDirLast) return;
  game_call(c, f_078E_2592, kSeg, 0x2592);
  if (c->ax == kNoFreeSlot) return;
  ProjectileSlot b = bullets[c->ax & 0xFF];
  b.sprite().set(sprite);
  b.life().set(life);
  b.kind().set(kind);
  int16_t ux, uy;
  compass_vector(c, dir, &ux, &uy);
  b.dx().set(s16(ux * speed));
  b.dy().set(s16(uy * speed));
  b.x().set(x);
  b.y().set(y);
  b.fx().set(weapons::fixed(x));
  b.fy().set(weapons::fixed(y));
  b.aux().set(0);
}

}  // namespace

// Arguments: direction, life, kind, sprite, x, y, speed.
int f_078E_2B20(CpuState *c) {
  spawn(c, s16(farg16(c, 0)), s16(farg16(c, 1)), static_cast<uint8_t>(farg16(c, 2)), static_cast<uint8_t>(farg16(c, 3)),
        s16(farg16(c, 4)), s16(farg16(c, 5)), s16(farg16(c, 6)));
  return guest_retf(c);
}

int f_078E_2619(CpuState *c) {
  for (int i = 0; i < kBulletCount; ++i) {
    update_bullet(c, i);
    rt_poll_tick(c, image_addr(kSeg, 0x2619));
  }
  return guest_retf(c);
}

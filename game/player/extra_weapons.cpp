// The five special weapons: their launch, and the removal of a projectile,
// where a fire ball with its fuse running bursts into five cobra fragments.
#include "game/player/player.h"
#include "game/player/player_vars.h"
#include "game/player/weapons.h"
#include "game/system/system_vars.h"
#include "game/world/world_vars.h"

namespace {

using plyv::ProjectileSlot;
using namespace weapons;

constexpr uint8_t kMissileSprite = 0x8B;  // facing right
constexpr uint8_t kFireBallSprite = 0x92;
// Searching missile and sweeper: their sprite is their id plus this.
constexpr uint8_t kArrowSpriteOffset = 0x1F;

constexpr int16_t kMissilePower = 1, kFireBallPower = 1, kArrowPower = 20;
constexpr int16_t kMissileDx = 1200, kMissileDyStep = 300;
constexpr int16_t kFireBallDx = 1000;
constexpr int16_t kArrowDyStep = 400, kArrowSpacing = 6;

// Wait 3, 2, 1, 2, 3 updates by slot: the arrow's point goes first.
constexpr int16_t kLaunchDelays[plyv::kSpecialSlotCount] = {3, 2, 1, 2, 3};

void place_at(ProjectileSlot s, int16_t x, int16_t y) {
  s.x().set(x);
  s.y().set(y);
  s.fx().set(fixed(x));
  s.fy().set(fixed(y));
}

uint16_t free_special(CpuState *c) {
  game_call(c, f_078E_0BFA, kSeg, 0x0BFA);
  return c->ax;
}

bool all_five_free(uint16_t found) { return static_cast<int16_t>(found) >> 8 >= plyv::kSpecialSlotCount; }

// The live enemies go to the missiles in pool order, one each; a missile
// left over flies without a target.
int16_t next_target(CpuState *c, int &cursor) {
  for (int e = cursor; e < worldv::kEnemyCount; ++e) {
    if (enemy_in_reach(worldv::enemies[e].life().get())) {
      cursor = e + 1;
      return static_cast<int16_t>(e);
    }
    rt_poll_tick(c, image_addr(kSeg, 0x054B));
  }
  return kNoTarget;
}

void launch_shadow_missiles(CpuState *c) {
  int cursor = 0;
  for (int i = 0; i < plyv::kSpecialSlotCount; ++i) {
    ProjectileSlot s = plyv::specials[i];
    if (s.life().get() == plyv::kLifeFree) {
      s.kind().set(kShadowMissile);
      s.sprite().set(kMissileSprite);
      s.life().set(kMissilePower);
      place_at(s, plyv::player_x.get(), plyv::player_y.get());
      s.dx().set(kMissileDx);
      s.dy().set(static_cast<int16_t>((2 - i) * kMissileDyStep));
      s.aux().set(next_target(c, cursor));
    }
    rt_poll_tick(c, image_addr(kSeg, 0x054B));
  }
}

// Half a cobra ahead of the ship, advancing by the width of its last frame.
void launch_fire_cobra(CpuState *c) {
  uint16_t found = free_special(c);
  if (found == plyv::kNoFreeSlot) return;
  ProjectileSlot s = plyv::specials[found & 0xFF];
  s.kind().set(kFireCobra);
  s.life().set(kCobraPower);
  s.sprite().set(kCobraSprite);
  place_at(s, s16_sum(plyv::player_x.get(), sysv::sprite_half_width(kCobraSprite)), plyv::player_y.get());
  s.dx().set(static_cast<int16_t>(kFixedPoint * sysv::sprite_width(kCobraLastSprite)));
  s.dy().set(0);
  s.aux().set(0);
}

void launch_fire_ball(CpuState *c) {
  uint16_t found = free_special(c);
  if (!all_five_free(found)) return;
  ProjectileSlot s = plyv::specials[found & 0xFF];
  s.kind().set(kFireBall);
  s.life().set(kFireBallPower);
  s.sprite().set(kFireBallSprite);
  place_at(s, plyv::player_x.get(), plyv::player_y.get());
  s.dx().set(kFireBallDx);
  s.dy().set(0);
  s.aux().set(1);
}

// Five behind the ship in an arrow, waiting their delays out while they
// drift apart vertically. The selection is read again for every slot: the
// keyboard may change it at any poll.
void launch_arrow(CpuState *c, FarPtr delays) {
  if (!all_five_free(free_special(c))) return;
  for (int i = 0; i < plyv::kSpecialSlotCount; ++i) {
    ProjectileSlot s = plyv::specials[i];
    if (s.life().get() == plyv::kLifeFree) {
      int16_t delay = static_cast<int16_t>(rd16(delays.seg, static_cast<uint16_t>(delays.off + 2 * i)));
      uint8_t id = plyv::special_selected.get();
      s.kind().set(id);
      s.sprite().set(static_cast<uint8_t>(id + kArrowSpriteOffset));
      s.life().set(kArrowPower);
      place_at(s, s16_sum(plyv::player_x.get(), -kArrowSpacing * delay), plyv::player_y.get());
      s.dx().set(0);
      s.dy().set(static_cast<int16_t>((2 - i) * kArrowDyStep));
      s.aux().set(delay);
    }
    rt_poll_tick(c, image_addr(kSeg, 0x054B));
  }
}

}  // namespace

// The delay row lives in this routine's stack frame, written afresh on
// every call.
int f_078E_054B(CpuState *c) {
  uint16_t frame = c->sp;
  c->sp = static_cast<uint16_t>(c->sp - sizeof kLaunchDelays);
  FarPtr delays{c->sp, c->ss};
  for (int i = 0; i < plyv::kSpecialSlotCount; ++i)
    wr16(delays.seg, static_cast<uint16_t>(delays.off + 2 * i), static_cast<uint16_t>(kLaunchDelays[i]));
  if (plyv::special_owned(plyv::special_selected.get() - plyv::kSpecialFirst).get() != 0) {
    switch (plyv::special_selected.get()) {
      case kShadowMissile:
        launch_shadow_missiles(c);
        break;
      case kFireCobra:
        launch_fire_cobra(c);
        break;
      case kFireBall:
        launch_fire_ball(c);
        break;
      case kSearchingMissile:
      case kSweeper:
        launch_arrow(c, delays);
        break;
      default:
        break;
    }
  }
  c->sp = static_cast<uint16_t>(frame + 4);
  return 0;
}

// The fire ball's burst takes all five slots, whatever they held, with
// cobra fragments fanning out at twice the compass speed.
int f_078E_0C81(CpuState *c) {
  int slot = static_cast<int16_t>(farg16(c, 0));
  ProjectileSlot s = plyv::specials[slot];
  int16_t x = s.x().get(), y = s.y().get();
  s.life().set(plyv::kLifeFree);
  if (s.kind().get() == kFireBall && s.aux().get() != 0) {
    for (int i = 0; i < plyv::kSpecialSlotCount; ++i) {
      ProjectileSlot f = plyv::specials[i];
      f.kind().set(kFireCobra);
      f.life().set(kCobraPower);
      f.sprite().set(kCobraSprite);
      place_at(f, x, y);
      GuestLoc dx = f.dx().loc, dy = f.dy().loc;
      game_call(c, f_078E_2C6C, kSeg, 0x2C6C, {static_cast<uint16_t>(3 * i + 1), dx.off, dx.seg(), dy.off, dy.seg()});
      f.dx().set(static_cast<int16_t>(2 * f.dx().get()));
      f.dy().set(static_cast<int16_t>(2 * f.dy().get()));
      f.aux().set(0);
      rt_poll_tick(c, image_addr(kSeg, 0x0C81));
    }
  }
  return guest_retf(c);
}

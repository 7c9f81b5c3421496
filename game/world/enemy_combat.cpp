// What a live enemy does after it moved (fire, mine, barrier, ship and pod
// contact) and how it dies: the hit, the kill with its explosion and death
// burst, and the end of the explosion with the item drop.
#include "game/flow/flow.h"
#include "game/flow/flow_vars.h"
#include "game/player/player.h"
#include "game/player/player_vars.h"
#include "game/world/world.h"
#include "game/world/world_vars.h"

namespace {

constexpr uint16_t kSeg = 0x0A90;
// The per-enemy stage, where its two age divisions lie.
constexpr uint16_t kEngageOff = 0x0D5C;

// Tens of points for each hit and each kill.
constexpr uint32_t kEnemyScore = 50;
// Ship and pod contact costs the enemy this much while it has more left.
constexpr int16_t kContactDamage = 10;
// A mine runs down while the ship is closer than this on x.
constexpr int16_t kMineRange = 30;
// The fire clock's remainder at which an enemy fires; the cadence firer's.
constexpr int16_t kFireAge = 10, kCadenceAge = 1;
// The barrier's box sits left of the ship's centre, the pods also above
// and below it.
constexpr int16_t kGuardLeft = 10, kPodRise = 20;


void call_on_enemy(CpuState *c, GuestFn fn, uint16_t off, int e) {
  game_call(c, fn, kSeg, off, {static_cast<uint16_t>(e)});
}

void fire_pattern(CpuState *c, int e) { game_call(c, f_078E_21A2, 0x078E, 0x21A2, {static_cast<uint16_t>(e)}); }

bool touches(CpuState *c, uint8_t a, uint8_t b, int16_t xa, int16_t ya, const plyv::EnemySlot &e) {
  game_call(c, f_0000_2BB0, 0x0000, 0x2BB0,
            {a, b, static_cast<uint16_t>(xa), static_cast<uint16_t>(ya), static_cast<uint16_t>(e.x().get()),
             static_cast<uint16_t>(e.y().get()), 0});
  return c->ax != 0;
}

void add_score(uint32_t tens) { flowv::score.set(flowv::score.get() + tens); }

bool live(int16_t life) { return life > plyv::kLifeFree && life < plyv::kLifeExploding; }

// Age remainder on the machine's signed divide, as the DOS code took it; a
// zero period stops the run with the divide fault.
int16_t age_remainder(CpuState *c, uint8_t age, int16_t period) {
  c->dx = 0;
  c->ax = age;
  idiv16(c, static_cast<uint16_t>(period), image_addr(kSeg, kEngageOff));
  return static_cast<int16_t>(c->dx);
}

// A mine never fires while alive: near the ship it wears itself down.
// Anything else fires on its age, the harder the level and the later the
// stage the more often; type 21h on a cadence of its own.
void fire_step(CpuState *c, int e, const plyv::EnemySlot &en) {
  uint8_t pattern = en.fire_pattern().get();
  if (pattern == worldv::kPatternMineA || pattern == worldv::kPatternMineB) {
    int16_t px = plyv::player_x.get(), x = en.x().get();
    if (s16(px - kMineRange) < x && x < s16(px + kMineRange)) call_on_enemy(c, f_0A90_1C6A, 0x1C6A, e);
    return;
  }
  uint8_t level = flowv::option_level.get();
  int16_t period = s16((level - flowv::stage_index.get() / 3) * 15);
  uint8_t age = en.age().get();
  uint8_t type = en.type().get();
  if (age_remainder(c, age, period) == kFireAge && type < worldv::kTypeCadenceFirer)
    fire_pattern(c, e);
  else if (age_remainder(c, age, level) == kCadenceAge && type == worldv::kTypeCadenceFirer)
    fire_pattern(c, e);
}

// While the barrier holds charges it takes every contact and the ship is
// not tested at all.
void ship_contact(CpuState *c, int e, const plyv::EnemySlot &en) {
  int16_t px = plyv::player_x.get(), py = plyv::player_y.get();
  uint8_t barrier = plyv::barrier.get();
  if (barrier & plyv::kBarrierCharges) {
    if (touches(c, en.sprite().get(), worldv::kSpriteBarrier, s16(px - kGuardLeft), py, en)) {
      call_on_enemy(c, f_0A90_1C6A, 0x1C6A, e);
      plyv::barrier.set(static_cast<uint8_t>((plyv::barrier.get() - 1) | plyv::kBarrierHit));
    }
    return;
  }
  if (!touches(c, plyv::player_sprite.get(), en.sprite().get(), px, py, en)) return;
  int16_t shield = plyv::player_shield.get();
  if (shield <= 0 || shield >= plyv::kShieldFalling) return;
  int16_t life = en.life().get();
  if (life > kContactDamage) {
    en.life().set(s16(life - kContactDamage));
    en.flash().set(1);
  } else {
    call_on_enemy(c, f_0A90_1CD6, 0x1CD6, e);
  }
  game_call(c, f_0D81_0562, 0x0D81, 0x0562);
}

// Both pods in one frame still count as one contact.
void pod_contact(CpuState *c, int e, const plyv::EnemySlot &en) {
  int16_t px = s16(plyv::player_x.get() - kGuardLeft), py = plyv::player_y.get();
  uint8_t sprite = en.sprite().get();
  if (!touches(c, worldv::kSpritePod, sprite, px, s16(py - kPodRise), en) &&
      !touches(c, worldv::kSpritePod, sprite, px, s16(py + kPodRise), en))
    return;
  int16_t life = en.life().get();
  if (life > kContactDamage)
    en.life().set(s16(life - kContactDamage));
  else
    call_on_enemy(c, f_0A90_1CD6, 0x1CD6, e);
}

}  // namespace

void enemy_engage(CpuState *c, int e) {
  plyv::EnemySlot en = worldv::enemies[e];
  fire_step(c, e, en);
  // A mine that just ran down is exploding and takes no contact.
  if (live(en.life().get())) ship_contact(c, e, en);
  if (plyv::pods_on.get() != 0 && en.life().get() < plyv::kLifeExploding) pod_contact(c, e, en);
}

// No exception for any type: the turret, whose kill is refused, is simply
// worn down to a free slot.
int f_0A90_1C6A(CpuState *c) {
  int e = static_cast<int16_t>(farg16(c, 0));
  plyv::EnemySlot en = worldv::enemies[e];
  en.life().set(s16(en.life().get() - 1));
  add_score(kEnemyScore);
  if (en.life().get() == 0)
    call_on_enemy(c, f_0A90_1CD6, 0x1CD6, e);
  else
    en.flash().set(1);
  return guest_retf(c);
}

// The life is not looked at: a kill of an exploding enemy scores again,
// restarts the explosion and fires the burst again. The burst comes after
// the explosion sprite is set; pattern 9 aims by the sprite, so its
// directions fall off the compass and the bullet spawn fires none of them.
int f_0A90_1CD6(CpuState *c) {
  int e = static_cast<int16_t>(farg16(c, 0));
  plyv::EnemySlot en = worldv::enemies[e];
  if (en.type().get() != worldv::kTypeTurret && en.lane().get() != worldv::kLaneIntangible) {
    add_score(kEnemyScore);
    en.flash().set(0);
    en.life().set(plyv::kLifeKilled);
    en.sprite().set(worldv::kSpriteExplosion);
    if (en.fire_pattern().get() > worldv::kPatternBurstMin) fire_pattern(c, e);
    flowv::sfx_hit_flag.set(1);
  }
  return guest_retf(c);
}

// The item drop reads the enemy before its life changes, and DI as the
// caller left it.
int f_0A90_1BD5(CpuState *c) {
  int e = static_cast<int16_t>(farg16(c, 0));
  game_call(c, f_0D24_0037, 0x0D24, 0x0037, {static_cast<uint16_t>(e)});
  plyv::EnemySlot en = worldv::enemies[e];
  uint8_t type = en.type().get();
  if (type >= worldv::kTypeHeavyFirst && type <= worldv::kTypeHeavyLast) {
    en.life().set(plyv::kLifeHeavyExplosion);
    en.sprite().set(worldv::kSpriteHeavyExplosion);
  } else {
    en.life().set(plyv::kLifeFree);
  }
  return guest_retf(c);
}

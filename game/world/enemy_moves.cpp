// The enemies update, its first half: the explosion count-down, the twenty
// movement patterns, the position step and the removal of enemies that left
// the playfield. Each live, tangible enemy then goes through enemy_engage.
#include "game/player/player.h"
#include "game/player/player_vars.h"
#include "game/system/system_vars.h"
#include "game/world/world.h"
#include "game/world/world_vars.h"

namespace {

constexpr uint16_t kSeg = 0x0A90;
// Where the movement dispatch, the two emerge divisions and the jump back
// to the next slot lie.
constexpr uint16_t kDispatchOff = 0x003C;
constexpr uint16_t kEmergeDivOff = 0x065B, kEmergerDivOff = 0x06C1;
constexpr uint16_t kNextSlotOff = 0x11D3;


bool upper_lane(const plyv::EnemySlot &e) { return e.lane().get() <= worldv::kLaneUpperLast; }

// The turn velocity, dy mirrored for the lower lanes.
void turn(const plyv::EnemySlot &e, int16_t dx, int16_t dy) {
  e.dx().set(dx);
  e.dy().set(upper_lane(e) ? dy : s16(-dy));
}

void move_trigger_turn(const plyv::EnemySlot &e, const worldv::TriggerMove &r) {
  int16_t trigger = r.trigger().get();
  int16_t age = e.age().get();
  bool past_x = trigger == worldv::kTriggerPastShipX && e.x().get() < plyv::player_x.get();
  bool past_y = false;
  if (trigger == worldv::kTriggerPastShipY) {
    int16_t y = e.y().get(), py = plyv::player_y.get();
    past_y = upper_lane(e) ? y > py : y < py;
  }
  // The age test also holds for the ship triggers once the age passes them.
  if (past_x || past_y || (trigger > 0 && age > trigger)) turn(e, r.dx1().get(), r.dy1().get());
}

void move_timed_turn(const plyv::EnemySlot &e, const worldv::TimedMove &r) {
  int16_t age = e.age().get();
  int16_t t1 = r.t1().get();
  if (age > s16(t1 + r.t2().get()))
    turn(e, r.dx2().get(), r.dy2().get());
  else if (age > t1)
    turn(e, r.dx1().get(), r.dy1().get());
}

// One compass step a frame toward the ship; the direction numbers compare
// as numbers, so the turn never wraps between 15 and 0.
void move_homing(CpuState *c, const plyv::EnemySlot &e) {
  game_call(c, f_078E_2DE9, 0x078E, 0x2DE9,
            {static_cast<uint16_t>(e.dx().get()), static_cast<uint16_t>(e.dy().get())});
  int16_t heading = static_cast<int16_t>(c->ax);
  game_call(c, f_078E_2DE9, 0x078E, 0x2DE9,
            {static_cast<uint16_t>(plyv::player_x.get() - e.x().get()),
             static_cast<uint16_t>(plyv::player_y.get() - e.y().get())});
  int16_t wanted = static_cast<int16_t>(c->ax);
  if (heading > wanted)
    --heading;
  else if (heading < wanted)
    ++heading;
  FarPtr dx = e.dx().loc.ptr(), dy = e.dy().loc.ptr();
  game_call(c, f_078E_2C6C, 0x078E, 0x2C6C, {static_cast<uint16_t>(heading), dx.off, dx.seg, dy.off, dy.seg});
  // The compass answers in hundredths of a pixel.
  e.dx().set(s16(e.dx().get() / 100));
  e.dy().set(s16(e.dy().get() / 100));
}

// Unsigned 16-bit division on the machine, so a zero age stops the run
// with the divide fault at the division's own address.
uint16_t machine_div(CpuState *c, uint16_t dividend, uint16_t divisor, uint16_t at) {
  c->dx = 0;
  c->ax = dividend;
  div16(c, divisor, image_addr(kSeg, at));
  return c->ax;
}

// Speeds up as it comes nearer: the stored age counts down to 4, where the
// enemy becomes tangible, and stays there.
void move_emerge(CpuState *c, const plyv::EnemySlot &e) {
  uint8_t a = e.age().get();
  uint16_t w = sysv::sprite_width(e.sprite().get());
  if (e.type().get() == worldv::kTypeEmerger) {
    e.dx().set(s16(-(machine_div(c, w, a, kEmergerDivOff) + 1)));
    if (a % 8 == 0) e.dy().set(s16(e.dy().get() - 1));
  } else {
    e.dx().set(s16(-machine_div(c, static_cast<uint16_t>(2 * w), a, kEmergeDivOff)));
  }
  e.age().set(static_cast<uint8_t>(a - (e.lane().get() == 0 ? 1 : 2)));
  if (e.age().get() == 4) e.lane().set(0);
}

// Steps 0..n-1 by age; at the end a looping path starts again (age 0FFh
// becomes 0 at the next update), any other ends the enemy.
void move_path(const plyv::EnemySlot &e, int path) {
  GuestLoc rec = sysv::path_tables.row(static_cast<uint32_t>(path));
  uint8_t count = GuestU8{rec}.get();
  uint8_t age = e.age().get();
  if (age < (count & 0x7F)) {
    FarPtr xs = GuestFar{rec.at(1)}.get();
    FarPtr ys = GuestFar{rec.at(5)}.get();
    e.x().set(s16(rd16(xs.seg, static_cast<uint16_t>(xs.off + 2 * age))));
    e.y().set(s16(rd16(ys.seg, static_cast<uint16_t>(ys.off + 2 * age))));
  } else if (count & 0x80) {
    e.age().set(0xFF);
  } else {
    e.life().set(plyv::kLifeFree);
  }
}

// Moves against the scenery's vertical shift; up wins over down.
void move_with_scenery(const plyv::EnemySlot &e) {
  uint16_t input = sysv::input_bits.get();
  if (input & sysv::kInputUp)
    e.y().set(s16(e.y().get() + 1));
  else if (input & sysv::kInputDown)
    e.y().set(s16(e.y().get() - 1));
}

// Follow beside the boss; strike left, closing on the other arm, while the
// boss is level with the ship; come back.
void move_boss_arm(const plyv::EnemySlot &e) {
  enum { kFollow = 0, kStrike = 1 };
  constexpr int16_t kArmLeft = 40, kLevel = 5;
  int16_t s = s16(e.sprite().get() - 0x49);
  int16_t v = s16(4 - 8 * s);
  int16_t bx = worldv::boss.x().get(), by = worldv::boss.y().get();
  int16_t half_w = sysv::sprite_half_width(e.sprite().get());
  int16_t py = plyv::player_y.get();
  switch (e.lane().get()) {
    case kFollow:
      if (s16(py - kLevel) < by && by < s16(py + kLevel)) {
        e.lane().set(kStrike);
      } else {
        e.x().set(s16(bx - kArmLeft));
        e.y().set(s16(by + 56 * s - 28));
      }
      break;
    case kStrike:
      e.x().set(s16(e.x().get() - (half_w - 10)));
      if (e.x().get() < 0) e.lane().set(2);
      e.y().set(s16(e.y().get() + v));
      break;
    default:
      e.y().set(s16(e.y().get() - v));
      e.x().set(s16(e.x().get() + (half_w - 6)));
      if (e.x().get() >= s16(bx - kArmLeft)) {
        e.x().set(s16(bx - kArmLeft));
        e.lane().set(kFollow);
      }
      break;
  }
}

void move_boss_turret(const plyv::EnemySlot &e) {
  e.x().set(s16(worldv::boss.x().get() - 4));
  e.y().set(s16(worldv::boss.y().get() + 68));
}

// The rule of movement m for this frame; false when no position step
// follows (the paths place the enemy themselves).
bool apply_movement(CpuState *c, const plyv::EnemySlot &e, uint8_t m) {
  using namespace worldv;
  rt_poll_tick(c, image_addr(kSeg, kDispatchOff));
  if (m >= kMoveTriggerFirst && m <= kMoveTriggerLast) {
    move_trigger_turn(e, trigger_move_table[m - kMoveTriggerFirst]);
  } else if (m >= kMoveTimedFirst && m <= kMoveTimedLast) {
    move_timed_turn(e, timed_move_table[m - kMoveTimedFirst]);
  } else if (m >= kMovePathFirst && m <= kMovePathLast) {
    move_path(e, m - kMovePathFirst);
    return false;
  } else if (m == kMoveNoPath) {
    // No path record exists for it (the spawner never makes one): it
    // holds still rather than read the sprite directory as a path.
    return false;
  } else if (m == kMoveHoming) {
    move_homing(c, e);
  } else if (m == kMoveEmerge) {
    move_emerge(c, e);
  } else if (m == kMoveWithScenery) {
    move_with_scenery(e);
  } else if (m == kMoveBossArm) {
    move_boss_arm(e);
  } else if (m == kMoveBossTurret) {
    move_boss_turret(e);
  }
  // 20-31, which the spawner never makes either, have no rule of their own:
  // they only take the position step.
  return true;
}

// Strictly outside by more than the half size on any side; the boss's
// turret, spawned with exactly this move word, is never removed.
bool off_playfield(const plyv::EnemySlot &e, int16_t hw, int16_t hh) {
  if (e.move().get() == worldv::kMoveTurretPinned) return false;
  int16_t x = e.x().get(), y = e.y().get();
  return s16(x + hw) < sysv::clip_x_min.get() || s16(x - hw) > sysv::clip_x_max.get() ||
         s16(y + hh) < sysv::clip_y_min.get() || s16(y - hh) > sysv::clip_y_max.get();
}

// DI keeps the movement number from one slot to the next: a later slot's
// explosion-done hands it on to the item drop.
void update_slot(CpuState *c, int i) {
  plyv::EnemySlot e = worldv::enemies[i];
  int16_t life = e.life().get();
  if (life > plyv::kLifeExploding)
    e.life().set(s16(life - 1));
  else if (life == plyv::kLifeExploding)
    game_call(c, f_0A90_1BD5, kSeg, 0x1BD5, {static_cast<uint16_t>(i)});
  if (e.life().get() <= plyv::kLifeFree) return;

  // The removal uses the size of the sprite shown before the move.
  uint8_t sprite = e.sprite().get();
  int16_t hw = sysv::sprite_half_width(sprite);
  int16_t hh = sysv::sprite_half_height(sprite);
  e.age().set(static_cast<uint8_t>(e.age().get() + 1));
  uint8_t m = static_cast<uint8_t>(e.move().get() & worldv::kMovePatternMask);
  c->di = m;
  if (apply_movement(c, e, m)) {
    e.x().set(s16(e.x().get() + e.dx().get()));
    e.y().set(s16(e.y().get() + e.dy().get()));
  }
  if (off_playfield(e, hw, hh)) e.life().set(plyv::kLifeFree);

  life = e.life().get();
  if (life > plyv::kLifeFree && life < plyv::kLifeExploding && e.lane().get() != worldv::kLaneIntangible)
    enemy_engage(c, i);
}

}  // namespace

int f_0A90_003C(CpuState *c) {
  uint16_t si = c->si, di = c->di;
  for (int i = 0; i < worldv::kEnemyCount; ++i) {
    c->si = static_cast<uint16_t>(i);
    update_slot(c, i);
    rt_poll_tick(c, image_addr(kSeg, kNextSlotOff));
  }
  c->si = si;
  c->di = di;
  return guest_retf(c);
}

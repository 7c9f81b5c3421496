// The enemy pool: spawning from the type table with the start state of the
// movement, the free-slot finder and the clear at stage start. The pool
// fills from its highest slot down.
#include "game/crt_calls.h"
#include "game/player/player_vars.h"
#include "game/system/system_vars.h"
#include "game/world/world.h"
#include "game/world/world_vars.h"

namespace {

constexpr uint16_t kSeg = 0x0A90;

// Lanes are 25 pixels apart from row 12.
constexpr int16_t kLaneSpacing = 25, kLaneTop = 12;
// Where enemies enter: the right edge, the bottom edge, the rear.
constexpr int16_t kRightEdge = 320, kBottomEdge = 200, kDriftX = 300;
// Arms sit 40 pixels left of the boss, 28 above or below it; the turret 4
// left of it and 68 below.
constexpr int16_t kArmLeft = 40, kArmRise = 28;
constexpr int16_t kTurretLeft = 4, kTurretDrop = 68;


// 0..n-1 from the shared generator.
int16_t draw(CpuState *c, int n) { return s16(crt_rand(c) % n); }

int16_t lane_row(uint16_t lane) { return s16(kLaneSpacing * lane + kLaneTop); }

// Cells a stage script may hold that the tables have nothing for: a type
// beyond the type table, or a movement with no start rule and no path. The
// DOS code read on past its tables into the sprite directory and the pools;
// here such a cell is empty, like type 100.
bool spawnable(uint16_t type, uint16_t move) {
  if ((type & worldv::kTypeMask) >= worldv::kEnemyTypeCount) return false;
  uint16_t m = move & worldv::kMovePatternMask;
  return m != worldv::kMoveNoPath && m < worldv::kMoveCount;
}

void set_start(const plyv::EnemySlot &e, int16_t x, int16_t y, int16_t dx, int16_t dy) {
  e.x().set(x);
  e.y().set(y);
  e.dx().set(dx);
  e.dy().set(dy);
}

// A turn start entering at the right edge on its row, or at the ship's
// column from the top (upper) or the bottom edge, dy0 mirrored below.
void start_turn(const plyv::EnemySlot &e, int16_t start, int16_t dx0, int16_t dy0, int16_t row, bool upper) {
  int16_t dy = upper ? dy0 : s16(-dy0);
  if (start == worldv::kStartRightEdge) {
    set_start(e, kRightEdge, row, dx0, dy);
  } else {
    int16_t y = upper ? sysv::clip_y_min.get() : kBottomEdge;
    set_start(e, plyv::player_x.get(), y, dx0, dy);
  }
}

void start_emerge(CpuState *c, const plyv::EnemySlot &e, uint8_t kind, int16_t row) {
  if (kind == worldv::kTypeEmerger) {
    e.x().set(s16(draw(c, 101) + 180));
    e.y().set(s16(draw(c, 26) + 160));
    e.dy().set(-1);
  } else {
    e.x().set(s16(kRightEdge - sysv::sprite_width(e.sprite().get())));
    e.y().set(row);
    e.dy().set(0);
  }
  e.lane().set(worldv::kLaneIntangible);
  e.age().set(static_cast<uint8_t>(draw(c, 21) + 10));
}

void start_path(const plyv::EnemySlot &e, int path) {
  GuestLoc rec = sysv::path_tables.row(static_cast<uint32_t>(path));
  FarPtr xs = GuestFar{rec.at(1)}.get();
  FarPtr ys = GuestFar{rec.at(5)}.get();
  set_start(e, s16(rd16(xs.seg, xs.off)), s16(rd16(ys.seg, ys.off)), 0, 0);
}

// The movement's start state; the random draws in this order are part of
// the game's one random sequence.
void start_movement(CpuState *c, const plyv::EnemySlot &e, uint8_t kind, uint16_t lane, uint16_t move) {
  using namespace worldv;
  int16_t row = lane_row(lane);
  uint8_t m = static_cast<uint8_t>(move & kMovePatternMask);
  rt_poll_tick(c, image_addr(kSeg, 0x11DC));
  if (m >= kMoveTriggerFirst && m <= kMoveTriggerLast) {
    TriggerMove r = trigger_move_table[m - kMoveTriggerFirst];
    start_turn(e, r.start().get(), r.dx0().get(), r.dy0().get(), row, e.lane().get() <= kLaneUpperLast);
    return;
  }
  if (m >= kMoveTimedFirst && m <= kMoveTimedLast) {
    TimedMove r = timed_move_table[m - kMoveTimedFirst];
    start_turn(e, r.start().get(), r.dx0().get(), r.dy0().get(), row, e.lane().get() == 0);
    return;
  }
  if (m >= kMovePathFirst && m <= kMovePathLast) {
    start_path(e, m - kMovePathFirst);
    return;
  }
  switch (m) {
    case kMoveStraight:
      set_start(e, kRightEdge, row, -5, 0);
      break;
    case kMoveFromBehind:
      set_start(e, 0, row, 7, s16(draw(c, 5) - 2));
      break;
    case kMoveDrift:
    case kMoveHoming: {
      int16_t dx = s16(draw(c, 5) - 7);
      set_start(e, kDriftX, row, dx, s16(draw(c, 5) - 2));
      break;
    }
    case kMoveEmerge:
      start_emerge(c, e, kind, row);
      break;
    case kMoveFall:
      set_start(e, s16(draw(c, 201) + 100), 0, -10, 10);
      break;
    case kMoveWithScenery: {
      int16_t y = s16(draw(c, 121) + 30);
      set_start(e, sysv::clip_x_max.get(), y, s16(draw(c, 9) - 12), 0);
      break;
    }
    case kMoveBossArm: {
      int16_t rise = kind == kTypeArmUpper ? s16(-kArmRise) : kArmRise;
      set_start(e, s16(boss.x().get() - kArmLeft), s16(boss.y().get() + rise), 0, 0);
      e.lane().set(0);
      break;
    }
    case kMoveBossTurret:
      set_start(e, s16(boss.x().get() - kTurretLeft), s16(boss.y().get() + kTurretDrop), 0, 0);
      break;
    default:
      break;
  }
}

uint16_t find_free_enemy(CpuState *c) {
  uint8_t count = 0;
  uint8_t last = 0;
  for (int i = 0; i < worldv::kEnemyCount; ++i) {
    if (worldv::enemies[i].life().get() <= plyv::kLifeFree) {
      ++count;
      last = static_cast<uint8_t>(i);
    }
    rt_poll_tick(c, image_addr(kSeg, 0x1B4E));
  }
  if (count == 0) return plyv::kNoFreeSlot;
  return static_cast<uint16_t>(count << 8 | last);
}

}  // namespace

int f_0A90_11DC(CpuState *c) {
  uint16_t type = farg16(c, 0);
  uint16_t lane = farg16(c, 1);
  uint16_t move = farg16(c, 2);
  if (type != worldv::kTypeEmpty && spawnable(type, move)) {
    game_call(c, f_0A90_1B4E, kSeg, 0x1B4E);
    if (c->ax != plyv::kNoFreeSlot) {
      plyv::EnemySlot e = worldv::enemies[lo8(c->ax)];
      e.type().set(static_cast<uint8_t>(type));
      // Bit 7 is kept in the slot but ignored for the row and every test here.
      uint8_t kind = static_cast<uint8_t>(type & worldv::kTypeMask);
      e.life().set(static_cast<int16_t>(worldv::enemy_hit_points(kind)));
      uint8_t sprite = static_cast<uint8_t>(worldv::enemy_first_sprite(kind));
      if (kind == worldv::kTypeRider || kind == worldv::kTypeEmerger)
        sprite = static_cast<uint8_t>(sprite + draw(c, worldv::kStillSpriteChoices));
      e.sprite().set(sprite);
      e.fire_pattern().set(worldv::enemy_fire_pattern(kind));
      e.flash().set(0);
      e.move().set(move);
      e.age().set(0);
      e.lane().set(static_cast<uint8_t>(lane));
      start_movement(c, e, kind, lane, move);
    }
  }
  return guest_retf(c);
}

int f_0A90_1B4E(CpuState *c) {
  c->ax = find_free_enemy(c);
  return guest_retf(c);
}

// Only the life words: the rest of each slot keeps its last values.
int f_0A90_000A(CpuState *c) {
  for (int i = 0; i < worldv::kEnemyCount; ++i) {
    worldv::enemies[i].life().set(plyv::kLifeFree);
    rt_poll_tick(c, image_addr(kSeg, 0x000A));
  }
  return guest_retf(c);
}

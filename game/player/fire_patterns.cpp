// The enemies' volleys, one routine for all: the enemy's fire pattern picks
// the shape, the spawn makes each bullet. Every bullet carries the pattern
// number as its kind, so pattern 1's shots are the accelerating ones.
#include "game/player/player.h"
#include "game/player/player_vars.h"
#include "game/world/world_vars.h"

namespace {

using namespace plyv;

constexpr uint16_t kSeg = 0x078E;

constexpr uint8_t kSpriteShot = 0x57, kSpriteCross = 0x58, kSpriteLaser = 0x59, kSpriteFan = 0x5C;
constexpr int16_t kDirLeft = 4;
constexpr int kCompassPoints = 16;
// The cross needs room for its four bullets twice over.
constexpr int kCrossNeedsFree = 8;
constexpr int16_t kFanBehind = 10, kFanLower = 5;

struct Shooter {
  uint8_t pattern;
  int16_t x, y;
};


void fire(CpuState *c, const Shooter &s, int dir, int16_t life, uint8_t sprite, int16_t x, int16_t y, int16_t speed) {
  game_call(c, f_078E_2B20, kSeg, 0x2B20, {w16(dir), w16(life), s.pattern, sprite, w16(x), w16(y), w16(speed)});
}

void ring(CpuState *c, const Shooter &s) {
  for (int dir = 0; dir < kCompassPoints; ++dir) {
    fire(c, s, dir, 1, kSpriteShot, s.x, s.y, 2);
    rt_poll_tick(c, image_addr(kSeg, 0x21A2));
  }
}

// Fast from the centre, then slow from behind it with the outer two lower.
void double_fan(CpuState *c, const Shooter &s) {
  for (int dir = 3; dir <= 5; ++dir) fire(c, s, dir, 2, kSpriteFan, s.x, s.y, 5);
  int16_t bx = static_cast<int16_t>(s.x - kFanBehind), low = static_cast<int16_t>(s.y + kFanLower);
  fire(c, s, 3, 2, kSpriteFan, bx, low, 2);
  fire(c, s, 4, 2, kSpriteFan, bx, s.y, 2);
  fire(c, s, 5, 2, kSpriteFan, bx, low, 2);
}

// Four bullets a quarter turn apart, turned by the enemy's animation frame.
// A frame outside the compass's reach (the explosion of a killed enemy)
// gives directions the spawn refuses.
void cross(CpuState *c, const Shooter &s, uint8_t sprite) {
  game_call(c, f_078E_2592, kSeg, 0x2592);
  if ((c->ax >> 8) < kCrossNeedsFree) return;
  for (int k = 0; k < 4; ++k) fire(c, s, 4 * k + sprite - 12, 1, kSpriteCross, s.x, s.y, 3);
}

}  // namespace

int f_078E_21A2(CpuState *c) {
  EnemySlot e = worldv::enemies[static_cast<int16_t>(farg16(c, 0))];
  Shooter s{e.fire_pattern().get(), e.x().get(), e.y().get()};
  game_call(c, f_078E_2DE9, kSeg, 0x2DE9, {w16(player_x.get() - s.x), w16(player_y.get() - s.y)});
  int aim = static_cast<int16_t>(c->ax);
  rt_poll_tick(c, image_addr(kSeg, 0x21A2));
  switch (s.pattern) {
    case 0:
    case 1:
    case 2:
    case 4: fire(c, s, aim, 1, kSpriteShot, s.x, s.y, 2); break;
    case 3: fire(c, s, kDirLeft, 80, kSpriteLaser, s.x, s.y, 7); break;
    case 5: ring(c, s); break;
    case 6:
      for (int dir : {aim, aim + 1, aim - 1}) fire(c, s, dir, 2, kSpriteShot, s.x, s.y, 2);
      break;
    case 7: double_fan(c, s); break;
    case 9: cross(c, s, e.sprite().get()); break;
    default: break;
  }
  return guest_retf(c);
}

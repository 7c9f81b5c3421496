/*
 * Checks how an enemy's fire pattern byte becomes bullet spawns. Each test arms enemy slot 6 at
 * (200, 100) and calls the guest routine at 0x078E:0x21A2 with that slot. Some tests intercept the
 * seven-argument routine at 0x078E:0x2B20 and log its calls as spawns. Others let the real spawn
 * fill the bullet pool and read the slots back. The table test also intercepts the aim so every
 * pattern sees direction 4, while the other tests set the ship's position and leave the aim alone.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "game/player/player_vars.h"
#include "game/world/world_vars.h"
#include "tests/game/player/player_kit.h"

namespace {

using namespace plyv;
using Spawns = std::vector<std::vector<uint16_t>>;

// The single argument every fire call passes, and the slot shooter() arms.
constexpr int kEnemy = 6;
// SetUp puts the ship at the same y and 100 px to the left of this point.
constexpr int16_t kEx = 200, kEy = 100;

// Truncates to a 16-bit word, so negatives become two's complement: w(-1) is 0xFFFF, the word a
// spawn logs for direction -1.
uint16_t w(int v) { return static_cast<uint16_t>(v); }

// One spawn's arguments: direction, life, kind, sprite, x, y, speed.
std::vector<uint16_t> bullet(int dir, int life, int kind, int sprite, int x, int y, int speed) {
  return {w(dir), w(life), w(kind), w(sprite), w(x), w(y), w(speed)};
}

class FirePatternsTest : public player_kit::PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // The ship straight to the left: aimed shots go in direction 4.
    player_x.set(100);
    player_y.set(kEy);
  }

  // Life 5 makes the slot live. The sprite is a parameter because the pattern-9 tests show the
  // outcome changing with it.
  void shooter(uint8_t pattern, uint8_t sprite = 0x30) {
    EnemySlot e = worldv::enemies[kEnemy];
    e.life().set(5);
    e.fire_pattern().set(pattern);
    e.sprite().set(sprite);
    e.x().set(kEx);
    e.y().set(kEy);
  }

  // Slots below n get life 0 and the rest life 1, so a pattern sees exactly n free slots.
  void free_bullets(int n) {
    for (int i = 0; i < kBulletCount; ++i) bullets[i].life().set(i < n ? 0 : 1);
  }

  // The interceptor is installed on the first call only, then its log is cleared before each fire,
  // so repeated calls in one test return just that call's spawns in call order.
  Spawns fire_logged() {
    if (!spawn) spawn = &kit_intercept(0x078E, 0x2B20, 7);
    spawn->calls.clear();
    kit_call(0x078E, 0x21A2, {kEnemy});
    Spawns out;
    for (const KitCall &call : spawn->calls) out.push_back(call.args);
    return out;
  }

  KitFake *spawn = nullptr;
};

TEST_F(FirePatternsTest, EachPatternSpawnsItsVolley) {
  // Offsets of pattern 7's slower trio: 10 px left of the shooter, the outer two also 5 px lower.
  const int16_t L = kEx - 10, low = kEy + 5;
  Spawns ring;
  // Pattern 5 expects one bullet for each direction 0..15, all at the shooter with speed 2.
  for (int d = 0; d < 16; ++d) ring.push_back(bullet(d, 1, 5, 0x57, kEx, kEy, 2));
  struct Case {
    uint8_t pattern;
    Spawns spawns;
  };
  // Every spawn's kind argument equals its pattern number; patterns 8, 10 and 255 spawn nothing.
  const Case cases[] = {
      {0, {bullet(4, 1, 0, 0x57, kEx, kEy, 2)}},
      {1, {bullet(4, 1, 1, 0x57, kEx, kEy, 2)}},
      {2, {bullet(4, 1, 2, 0x57, kEx, kEy, 2)}},
      {3, {bullet(4, 80, 3, 0x59, kEx, kEy, 7)}},
      {4, {bullet(4, 1, 4, 0x57, kEx, kEy, 2)}},
      {5, ring},
      {6, {bullet(4, 2, 6, 0x57, kEx, kEy, 2), bullet(5, 2, 6, 0x57, kEx, kEy, 2), bullet(3, 2, 6, 0x57, kEx, kEy, 2)}},
      {7,
       {bullet(3, 2, 7, 0x5C, kEx, kEy, 5), bullet(4, 2, 7, 0x5C, kEx, kEy, 5), bullet(5, 2, 7, 0x5C, kEx, kEy, 5),
        bullet(3, 2, 7, 0x5C, L, low, 2), bullet(4, 2, 7, 0x5C, L, kEy, 2), bullet(5, 2, 7, 0x5C, L, low, 2)}},
      {8, {}},
      {9,
       {bullet(2, 1, 9, 0x58, kEx, kEy, 3), bullet(6, 1, 9, 0x58, kEx, kEy, 3), bullet(10, 1, 9, 0x58, kEx, kEy, 3),
        bullet(14, 1, 9, 0x58, kEx, kEy, 3)}},
      {10, {}},
      {255, {}},
  };
  // Forcing AX = 4 gives every aimed pattern the same base direction.
  KitFake &aim = kit_intercept(0x078E, 0x2DE9, 2);
  aim.set_ax = true;
  aim.ax = 4;
  for (const Case &k : cases) {
    shooter(k.pattern, 0x0E);
    size_t aims = aim.calls.size();
    EXPECT_EQ(fire_logged(), k.spawns) << "pattern " << int(k.pattern);
    // Patterns that spawn nothing still take exactly one aim per fire.
    ASSERT_EQ(aim.calls.size(), aims + 1) << "the aim is taken for every pattern, " << int(k.pattern);
    // The aim receives the ship's offset from the shooter: dx 100 - 200 = -100 as a word, dy 0.
    EXPECT_EQ(aim.calls.back().args, (std::vector<uint16_t>{w(100 - kEx), 0}));
  }
}

// With the ship right of and below the shooter, pattern 3 still spawns direction 4, life 80, speed
// 7.
TEST_F(FirePatternsTest, TheLaserGoesLeftWhereverTheShipIs) {
  player_x.set(300);
  player_y.set(190);
  shooter(3);
  EXPECT_EQ(fire_logged(), Spawns{bullet(4, 80, 3, 0x59, kEx, kEy, 7)});
}

// With the real aim the spread is aimed, aimed + 1 and aimed - 1, with no wrap: around 0 the third
// is -1, around 15 the second is 16.
TEST_F(FirePatternsTest, TheSpreadAroundDirectionsZeroAndFifteen) {
  shooter(6);
  player_x.set(kEx);
  player_y.set(kEy + 80);  // straight below: 0
  Spawns spawns = fire_logged();
  ASSERT_EQ(spawns.size(), 3u);
  EXPECT_EQ(spawns[0][0], 0);
  EXPECT_EQ(spawns[1][0], 1);
  EXPECT_EQ(spawns[2][0], w(-1));

  player_x.set(kEx + 40);  // twice as far down as right: 15
  spawns = fire_logged();
  ASSERT_EQ(spawns.size(), 3u);
  EXPECT_EQ(spawns[0][0], 15);
  EXPECT_EQ(spawns[1][0], 16);
  EXPECT_EQ(spawns[2][0], 14);
}

// With sprite 0x0C the four directions are 0, 4, 8, 12, where the table case with sprite 0x0E and
// aim 4 gave 2, 6, 10, 14.
TEST_F(FirePatternsTest, TheCrossNeedsEightFreeSlots) {
  shooter(9, 0x0C);
  free_bullets(7);
  EXPECT_TRUE(fire_logged().empty());
  free_bullets(8);
  Spawns spawns = fire_logged();
  ASSERT_EQ(spawns.size(), 4u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(spawns[k][0], 4 * k);
}

TEST_F(FirePatternsTest, TheCrossOfAKilledEnemyMakesNoBullet) {
  shooter(9, 0x60);
  kit_call(0x078E, 0x21A2, {kEnemy});
  // Read through the real spawn: no bullet slot gains a life.
  for (int i = 0; i < kBulletCount; ++i) EXPECT_EQ(bullets[i].life().get(), 0) << i;
}

// With the real spawn: each bullet takes the highest free slot.
uint16_t direction_of(ProjectileSlot b) {
  // Per-direction velocity for speed 1. Direction 0 points down (+y), 4 left and 12 right; the
  // factor 2 matches the ring's speed 2.
  static const int16_t kDx[16] = {0, -115, -212, -277, -300, -277, -212, -115, 0, 115, 212, 277, 300, 277, 212, 115};
  static const int16_t kDy[16] = {300, 277, 212, 115, 0, -115, -212, -277, -300, -277, -212, -115, 0, 115, 212, 277};
  for (uint16_t d = 0; d < 16; ++d)
    if (b.dx().get() == 2 * kDx[d] && b.dy().get() == 2 * kDy[d]) return d;
  return 0xFFFF;
}

TEST_F(FirePatternsTest, ARingFillsTheHighestSlotsDirectionZeroFirst) {
  shooter(5);
  kit_call(0x078E, 0x21A2, {kEnemy});
  // The real spawn takes slots from 31 downward, so direction d lands in slot 31 - d and slot 15
  // stays free.
  for (int d = 0; d < 16; ++d) EXPECT_EQ(direction_of(bullets[31 - d]), d) << "slot " << 31 - d;
  EXPECT_EQ(bullets[15].life().get(), 0);
}

// With only slots 0..9 free the ring keeps directions 0..9 and drops 10..15.
TEST_F(FirePatternsTest, ARingIntoTenFreeSlotsKeepsItsLowDirections) {
  shooter(5);
  free_bullets(10);
  kit_call(0x078E, 0x21A2, {kEnemy});
  std::set<uint16_t> dirs;
  for (int i = 0; i < 10; ++i) dirs.insert(direction_of(bullets[i]));
  EXPECT_EQ(dirs, (std::set<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // Direction 0, spawned first, still gets the highest free slot, 9.
  EXPECT_EQ(direction_of(bullets[9]), 0);
}

}  // namespace

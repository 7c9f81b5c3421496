#include <algorithm>

#include "tests/game/player/weapons_kit.h"

namespace {

using namespace weapons_kit;

constexpr uint8_t kShadow = 0x72, kCobraId = 0x73, kFireBallId = 0x74, kSearching = 0x75, kSweeper = 0x76;
constexpr uint8_t kSearchingSprite = 0x94, kSweeperSprite = 0x95;
constexpr uint16_t kBlankSeg = 0x5000;

// The compass at magnitude 300, direction 0 down, clockwise on the screen.
constexpr int16_t kCompass[16][2] = {{0, 300},    {-115, 277}, {-212, 212}, {-277, 115}, {-300, 0},  {-277, -115},
                                     {-212, -212}, {-115, -277}, {0, -300},   {115, -277}, {212, -212}, {277, -115},
                                     {300, 0},    {277, 115},  {212, 212},  {115, 277}};
constexpr uint8_t kHeadingSprite[16] = {0x85, 0x86, 0x86, 0x86, 0x87, 0x88, 0x88, 0x88,
                                        0x89, 0x8A, 0x8A, 0x8A, 0x8B, 0x8C, 0x8C, 0x8C};

class SpecialFlightTest : public WeaponsTest {
 protected:
  void SetUp() override {
    WeaponsTest::SetUp();
    for (int w = 0; w < plyv::kSpecialCount; ++w) plyv::special_owned(w).set(1);
  }
  static void launch(uint8_t id) {
    plyv::special_selected.set(id);
    kit_call(0x078E, 0x054B);
  }
  static int16_t life(int i) { return plyv::specials[i].life().get(); }
};

TEST_F(SpecialFlightTest, ExplodedLastFrameIsFreedAndDoesNothingElse) {
  special(0, kCobraId, 1200, kBlast, 100, 100, 600, 0);
  special(4, kFireBallId, 1200, kBlast, 200, 100, 1000, 0, 9);
  enemy(2, 5, 100, 100);
  enemy(3, 5, 200, 100);
  bullet(0, 2, 100, 100);
  update();
  EXPECT_EQ(life(0), 0);
  EXPECT_EQ(life(4), 0);
  EXPECT_EQ(plyv::specials[0].x().get(), 100);
  EXPECT_EQ(plyv::specials[4].aux().get(), 9);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(life(i), 0) << "no burst into slot " << i;
  EXPECT_TRUE(killed().empty());
  EXPECT_EQ(plyv::bullets[0].life().get(), 2);
}

// The fire ball flies 10 px per update; the thin enemy's box starts 88 px
// ahead of the launch point, so only the burst's fragment reaches it.
TEST_F(SpecialFlightTest, FireBallBurstsInItsNinthUpdateAndTheNewFragmentPlaysAtOnce) {
  ship(50, 100);
  launch(kFireBallId);
  enemy(7, 5, 140, 100, kThinEnemySprite);
  bullet(3, 2, 140, 100);
  for (int u = 1; u <= 8; ++u) update();
  plyv::ProjectileSlot ball = plyv::specials[4];
  EXPECT_EQ(ball.kind().get(), kFireBallId);
  EXPECT_EQ(ball.aux().get(), 9);
  EXPECT_EQ(ball.x().get(), 130);
  EXPECT_TRUE(killed().empty());

  update();
  EXPECT_EQ(killed(), std::vector<int>{7});
  EXPECT_EQ(plyv::bullets[3].life().get(), 1);
  EXPECT_EQ(life(4), 100 - 5 - 1);
  for (int i = 0; i < 5; ++i) {
    plyv::ProjectileSlot f = plyv::specials[i];
    EXPECT_EQ(f.kind().get(), kCobraId) << i;
    EXPECT_EQ(f.x().get(), 140) << i;
    EXPECT_EQ(f.fx().get(), 14000) << i;
    EXPECT_EQ(f.fy().get(), 10000) << i;
  }
  EXPECT_EQ(life(1), 100);

  update();
  EXPECT_EQ(plyv::specials[1].x().get(), 134);
  EXPECT_EQ(plyv::specials[4].fx().get(), 14554);
}

// The target slot is steered at whatever it holds: here a destroyed enemy
// kept straight below, then down and to the right.
TEST_F(SpecialFlightTest, HomingTurnsOneStepByNumberWithTheSpriteOfItsHeading) {
  special(0, kShadow, 1, kMissile, 160, 100, 1500, 0, 3);
  plyv::EnemySlot target = enemy(3, 0, 0, 0);
  auto follow = [&](int16_t ahead_x, int16_t ahead_y) {
    plyv::ProjectileSlot m = plyv::specials[0];
    target.x().set(static_cast<int16_t>(m.x().get() + ahead_x));
    target.y().set(static_cast<int16_t>(m.y().get() + ahead_y));
    update();
    return m;
  };
  for (int h = 11; h >= 0; --h) {
    plyv::ProjectileSlot m = follow(0, 1000);
    ASSERT_EQ(life(0), 1) << h;
    EXPECT_EQ(m.sprite().get(), kHeadingSprite[h]) << h;
    EXPECT_EQ(m.dx().get(), 5 * kCompass[h][0]) << h;
    EXPECT_EQ(m.dy().get(), 5 * kCompass[h][1]) << h;
  }
  follow(0, 1000);
  EXPECT_EQ(plyv::specials[0].dy().get(), 1500) << "stays on heading 0";

  // Ratio 2.4 below and to the right: direction 15, reached the long way.
  for (int h = 1; h <= 15; ++h) {
    plyv::ProjectileSlot m = follow(5000, 12000);
    ASSERT_EQ(life(0), 1) << h;
    EXPECT_EQ(m.sprite().get(), kHeadingSprite[h]) << h;
    EXPECT_EQ(m.dx().get(), 5 * kCompass[h][0]) << h;
    EXPECT_EQ(m.dy().get(), 5 * kCompass[h][1]) << h;
  }
}

// Launch velocities read as headings 13, 12, 12, 12, 11; a target straight
// below turns each one step down from there.
TEST_F(SpecialFlightTest, FirstHomingUpdateStartsFromTheLaunchVelocity) {
  const int16_t launch_dy[] = {600, 300, 0, -300, -600};
  const int turned[] = {12, 11, 11, 11, 10};
  for (int i = 0; i < 5; ++i) {
    special(i, kShadow, 1, kMissile, 100, 100 + 10 * i, 1200, launch_dy[i], 6 + i);
    enemy(6 + i, 5, 100, 2000);
  }
  update();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(plyv::specials[i].dx().get(), 5 * kCompass[turned[i]][0]) << i;
    EXPECT_EQ(plyv::specials[i].dy().get(), 5 * kCompass[turned[i]][1]) << i;
  }
}

// Moved to (212, 20), the missile sees its target 60 right and 60 down:
// direction 14, so heading 12 turns to 13.
TEST_F(SpecialFlightTest, TheTargetIsSoughtFromTheMissilesOwnPosition) {
  special(0, kShadow, 1, kMissile, 200, 20, 1200, 0, 5);
  enemy(5, 5, 272, 80);
  update();
  EXPECT_EQ(plyv::specials[0].dx().get(), 5 * kCompass[13][0]);
  EXPECT_EQ(plyv::specials[0].dy().get(), 5 * kCompass[13][1]);
}

TEST_F(SpecialFlightTest, WithoutATargetTheMissileFliesOnUnchanged) {
  plyv::ProjectileSlot m = special(1, kShadow, 1, kMissile, 100, 100, 1200, 600, 100);
  update();
  update();
  EXPECT_EQ(m.dx().get(), 1200);
  EXPECT_EQ(m.dy().get(), 600);
  EXPECT_EQ(m.sprite().get(), kMissile);
  EXPECT_EQ(m.fx().get(), 12400);
  EXPECT_EQ(m.fy().get(), 11200);
}

TEST_F(SpecialFlightTest, ArrowReleasesByDelayAndAccelerates) {
  struct Weapon {
    uint8_t id;
    int16_t step, top;
    int16_t released_dy[5];
  };
  const Weapon weapons[] = {{kSearching, 300, 3300, {0, 0, 0, 0, 0}},
                            {kSweeper, 140, 1540, {-133, -66, 0, 66, 133}}};
  const int16_t delay[] = {3, 2, 1, 2, 3};
  for (const Weapon &w : weapons) {
    for (int i = 0; i < 5; ++i) plyv::specials[i].life().set(0);
    ship(40, 100);
    launch(w.id);
    for (int u = 1; u <= 13; ++u) {
      update();
      for (int i = 0; i < 5; ++i) {
        plyv::ProjectileSlot s = plyv::specials[i];
        ASSERT_EQ(life(i), 20) << int(w.id) << " update " << u << " slot " << i;
        int since = u - (delay[i] + 1);
        int16_t dx = since < 0 ? 0 : static_cast<int16_t>(std::min(2 * w.step + since * w.step, int(w.top)));
        EXPECT_EQ(s.dx().get(), dx) << int(w.id) << " update " << u << " slot " << i;
        if (since >= 0) {
          EXPECT_EQ(s.dy().get(), w.released_dy[i]) << int(w.id) << " slot " << i;
        }
      }
    }
  }
  // Acceleration stops when the flight count is down to 100; at 0 the
  // release comes round again.
  struct Count {
    int16_t aux_before, aux_after, dx_after;
  };
  for (const Count &k : {Count{102, 101, 1500}, Count{101, 100, 1200}, Count{0, 1000, 600}}) {
    special(2, kSearching, 20, kSearchingSprite, 100, 100, 1200, 0, k.aux_before);
    update();
    EXPECT_EQ(plyv::specials[2].aux().get(), k.aux_after) << k.aux_before;
    EXPECT_EQ(plyv::specials[2].dx().get(), k.dx_after) << k.aux_before;
  }
}

TEST_F(SpecialFlightTest, EnemyHits) {
  struct Case {
    const char *what;
    uint8_t kind, sprite;
    int16_t power, hp;
    uint8_t type, lane;
    int16_t life_after;  // 1200: exploded
    int16_t hp_after;
    bool flash, killed;
  };
  const int16_t K = plyv::kLifeKilled;
  const Case cases[] = {
      {"missile on 20", kShadow, kMissile, 1, 20, 1, 0, 1200, K, false, true},
      {"missile on 21", kShadow, kMissile, 1, 21, 1, 0, 1200, 1, true, false},
      {"searching missile on 20", kSearching, kSearchingSprite, 20, 20, 1, 0, 1200, K, false, true},
      {"cobra on 20", kCobraId, kCobra, 100, 20, 1, 0, 80, K, false, true},
      {"fire ball on 300", kFireBallId, kFireBall, 1, 300, 1, 0, 1200, K, false, true},
      {"cobra on the turret", kCobraId, kCobra, 100, 5, 0x25, 0, 1200, 5, false, false},
      {"fire ball on the turret", kFireBallId, kFireBall, 1, 5, 0x25, 0, 1200, 5, false, false},
      {"cobra on type A5h, no turret", kCobraId, kCobra, 100, 5, 0xA5, 0, 95, K, false, true},
      {"cobra through an intangible", kCobraId, kCobra, 100, 5, 1, 0x44, 100, 5, false, false},
      {"sweeper on 300", kSweeper, kSweeperSprite, 20, 300, 1, 0, 1200, 280, true, false},
  };
  for (const Case &k : cases) {
    kill->calls.clear();
    // No steering, no fuse, no release in this update.
    int16_t aux = k.kind == kShadow ? 100 : k.kind >= kSearching ? 50 : 0;
    special(0, k.kind, k.power, k.sprite, 100, 100, 0, 0, aux);
    plyv::EnemySlot e = enemy(4, k.hp, 100, 100, kEnemySprite, k.type, k.lane);
    update();
    EXPECT_EQ(life(0), k.life_after) << k.what;
    EXPECT_EQ(plyv::specials[0].sprite().get(), k.life_after == 1200 ? kBlast : k.sprite) << k.what;
    EXPECT_EQ(e.life().get(), k.hp_after) << k.what;
    EXPECT_EQ(e.flash().get(), k.flash ? 1 : 0) << k.what;
    EXPECT_EQ(killed(), k.killed ? std::vector<int>{4} : std::vector<int>{}) << k.what;
    // A fire ball with its fuse at 0 does not count; the arrow counts down.
    EXPECT_EQ(plyv::specials[0].aux().get(), k.kind >= kSearching ? aux - 1 : aux) << k.what;
    plyv::specials[0].life().set(0);
  }
  // A cobra through 5, 5 and 30: two kills, then it wounds and stops.
  kill->calls.clear();
  special(2, kCobraId, 100, kCobra, 100, 100);
  enemy(1, 5, 100, 100);
  enemy(2, 5, 100, 100);
  plyv::EnemySlot last = enemy(3, 30, 100, 100);
  update();
  EXPECT_EQ(killed(), (std::vector<int>{1, 2}));
  EXPECT_EQ(last.life().get(), 10);
  EXPECT_EQ(last.flash().get(), 1);
  EXPECT_EQ(life(2), 1200);
}

TEST_F(SpecialFlightTest, OnlyCobraFramesCancelBullets) {
  for (uint8_t sprite = kCobra; sprite <= kCobraLast; ++sprite) {
    special(0, kCobraId, 100, sprite, 100, 100);
    bullet(0, 2, 100, 100);
    bullet(1, 1, 102, 100);
    update();
    EXPECT_EQ(plyv::bullets[0].life().get(), 1) << int(sprite);
    EXPECT_EQ(plyv::bullets[1].life().get(), 0) << int(sprite);
    EXPECT_EQ(plyv::bullets[1].x().get(), 500) << int(sprite);
    EXPECT_EQ(life(0), 98) << int(sprite);
  }
  for (uint8_t sprite : {uint8_t(0x8C), kFireBall, kSearchingSprite, kSweeperSprite, kMissile}) {
    special(0, kCobraId, 100, sprite, 100, 100);
    bullet(0, 2, 100, 100);
    update();
    EXPECT_EQ(plyv::bullets[0].life().get(), 2) << int(sprite);
    EXPECT_EQ(life(0), 100) << int(sprite);
  }
  // Three points of power stop at the third bullet, keeping the sprite.
  special(0, kCobraId, 3, 0x8F, 100, 100);
  for (int j = 0; j < 4; ++j) bullet(j, 5, 100, 100);
  update();
  for (int j = 0; j < 4; ++j) EXPECT_EQ(plyv::bullets[j].life().get(), j < 3 ? 4 : 5) << j;
  EXPECT_EQ(life(0), 1200);
  EXPECT_EQ(plyv::specials[0].sprite().get(), 0x8F);

  // Boxes only: a bullet without one opaque pixel is cancelled all the same.
  for (uint16_t o = 0; o < 36; ++o) wr8(kBlankSeg, o, 0);
  sysv::sprite_pixels(kBulletSprite).set(FarPtr{0, kBlankSeg});
  special(0, kCobraId, 100, kCobra, 100, 100);
  bullet(0, 2, 100, 100);
  update();
  EXPECT_EQ(plyv::bullets[0].life().get(), 1);
}

// A cobra of one point is spent by what it meets first: the enemies come
// before the bullets, the bullets before the boss.
TEST_F(SpecialFlightTest, EnemiesThenBulletsThenTheBoss) {
  special(0, kCobraId, 1, kCobra, 100, 100);
  bullet(0, 1, 100, 100);
  enemy(4, 5, 100, 100);
  update();
  EXPECT_EQ(killed(), std::vector<int>{4});
  EXPECT_EQ(plyv::bullets[0].life().get(), 1);
  EXPECT_EQ(life(0), 1200);

  flowv::game_phase.set(flowv::kPhaseBoss);
  worldv::boss_vulnerable.set(1);
  boss(50, 120, 100);
  special(0, kCobraId, 1, kCobra, 105, 100);
  bullet(0, 1, 105, 100);
  update();
  EXPECT_EQ(plyv::bullets[0].life().get(), 0);
  EXPECT_EQ(life(0), 1200);
  EXPECT_EQ(worldv::boss.life().get(), 50);
  EXPECT_TRUE(boss_hit->calls.empty());
}

// The boss 40 wide at (120, 100): a special at x 105 sits on the weak point.
TEST_F(SpecialFlightTest, BossWeakPointTakesFiveWhateverThePower) {
  flowv::game_phase.set(flowv::kPhaseBoss);
  worldv::boss_vulnerable.set(1);
  for (int16_t power : {20, 100}) {
    boss(50, 120, 100);
    flowv::sfx_hit_flag.set(0);
    special(1, kSearching, power, kSearchingSprite, 105, 100, 0, 0, 50);
    update();
    EXPECT_EQ(worldv::boss.life().get(), 45) << power;
    EXPECT_EQ(flowv::sfx_hit_flag.get(), 1) << power;
    EXPECT_EQ(life(1), 1200) << power;
  }
  EXPECT_EQ(boss_hit->calls.size(), 2u);

  boss(50, 120, 100, 4, 2);
  special(1, kCobraId, 100, kCobra, 105, 100);
  update();
  update();
  EXPECT_EQ(worldv::boss.life().get(), 40);
  EXPECT_GT(life(1), 0);
  EXPECT_LT(life(1), 1200);

  // Unsigned across: with L = 10 a cobra spanning -2..18 (its left edge
  // reads as 65534) misses the band 6..22; one spanning 0..20 hits it.
  for (int16_t x : {8, 10}) {
    boss(50, 30, 100);
    special(1, kCobraId, 100, kCobra, x, 100);
    update();
    EXPECT_EQ(worldv::boss.life().get(), x == 8 ? 50 : 45) << x;
  }

  flowv::game_phase.set(flowv::kPhasePlay);
  boss(50, 120, 100);
  special(1, kSearching, 20, kSearchingSprite, 105, 100, 0, 0, 50);
  update();
  EXPECT_EQ(worldv::boss.life().get(), 50);
  EXPECT_EQ(life(1), 20);
}

// Sprite 94h is 8 × 8: half sizes 4 on the bounds 0, 320, 0, 200.
TEST_F(SpecialFlightTest, RemovedOnePixelBeyondTheBounds) {
  struct Case {
    int16_t x, y;
    bool removed;
  };
  const Case cases[] = {{-4, 100, false}, {-5, 100, true},  {324, 100, false}, {325, 100, true},
                        {100, -4, false}, {100, -5, true},  {100, 204, false}, {100, 205, true}};
  for (const Case &k : cases) {
    special(3, kSearching, 20, kSearchingSprite, k.x, k.y, 0, 0, 50);
    update();
    EXPECT_EQ(life(3), k.removed ? 0 : 20) << k.x << ", " << k.y;
  }
  // fx passes 32767 and wraps to the far left.
  special(3, kSearching, 20, kSearchingSprite, 300, 100, 3000, 0, 50);
  update();
  EXPECT_EQ(plyv::specials[3].x().get(), -325);
  EXPECT_EQ(life(3), 0);
}

TEST_F(SpecialFlightTest, FireBallLeavingThePlayfieldBurstsThere) {
  special(4, kFireBallId, 1, kFireBall, 316, 80, 1000, 0, 4);
  special(0, kShadow, 1, kMissile, 100, 100, 0, 0, 100);
  update();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(life(i), 100) << i;
    EXPECT_EQ(plyv::specials[i].kind().get(), kCobraId) << i;
    EXPECT_EQ(plyv::specials[i].x().get(), 326) << i;
  }

  // A fuse burst at 326: the fragment left in slot 4 is judged by the fire
  // ball's half width 5 (321 is off the playfield), not its own 10.
  for (int i = 0; i < 4; ++i) plyv::specials[i].life().set(0);
  special(4, kFireBallId, 1, kFireBall, 316, 80, 1000, 0, 9);
  update();
  EXPECT_EQ(plyv::specials[4].kind().get(), kCobraId);
  EXPECT_EQ(life(4), 0);
  EXPECT_EQ(life(0), 100);
}

// The shots go first, then the specials.
TEST_F(SpecialFlightTest, ShotsBeforeSpecials) {
  special(0, kCobraId, 100, kCobra, 50, 50);
  enemy(1, 5, 50, 50);
  shot(20, 5, 0x7F, 150, 150);
  enemy(2, 5, 150, 150);
  update();
  EXPECT_EQ(killed(), (std::vector<int>{2, 1}));
}

}  // namespace

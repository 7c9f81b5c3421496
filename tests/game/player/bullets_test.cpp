/*
 * Tests the enemy bullet pool. The spawn routine 078E:2B20 puts a bullet into a free slot with a
 * compass velocity. The update routine 078E:2619 removes bullets outside the field, steers kind 1,
 * moves each bullet in hundredths of a pixel, and then tests it against the barrier, the ship and
 * the pods. The ship's hit and destruction routines are faked so their calls can be counted, while
 * the box test 0000:2BB0 is the real one, wrapped to log each tested sprite and position. Each
 * update clears that log, so a test sees only the latest frame.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/flow/flow.h"
#include "game/player/player_vars.h"
#include "game/system/system_vars.h"
#include "tests/game/player/player_kit.h"

namespace {

using namespace plyv;

// Sprite ids of the bullet, the barrier and a pod; SetUp gives each a size.
constexpr uint8_t kBulletSprite = 0x57, kBarrierSprite = 0x97, kPodSprite = 0x9A;
// The ship sits low on the left; bullets meant to miss it fly high on the right.
constexpr int16_t kShipX = 60, kShipY = 150;
constexpr int16_t kFarX = 250, kFarY = 40;

// Passes a signed value as the 16-bit word the routines take.
uint16_t w(int v) { return static_cast<uint16_t>(v); }

// One call of the box test: the sprite tested against the bullet, and where it was tested.
struct Box {
  uint8_t a;
  int16_t xa, ya;
};

class BulletsTest : public player_kit::PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    hit = &kit_intercept(0x0D81, 0x0562, 0);
    destroy = &kit_intercept(0x0D81, 0x0514, 0);
    // The real box test, with the part tested (A) logged.
    KitFake &test = kit_intercept(0x0000, 0x2BB0, 7);
    test.action = [this](CpuState *c) {
      tested.push_back(Box{static_cast<uint8_t>(farg16(c, 0)), static_cast<int16_t>(farg16(c, 2)),
                           static_cast<int16_t>(farg16(c, 3))});
      f_0000_2BB0(c);
      c->sp = static_cast<uint16_t>(c->sp - 4);  // the fake returns for it
    };
    // ABulletOverBothPods... and DestroyingTheShip... enlarge the pod to 8x48, so that both pods
    // reach the ship's row.
    kit_sprite_size(kBulletSprite, 4, 4);
    kit_sprite_size(kShipLevel, 32, 16);
    kit_sprite_size(kBarrierSprite, 24, 32);
    kit_sprite_size(kPodSprite, 8, 8);
    player_kit::set_play_field();
    player_sprite.set(kShipLevel);
    player_x.set(kShipX);
    player_y.set(kShipY);
    // Shield 9 is a flying ship, below the 1200 at which it counts as falling apart.
    player_shield.set(9);
  }

  // A live bullet at rest where the spawn would have put it.
  ProjectileSlot place(int i, int16_t life, int16_t x, int16_t y, int16_t dx = 0, int16_t dy = 0, uint8_t kind = 0) {
    ProjectileSlot b = bullets[i];
    b.life().set(life);
    b.sprite().set(kBulletSprite);
    b.kind().set(kind);
    b.x().set(x);
    b.y().set(y);
    b.dx().set(dx);
    b.dy().set(dy);
    // Positions are kept in hundredths as the spawn stores them, so 300 becomes 30000.
    b.fx().set(static_cast<int16_t>(x * 100));
    b.fy().set(static_cast<int16_t>(y * 100));
    return b;
  }

  void update() {
    tested.clear();
    kit_call(0x078E, 0x2619);
  }

  void spawn(int16_t dir, int16_t life, uint16_t kind, uint16_t sprite, int16_t x, int16_t y, int16_t speed) {
    kit_call(0x078E, 0x2B20, {w(dir), w(life), kind, sprite, w(x), w(y), w(speed)});
  }

  // Their recorded calls and optional actions show which of the ship's routines the update
  // reached.
  KitFake *hit, *destroy;
  std::vector<Box> tested;
};

TEST_F(BulletsTest, SpawnFillsTheHighestFreeSlotWithTheScaledCompassVector) {
  struct Case {
    int16_t dir, speed, dx, dy;
  };
  // Axis directions give 300 per unit of speed (16 at speed 7 gives 2100 down; 12 at speed 13
  // gives 3900 right), and the two other directions use 277 and 115, so 3 at speed 2 gives -554,
  // 230.
  const Case cases[] = {{3, 2, -554, 230}, {-1, 1, 115, 277}, {16, 7, 0, 2100}, {12, 13, 3900, 0}};
  // Slots fill from 31 downward, so each case lands one below the last, and slot 27 stays free.
  int slot = 31;
  for (const Case &k : cases) {
    bullets[slot].aux().set(0x1234);
    // Only the low bytes of kind 1201h and sprite 3459h are stored, and aux is cleared.
    spawn(k.dir, 80, 0x1201, 0x3459, 300, -5, k.speed);
    ProjectileSlot b = bullets[slot];
    EXPECT_EQ(b.life().get(), 80) << slot;
    EXPECT_EQ(b.sprite().get(), 0x59) << slot;
    EXPECT_EQ(b.kind().get(), 0x01) << slot;
    EXPECT_EQ(b.dx().get(), k.dx) << slot;
    EXPECT_EQ(b.dy().get(), k.dy) << slot;
    EXPECT_EQ(b.x().get(), 300) << slot;
    EXPECT_EQ(b.y().get(), -5) << slot;
    EXPECT_EQ(b.fx().get(), 30000) << slot;
    EXPECT_EQ(b.fy().get(), -500) << slot;
    EXPECT_EQ(b.aux().get(), 0) << slot;
    --slot;
  }
  EXPECT_EQ(bullets[slot].life().get(), 0);
}

TEST_F(BulletsTest, SpawnIntoAFullPoolChangesNothing) {
  for (int i = 0; i < kBulletCount; ++i) place(i, 1, 10, 10);
  std::vector<uint8_t> before = kit_peek(bullets[0].loc.seg(), 0, kBulletCount * kSlotBytes);
  spawn(0, 5, 0, kBulletSprite, 100, 100, 2);
  EXPECT_EQ(kit_peek(bullets[0].loc.seg(), 0, kBulletCount * kSlotBytes), before);
}

TEST_F(BulletsTest, ADirectionOutsideTheCompassSpawnsNothingAndWritesNothing) {
  for (int16_t dir : {84, 96, -2, 17}) {
    uint32_t writes = g_mem_writes;
    spawn(dir, 1, 9, 0x58, 100, 100, 3);
    // Seven argument words and a 4-byte return address make 18 bytes.
    EXPECT_EQ(g_mem_writes - writes, 18u) << "only the pushed arguments and return address, direction " << dir;
    EXPECT_EQ(bullets[31].life().get(), 0) << dir;
  }
}

TEST_F(BulletsTest, RemovalComesBeforeTheMoveAndTheHitTests) {
  // The ship sits on the bullet beyond the edge, so a hit call would mean the removal came after
  // the ship test.
  player_x.set(321);
  player_y.set(kFarY);
  ProjectileSlot on_edge = place(0, 5, 320, 100, -100);
  ProjectileSlot beyond = place(1, 5, 321, kFarY, -100);
  ProjectileSlot above = place(2, 5, 100, -1, 0, 100);
  ProjectileSlot top = place(3, 5, 100, 0, 0, 100);
  update();
  // Still on the field at 320, it is moved, and dx -100 takes it one pixel left.
  EXPECT_EQ(on_edge.x().get(), 319);
  EXPECT_EQ(beyond.life().get(), 0);
  EXPECT_EQ(beyond.x().get(), kBulletParkedX);
  EXPECT_EQ(above.life().get(), 0);
  EXPECT_EQ(top.y().get(), 1);
  EXPECT_TRUE(hit->calls.empty()) << "the bullet beyond the edge lay on the ship";
  EXPECT_EQ(tested.size(), 2u) << "one ship test for each bullet that stayed";

  // The other two bounds, on them and one pixel beyond.
  ProjectileSlot left = place(4, 5, 0, 100);
  ProjectileSlot past_left = place(5, 5, -1, 100);
  ProjectileSlot bottom = place(6, 5, 100, 200);
  ProjectileSlot below = place(7, 5, 100, 201);
  update();
  EXPECT_EQ(left.life().get(), 5);
  EXPECT_EQ(past_left.life().get(), 0);
  EXPECT_EQ(bottom.life().get(), 5);
  EXPECT_EQ(below.life().get(), 0);
}

TEST_F(BulletsTest, KindOneGainsSixtyAwayFromZeroUntil800) {
  ProjectileSlot left = place(0, 1, kFarX, kFarY, -600, 0, 1);
  ProjectileSlot still = place(1, 1, kFarX, kFarY, 0, 0, 1);
  ProjectileSlot other = place(2, 1, kFarX, kFarY, -600, 0, 2);
  // Kind 1 adds 60 away from zero while |dx| is under 800: -780 still grows to -840, which then
  // stays.
  const int16_t expect[] = {-660, -720, -780, -840, -840};
  for (int16_t dx : expect) {
    update();
    EXPECT_EQ(left.dx().get(), dx);
  }
  // Five updates from rest give 300, and the first step goes right.
  EXPECT_EQ(still.dx().get(), 60 + 4 * 60) << "from rest it goes right";
  EXPECT_EQ(other.dx().get(), -600);

  // Tested before the step: 800 across is fast enough, 799 is not.
  struct Step {
    int16_t before, after;
  };
  for (const Step &k : {Step{799, 859}, Step{800, 800}, Step{-799, -859}, Step{-800, -800}}) {
    ProjectileSlot b = place(3, 1, kFarX, kFarY, k.before, 0, 1);
    update();
    EXPECT_EQ(b.dx().get(), k.after) << k.before;
    b.life().set(0);
  }
}

TEST_F(BulletsTest, MovesInHundredthsTruncatingTowardZero) {
  ProjectileSlot b = place(0, 1, kFarX, kFarY, -150, 250);
  b.fx().set(100);
  update();
  // fx 100 - 150 = -50 hundredths, which truncates to x 0 rather than -1; fy 4000 + 250 gives y
  // 42.
  EXPECT_EQ(b.fx().get(), -50);
  EXPECT_EQ(b.x().get(), 0);
  EXPECT_EQ(b.fy().get(), kFarY * 100 + 250);
  EXPECT_EQ(b.y().get(), kFarY + 2);
}

TEST_F(BulletsTest, TheBarrierAbsorbsTenPerFrameAndShieldsTheShip) {
  barrier.set(3);
  ProjectileSlot b = place(0, 80, kShipX, kShipY);
  // Each frame spends one charge, sets the hit bit 80h and takes 10 from the bullet's life, so 80
  // becomes 50 after three frames.
  const uint8_t charges[] = {0x82, 0x81, 0x80};
  for (uint8_t left : charges) {
    update();
    EXPECT_EQ(barrier.get(), left);
    ASSERT_FALSE(tested.empty());
    EXPECT_EQ(tested[0].a, kBarrierSprite);
    // The barrier's box sits 10 left of the ship, at the ship's y.
    EXPECT_EQ(tested[0].xa, kShipX - 10);
    EXPECT_EQ(tested[0].ya, kShipY);
    EXPECT_EQ(tested.size(), 1u) << "the ship is not tested while a charge is left";
  }
  EXPECT_EQ(b.life().get(), 50);
  EXPECT_TRUE(hit->calls.empty());
  EXPECT_TRUE(destroy->calls.empty());

  // A bullet with 9 left is used up by the last charge and parked; the barrier keeps only the hit
  // bit.
  barrier.set(1);
  b.life().set(9);
  update();
  EXPECT_EQ(b.life().get(), 0);
  EXPECT_EQ(b.x().get(), kBulletParkedX);
  EXPECT_EQ(barrier.get(), 0x80);
}

// The hit mark of the charge spent last stays until the barrier is drawn;
// it does not shield the ship.
TEST_F(BulletsTest, ABarrierWithNoChargeLeftLetsBulletsThrough) {
  barrier.set(0x80);
  ProjectileSlot b = place(0, 1, kShipX, kShipY);
  update();
  ASSERT_EQ(tested.size(), 1u);
  EXPECT_EQ(tested[0].a, kShipLevel);
  EXPECT_EQ(hit->calls.size(), 1u);
  EXPECT_EQ(b.x().get(), kBulletParkedX);
  EXPECT_EQ(barrier.get(), 0x80);
}

TEST_F(BulletsTest, TheShieldIsWeighedAgainstThePower) {
  struct Case {
    const char *what;
    int16_t shield, power;
    size_t hits, destroys;
    int16_t life_after;
    bool parked;
  };
  // Below the shield, the ship is hit and the bullet parked. At or above the shield, the ship is
  // destroyed and the bullet loses what the shield held (80 - 9 = 71) and stays in place. Falling
  // apart, destroyed and game over let the bullet pass untouched.
  const Case cases[] = {
      {"weaker: one point and used up", 9, 1, 1, 0, 0, true},
      {"one below the shield", 9, 8, 1, 0, 0, true},
      {"as strong: destroyed, slot left free", 9, 9, 0, 1, 0, false},
      {"shield 1 power 1", 1, 1, 0, 1, 0, false},
      {"stronger flies on", 9, 80, 0, 1, 71, false},
      {"largest flying shield", 1199, 1, 1, 0, 0, true},
      {"falling apart", 1200, 1, 0, 0, 1, false},
      {"destroyed", kShieldDestroyed, 1, 0, 0, 1, false},
      {"game over", 0, 1, 0, 0, 1, false},
  };
  // The bullet as the ship's routines find it: a hit comes before the
  // removal, the destruction after the shield is taken off.
  int16_t life_at_call = 0;
  hit->action = [&](CpuState *) { life_at_call = bullets[0].life().get(); };
  destroy->action = [&](CpuState *) { life_at_call = bullets[0].life().get(); };
  for (const Case &k : cases) {
    hit->calls.clear();
    destroy->calls.clear();
    player_shield.set(k.shield);
    ProjectileSlot b = place(0, k.power, kShipX, kShipY);
    life_at_call = -1;
    update();
    EXPECT_EQ(hit->calls.size(), k.hits) << k.what;
    EXPECT_EQ(destroy->calls.size(), k.destroys) << k.what;
    EXPECT_EQ(b.life().get(), k.life_after) << k.what;
    EXPECT_EQ(b.x().get(), k.parked ? kBulletParkedX : kShipX) << k.what;
    // A hit sees the bullet's full power, a destruction sees its life after the shield was taken
    // off, and -1 means neither routine was called.
    int16_t expect_at_call = k.hits ? k.power : k.destroys ? k.life_after : -1;
    EXPECT_EQ(life_at_call, expect_at_call) << k.what;
  }
}

TEST_F(BulletsTest, APodTakesFivePerFrameAndAnEmptiedBulletStaysWhereItIs) {
  pods_on.set(1);
  // The upper pod takes 5 each frame; a bullet that reaches 0 this way stays in place.
  ProjectileSlot b = place(0, 10, kShipX - 10, kShipY - 20);
  update();
  EXPECT_EQ(b.life().get(), 5);
  update();
  EXPECT_EQ(b.life().get(), 0);
  EXPECT_EQ(b.x().get(), kShipX - 10);
  EXPECT_TRUE(hit->calls.empty());

  // With only 3 left, the lower pod's take ends the bullet, and it is parked.
  b = place(1, 3, kShipX - 10, kShipY + 20);
  update();
  EXPECT_EQ(b.life().get(), 0);
  EXPECT_EQ(b.x().get(), kBulletParkedX);
}

TEST_F(BulletsTest, ABulletOverBothPodsIsTestedOnTheUpperFirstAndCountsOnce) {
  kit_sprite_size(kPodSprite, 8, 48);
  pods_on.set(1);
  // Shield 0, yet the ship's box is still tested first.
  player_shield.set(0);
  ProjectileSlot b = place(0, 10, kShipX - 10, kShipY);
  update();
  EXPECT_EQ(b.life().get(), 5);
  ASSERT_EQ(tested.size(), 2u);
  EXPECT_EQ(tested[0].a, kShipLevel);
  EXPECT_EQ(tested[1].a, kPodSprite);
  EXPECT_EQ(tested[1].ya, kShipY - 20);

  place(0, 10, kShipX - 10, kShipY + 30);
  update();
  ASSERT_EQ(tested.size(), 3u);
  EXPECT_EQ(tested[2].ya, kShipY + 20) << "the lower pod only after the upper missed";
}

TEST_F(BulletsTest, TheBarrierAndPodsStillAbsorbWhenTheShipIsGone) {
  player_shield.set(kShieldDestroyed);
  barrier.set(2);
  pods_on.set(1);
  ProjectileSlot at_barrier = place(0, 20, kShipX, kShipY);
  ProjectileSlot at_pod = place(1, 20, kShipX - 10, kShipY + 20);
  update();
  // 20 - 10 at the barrier and 20 - 5 at the pod, with the ship already destroyed.
  EXPECT_EQ(at_barrier.life().get(), 10);
  EXPECT_EQ(at_pod.life().get(), 15);
}

TEST_F(BulletsTest, DestroyingTheShipTakesThePodsAlongBeforeTheirTest) {
  destroy->action = [](CpuState *) { pods_on.set(0); };  // as the destruction does
  kit_sprite_size(kPodSprite, 8, 48);
  pods_on.set(1);
  player_shield.set(1);
  ProjectileSlot b = place(0, 30, kShipX - 10, kShipY);
  update();
  // Shield 1 against power 30 destroys the ship and leaves the bullet 29; with the pods gone, only
  // the ship's box was tested.
  EXPECT_EQ(b.life().get(), 29);
  EXPECT_EQ(tested.size(), 1u);
}

}  // namespace

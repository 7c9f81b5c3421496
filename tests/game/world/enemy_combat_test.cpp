// The enemies update's second half (fire, mine, barrier, ship and pod
// contact) and the hit, kill and explosion-done routines.
#include <functional>

#include "game/flow/flow_vars.h"
#include "tests/game/world/world_kit.h"

namespace {

// Tests for the enemy update's contact handling and for the kill, hit and explosion-done routines,
// which are called directly through kit_call. The fixture swaps the update's box-test routine for
// a fake that answers "touching" only for the sprite pairs listed in touching_. Each test fills
// enemy slots with make, sets the ship, shield, barrier and pod globals, runs update() or an entry
// point, and then reads back life, flash, sprite and score, plus the calls recorded by the fire,
// ship-hit and item-drop fakes. A killed enemy shows throughout as life 1203 with sprite 0x60.
constexpr uint16_t kSeg = 0x0A90;
constexpr uint8_t kSprite = 0x34;
constexpr uint8_t kShipSprite = 0x7E;
constexpr int16_t kShipX = 100, kShipY = 100;

using Init = world_kit::EnemyInit;

// Which box test answers a hit: sprite a, sprite b, a's centre.
struct Touch {
  // Compared with the fake's first two arguments, in the order the update passes them, so swapping
  // a and b changes which test matches.
  uint16_t a, b;
  // Compared with arguments 2 and 3, the centre passed for sprite a.
  int16_t xa, ya;
};

// Adds the box-test fake and a fixed ship to the enemy-update harness, so the contact rules can be
// driven by listing pairs in touching_.
class EnemyCombatTest : public world_kit::EnemyUpdateTest {
 protected:
  void SetUp() override {
    EnemyUpdateTest::SetUp();
    // Replaces the box-test routine the update calls. Its recorded calls are inspected later for
    // their sprite argument (index 1) and their seventh argument (index 6).
    collide_ = &kit_intercept(0x0000, 0x2BB0, 7);
    // A box touches only when it is asked about the moving enemy's own
    // place: the update holds the slot in SI.
    collide_->action = [this](CpuState *c) {
      // The default answer is no contact. Any matching entry sets 1, so listing a pair twice
      // changes nothing.
      c->ax = 0;
      // SI holds the slot index during the update, so this reads the enemy currently being
      // processed.
      plyv::EnemySlot e = worldv::enemies[c->si];
      // Arguments 4 and 5 must equal the enemy's own place. A test asked about any other position,
      // such as after the enemy has become an explosion elsewhere, never reports contact.
      bool at_enemy = static_cast<int16_t>(farg16(c, 4)) == e.x().get() &&
                      static_cast<int16_t>(farg16(c, 5)) == e.y().get();
      for (const Touch &t : touching_) {
        if (at_enemy && farg16(c, 0) == t.a && farg16(c, 1) == t.b && static_cast<int16_t>(farg16(c, 2)) == t.xa &&
            static_cast<int16_t>(farg16(c, 3)) == t.ya)
          c->ax = 1;
      }
    };
    // The ship sits at (100, 100). The barrier and pod boxes below are placed relative to it.
    plyv::player_sprite.set(kShipSprite);
    plyv::player_x.set(kShipX);
    plyv::player_y.set(kShipY);
    // A shield of 5 lies inside the 1 to 1199 range in which ship contact counts, so ship tests
    // work without further setup.
    plyv::player_shield.set(5);
    flowv::score.set(0);
    flowv::sfx_hit_flag.set(0);
  }

  // Returns a handle to slot i filled by world_kit::make_enemy. Fields the Init leaves out take
  // make_enemy's defaults, which the tests read as life 5 at (160, 100).
  plyv::EnemySlot make(int i, const Init &s) { return world_kit::make_enemy(i, s); }

  // The ship, barrier and pod boxes as the update asks for them.
  Touch ship(uint8_t enemy_sprite = kSprite) const { return {kShipSprite, enemy_sprite, kShipX, kShipY}; }
  // The barrier pair puts the enemy sprite first and 0x97 second, centred ten left of the ship.
  // This is the reverse of ship(), where the ship's sprite comes first.
  Touch barrier(uint8_t enemy_sprite = kSprite) const { return {enemy_sprite, 0x97, kShipX - 10, kShipY}; }
  // Both pod pairs use sprite 0x9A first, centred at the barrier's x and 20 above or below the
  // ship's row.
  Touch upper_pod(uint8_t enemy_sprite = kSprite) const { return {0x9A, enemy_sprite, kShipX - 10, kShipY - 20}; }
  Touch lower_pod(uint8_t enemy_sprite = kSprite) const { return {0x9A, enemy_sprite, kShipX - 10, kShipY + 20}; }

  // Pairs the fake reports as touching. When empty, every box test answers no contact.
  std::vector<Touch> touching_;
  KitFake *collide_ = nullptr;
};

// Calls the routine at kSeg:0x1CD6 with the slot index as its only argument.
void kill(int e) { kit_call(kSeg, 0x1CD6, {static_cast<uint16_t>(e)}); }
// Calls the routine at kSeg:0x1C6A the same way.
void hit(int e) { kit_call(kSeg, 0x1C6A, {static_cast<uint16_t>(e)}); }

TEST_F(EnemyCombatTest, FireAgeByLevelAndStageGroup) {
  struct Case {
    uint8_t level, stage;
    int period;
  };
  // The period is 15 times the level for stages 0 to 2, and 15 less from stage 3 on. For example,
  // level 5 gives 75 in stage 1 and 60 in stage 4.
  const Case cases[] = {
      {3, 0, 45}, {3, 2, 45}, {3, 3, 30}, {3, 5, 30}, {5, 0, 75}, {5, 1, 75},
      {5, 4, 60}, {7, 2, 105}, {7, 3, 90}, {7, 5, 90},
  };
  for (const Case &k : cases) {
    flowv::option_level.set(k.level);
    flowv::stage_index.set(k.stage);
    for (int age = 0; age < 256; ++age) {
      fire_->calls.clear();
      // The update raises the age before checking it, so storing age - 1 tests the clock at age.
      // For age 0 the byte wraps from 255.
      make(11, {.age = static_cast<uint8_t>(age - 1)});
      update();
      // For level 3, stage 0 (period 45) the enemy fires at ages 10, 55, 100, 145, 190 and 235.
      bool fires = age % k.period == 10;
      EXPECT_EQ(fire_->calls.size(), fires ? 1u : 0u) << int(k.level) << "/" << int(k.stage) << " age " << age;
      if (fires && !fire_->calls.empty()) {
        // The fire routine's first argument is the slot that fires.
        EXPECT_EQ(fire_->calls[0].args[0], 11);
      }
    }
  }
}

TEST_F(EnemyCombatTest, WhoFiresByTheClocks) {
  struct Case {
    const char *what;
    uint8_t type, pattern, level, age;
    bool fires;
  };
  // The cadence firer 0x21 fires when age mod level is 1, never at 10: ages 1 and 6 on level 5,
  // age 4 on level 3, age 8 on level 7. Types 0x22, 0x24 and 0x25, any type with bit 7 set, and
  // mine 0x0D never fire on the clock.
  const Case cases[] = {
      {"type 20h at 10", 0x20, 7, 5, 10, true},
      {"type 21h not at 10", 0x21, 9, 5, 10, false},
      {"type 21h at 1", 0x21, 9, 5, 1, true},
      {"type 21h at 6", 0x21, 9, 5, 6, true},
      {"type 21h not at 7", 0x21, 9, 5, 7, false},
      {"type 21h at 4 on HARD", 0x21, 9, 3, 4, true},
      {"type 21h at 8 on EASY", 0x21, 9, 7, 8, true},
      {"type 22h never", 0x22, 10, 5, 10, false},
      {"type 24h never", 0x24, 14, 5, 10, false},
      {"type 25h never", 0x25, 7, 5, 10, false},
      {"type 85h with bit 7 never", 0x85, 1, 5, 10, false},
      {"type A1h with bit 7 not on the cadence", 0xA1, 9, 5, 1, false},
      {"a mine never on the clock", 0x0D, 5, 5, 10, false},
  };
  for (const Case &k : cases) {
    fire_->calls.clear();
    flowv::option_level.set(k.level);
    // A life of 100 keeps the enemy alive and tangible, so only the clock decides.
    make(3, {.life = 100, .type = k.type, .age = static_cast<uint8_t>(k.age - 1), .pattern = k.pattern});
    update();
    EXPECT_EQ(fire_->calls.size(), k.fires ? 1u : 0u) << k.what;
  }
}

TEST_F(EnemyCombatTest, MinesRunDownWithinThirtyPixelsOfTheShip) {
  struct Case {
    int16_t x;
    bool near;
  };
  // The distance test is strict on both sides: 29 pixels away counts, 30 does not.
  const Case cases[] = {{kShipX - 30, false}, {kShipX - 29, true}, {kShipX, true},
                        {kShipX + 29, true},  {kShipX + 30, false}};
  for (uint8_t pattern : {5, 6}) {
    for (const Case &k : cases) {
      flowv::score.set(0);
      // A y of 20 is far from the ship's row, so only the horizontal distance decides.
      plyv::EnemySlot e = make(2, {.x = k.x, .y = 20, .type = 0x09, .pattern = pattern});
      update();
      // A mine in range runs down exactly like a hit: it loses one life point, flashes and scores
      // 50.
      EXPECT_EQ(e.life().get(), k.near ? 4 : 5) << int(pattern) << " at " << k.x;
      EXPECT_EQ(e.flash().get(), k.near ? 1 : 0);
      EXPECT_EQ(flowv::score.get(), k.near ? 50u : 0u);
    }
  }
}

TEST_F(EnemyCombatTest, AMineOfFiveExplodesInTheFifthFrameWithoutContact) {
  plyv::barrier.set(3);
  plyv::pods_on.set(1);
  plyv::EnemySlot e = make(6, {.x = kShipX + 5, .y = 40, .type = 0x0D, .pattern = 5});
  // The mine loses one point per frame while it stays in range (5, 4, 3, 2, 1) and does not fire
  // while alive.
  for (int frame = 1; frame <= 4; ++frame) {
    update();
    EXPECT_EQ(e.life().get(), 5 - frame);
    EXPECT_EQ(fire_->calls.size(), 0u);
  }
  // The pairs cover both the old sprite and the explosion sprite 0x60. None of them answers,
  // because no contact is tested once the mine has died this frame.
  touching_ = {barrier(), upper_pod(), barrier(0x60), upper_pod(0x60)};
  update();
  EXPECT_EQ(e.life().get(), 1203);
  EXPECT_EQ(e.sprite().get(), 0x60);
  ASSERT_EQ(fire_->calls.size(), 1u) << "the death burst";
  EXPECT_EQ(fire_->calls[0].args[0], 6);
  // 300 points is five 50-point hits plus 50 for the kill.
  EXPECT_EQ(flowv::score.get(), 300u);
  EXPECT_EQ(plyv::barrier.get(), 3) << "no barrier contact in that frame";
  EXPECT_EQ(flowv::sfx_hit_flag.get(), 1);
}

// While the barrier holds charges, the only box test the update makes for contact is against the
// barrier sprite 0x97. Overlapping the ship alone therefore does nothing.
TEST_F(EnemyCombatTest, TheBarrierTakesTheContactAndTheShipIsNotTested) {
  plyv::barrier.set(3);
  touching_ = {ship()};
  plyv::EnemySlot e = make(0, {.life = 20});
  update();
  EXPECT_EQ(e.life().get(), 20) << "overlapping the ship, not the barrier";
  EXPECT_EQ(ship_hit_->calls.size(), 0u);
  EXPECT_EQ(plyv::barrier.get(), 3);
  for (const KitCall &call : collide_->calls) EXPECT_EQ(call.args[1], 0x97) << "only the barrier is tested";

  touching_ = {ship(), barrier()};
  update();
  EXPECT_EQ(e.life().get(), 19);
  EXPECT_EQ(e.flash().get(), 1);
  EXPECT_EQ(flowv::score.get(), 50u);
  // Three charges less one is 2, and the high bit marks the hit: 0x82.
  EXPECT_EQ(plyv::barrier.get(), 0x82);
  update();
  // The barrier is still touching, so a second charge goes. The high bit stays set.
  EXPECT_EQ(plyv::barrier.get(), 0x81) << "a charge a frame, the hit mark kept";
  EXPECT_EQ(ship_hit_->calls.size(), 0u);
  // Argument index 6 is 0 on these calls.
  EXPECT_EQ(collide_->calls.back().args[6], 0) << "box test only";
}

TEST_F(EnemyCombatTest, ShipContactCostsTheEnemyTenAndHitsTheShip) {
  struct Case {
    const char *what;
    int16_t life, shield;
    int16_t life_after;
    uint8_t flash;
    size_t ship_hits;
    uint32_t score;
  };
  // Ship contact takes ten life points with a flash but scores nothing, and hits the ship once. It
  // counts only for shields 1 to 1199. Life 10 falls to zero and becomes a kill, which scores 50
  // and clears the flash.
  const Case cases[] = {
      {"plenty of life", 25, 5, 15, 1, 1, 0},
      {"eleven", 11, 1, 1, 1, 1, 0},
      {"ten is a kill", 10, 5, 1203, 0, 1, 50},
      {"shield 0", 25, 0, 25, 0, 0, 0},
      {"shield 1199", 25, 1199, 15, 1, 1, 0},
      {"shield 1200", 25, 1200, 25, 0, 0, 0},
      {"shield negative", 25, -3, 25, 0, 0, 0},
  };
  touching_ = {ship()};
  for (const Case &k : cases) {
    ship_hit_->calls.clear();
    flowv::score.set(0);
    plyv::player_shield.set(k.shield);
    plyv::EnemySlot e = make(14, {.life = k.life});
    update();
    EXPECT_EQ(e.life().get(), k.life_after) << k.what;
    EXPECT_EQ(e.flash().get(), k.flash) << k.what;
    EXPECT_EQ(ship_hit_->calls.size(), k.ship_hits) << k.what;
    EXPECT_EQ(flowv::score.get(), k.score) << k.what;
  }
}

TEST_F(EnemyCombatTest, PodsCostTenWithoutAFlashAndCountOnce) {
  plyv::pods_on.set(1);
  // Both pods overlap, but only the upper one is tested after it strikes, so the enemy pays ten
  // once.
  touching_ = {upper_pod(), lower_pod()};
  plyv::EnemySlot e = make(1, {.life = 30});
  update();
  EXPECT_EQ(e.life().get(), 20);
  EXPECT_EQ(e.flash().get(), 0);
  // One call for the ship and one for the upper pod. The lower pod is skipped once the upper has
  // struck.
  ASSERT_EQ(collide_->calls.size(), 2u) << "ship, then the upper pod only";
  touching_ = {lower_pod()};
  update();
  EXPECT_EQ(e.life().get(), 10);
  update();
  // From 10, the pod's ten points reach zero and the enemy is killed, scoring 50.
  EXPECT_EQ(e.life().get(), 1203);
  EXPECT_EQ(flowv::score.get(), 50u);

  // With pods off, pod contact is not tested at all.
  plyv::pods_on.set(0);
  e = make(1, {.life = 30});
  update();
  EXPECT_EQ(e.life().get(), 30);
}

// The barrier stands in for the ship only: the pods still strike.
TEST_F(EnemyCombatTest, PodsStrikeWhileTheBarrierHoldsCharges) {
  plyv::pods_on.set(1);
  plyv::barrier.set(3);
  touching_ = {lower_pod()};
  // Starts at (150, 90) moving (-3, 2), so after the position step it stands at the lower pod's
  // centre (147, 92)... the contact test sees it there.
  plyv::EnemySlot e = make(1, {.life = 30, .x = 150, .y = 90, .dx = -3, .dy = 2});
  update();
  EXPECT_EQ(e.life().get(), 20);
  // The barrier pair is not touching, so no charge is spent.
  EXPECT_EQ(plyv::barrier.get(), 3);
}

TEST_F(EnemyCombatTest, ContactWearsTheTurretDownToFourWithoutKillingIt) {
  plyv::pods_on.set(1);
  touching_ = {ship(), upper_pod()};
  // With the boss at (254, -38), the turret is placed at (250, 30), the same place make gives it:
  // 4 left of and 68 below the boss.
  worldv::boss.x().set(254);
  worldv::boss.y().set(-38);
  plyv::EnemySlot t = make(5, {.life = 44, .move = 0x13, .x = 250, .y = 30, .type = 0x25, .lane = 1, .pattern = 7});
  update();
  // Ship contact and the upper pod each take ten in one frame: 44 - 20 = 24.
  EXPECT_EQ(t.life().get(), 24) << "ship and pod in one frame";
  update();
  EXPECT_EQ(t.life().get(), 4);
  for (int k = 0; k < 3; ++k) update();
  // Contact never takes the turret below 4, and never kills or scores for it.
  EXPECT_EQ(t.life().get(), 4);
  EXPECT_EQ(flowv::score.get(), 0u);

  // The barrier wears it by single points down to a free slot.
  plyv::barrier.set(10);
  touching_ = {barrier()};
  // Each barrier touch takes one point and scores 50: 4, 3, 2, 1, 0, giving 200 points. At zero
  // the slot is freed without a kill, drop or burst.
  for (int k = 0; k < 4; ++k) update();
  EXPECT_EQ(t.life().get(), 0);
  EXPECT_EQ(flowv::score.get(), 200u);
  EXPECT_EQ(item_drop_->calls.size(), 0u);
  EXPECT_EQ(fire_->calls.size(), 0u);
}

TEST_F(EnemyCombatTest, IntangibleEnemiesTakeNoTurn) {
  plyv::barrier.set(2);
  touching_ = {barrier()};
  // Lane 0x44 makes the slot intangible. Age 9 becomes 10, which would otherwise be a firing age
  // for the default type.
  plyv::EnemySlot e = make(7, {.life = 5, .move = 0x00, .lane = 0x44, .age = 9});
  update();
  EXPECT_EQ(collide_->calls.size(), 0u);
  EXPECT_EQ(fire_->calls.size(), 0u);
  EXPECT_EQ(e.life().get(), 5);
}

TEST_F(EnemyCombatTest, KillSetsTheExplosionAndFiresTheDeathBurst) {
  struct Case {
    uint8_t type, pattern, lane;
    int16_t life;
    bool killed, burst;
  };
  // Kills are refused for the turret (type 0x25 on lane 1) and for the intangible lane 0x44. Type
  // 0xA5 on lane 1 is killed, because bit 7 marks it as not a turret. A burst follows only for
  // 0x0D, 0x20, 0x21, 0x22 and 0xA5. A mine already exploding at 1201 is killed again.
  const Case cases[] = {
      {0x00, 0, 0, 3, true, false},      {0x0C, 4, 3, 3, true, false},     {0x0D, 5, 3, 3, true, true},
      {0x20, 7, 3, 300, true, true},     {0x21, 9, 3, 120, true, true},    {0x22, 10, 0, 3, true, true},
      {0x25, 7, 1, 44, false, false},    {0x05, 1, 0x44, 1, false, false}, {0xA5, 7, 1, 44, true, true},
      {0x0D, 5, 3, 1201, true, true},
  };
  for (const Case &k : cases) {
    fire_->calls.clear();
    // Starting from 100 shows the kill adding exactly 50.
    flowv::score.set(100);
    flowv::sfx_hit_flag.set(0);
    plyv::EnemySlot e = make(9, {.life = k.life, .type = k.type, .lane = k.lane, .pattern = k.pattern});
    e.flash().set(1);
    // Runs when the burst is fired, to check that the sprite and life are already set before the
    // fire routine is called.
    fire_->action = [e](CpuState *) {
      EXPECT_EQ(e.sprite().get(), 0x60) << "the burst sees the explosion sprite";
      EXPECT_EQ(e.life().get(), 1203);
    };
    kill(9);
    EXPECT_EQ(e.life().get(), k.killed ? 1203 : k.life) << int(k.type);
    EXPECT_EQ(e.sprite().get(), k.killed ? 0x60 : kSprite) << int(k.type);
    EXPECT_EQ(e.flash().get(), k.killed ? 0 : 1) << int(k.type);
    EXPECT_EQ(flowv::score.get(), k.killed ? 150u : 100u) << int(k.type);
    EXPECT_EQ(flowv::sfx_hit_flag.get(), k.killed ? 1 : 0) << int(k.type);
    EXPECT_EQ(fire_->calls.size(), k.burst ? 1u : 0u) << int(k.type);
  }
}

TEST_F(EnemyCombatTest, ARekillScoresAgainAndRestartsTheExplosion) {
  plyv::EnemySlot e = make(4, {.life = 3, .type = 0x0D, .pattern = 5});
  kill(4);
  // Puts the slot part way through its explosion before killing it again.
  e.life().set(1201);
  e.sprite().set(0x62);
  kill(4);
  EXPECT_EQ(e.life().get(), 1203);
  EXPECT_EQ(e.sprite().get(), 0x60);
  // Each kill scores 50, so two kills give 100, and the burst fires both times.
  EXPECT_EQ(flowv::score.get(), 100u);
  EXPECT_EQ(fire_->calls.size(), 2u);
}

TEST_F(EnemyCombatTest, HitsScoreFlashAndKillAtZero) {
  plyv::EnemySlot e = make(8, {.life = 2, .type = 0x01, .pattern = 1});
  // A hit takes one point, flashes and scores 50.
  hit(8);
  EXPECT_EQ(e.life().get(), 1);
  EXPECT_EQ(e.flash().get(), 1);
  EXPECT_EQ(flowv::score.get(), 50u);
  e.flash().set(0);
  hit(8);
  // The hit to zero scores 50 and then kills for another 50: 50 + 100 = 150. The kill clears the
  // flash.
  EXPECT_EQ(e.life().get(), 1203);
  EXPECT_EQ(e.flash().get(), 0);
  EXPECT_EQ(flowv::score.get(), 150u);

  // 0xFFFFFFF0 + 50 = 0x1_00000022. The score keeps 32 bits, so it wraps to 0x22.
  flowv::score.set(0xFFFFFFF0u);
  plyv::EnemySlot t = make(2, {.life = 1, .type = 0x25, .lane = 1, .pattern = 7});
  hit(2);
  // The hit still scores, but the refused kill leaves the turret at life 0 with its sprite
  // unchanged.
  EXPECT_EQ(t.life().get(), 0) << "the turret's kill is refused: the slot is simply free";
  EXPECT_EQ(t.sprite().get(), kSprite);
  EXPECT_EQ(flowv::score.get(), 0x22u) << "32-bit score";
}

TEST_F(EnemyCombatTest, ExplosionDoneDropsTheItemFirstThenFreesOrClosesHeavyTypes) {
  struct Case {
    uint8_t type;
    bool heavy;
  };
  // Of the types shown, 0x1D, 0x1F and 0x21 are heavy. 0x9D, which is 0x1D with bit 7 set, is not.
  const Case cases[] = {{0x1C, false}, {0x1D, true}, {0x1F, true}, {0x21, true},
                        {0x22, false}, {0x9D, false}, {0x00, false}};
  // The routine must pass the caller's DI through to the item drop.
  g_cpu.di = 0x0B;
  for (const Case &k : cases) {
    item_drop_->calls.clear();
    plyv::EnemySlot e = make(13, {.life = 1200, .move = 0x6E, .type = k.type});
    // Checks that the drop runs before the slot is freed or closed, while life is still 1200 and
    // the move word is untouched.
    item_drop_->action = [e](CpuState *) {
      EXPECT_EQ(e.life().get(), 1200);
      EXPECT_EQ(e.move().get(), 0x6E);
    };
    // Explosion-done entry point at kSeg:0x1BD5, called with the slot index.
    kit_call(kSeg, 0x1BD5, {13});
    ASSERT_EQ(item_drop_->calls.size(), 1u);
    EXPECT_EQ(item_drop_->calls[0].args[0], 13);
    EXPECT_EQ(item_drop_->calls[0].cpu.di, 0x0B);
    // Heavy types restart as a closing explosion, at life 1220 with sprite 0x63. All other types
    // free the slot.
    EXPECT_EQ(e.life().get(), k.heavy ? 1220 : 0) << int(k.type);
    EXPECT_EQ(e.sprite().get(), k.heavy ? 0x63 : kSprite) << int(k.type);
  }
}


// A plain world fixture with no fire fake, so the real burst and bullet spawn run.
class DeathBurstTest : public world_kit::WorldTest {};

// Counts bullet slots with nonzero life.
int live_bullets() {
  int n = 0;
  for (int i = 0; i < plyv::kBulletCount; ++i) n += plyv::bullets[i].life().get() != 0;
  return n;
}

// The kill shows the explosion sprite before the burst, and pattern 9 aims
// by the sprite: its four directions fall off the compass and the bullet
// spawn refuses them. Pattern 7 shows the burst itself gets through.
TEST_F(DeathBurstTest, TheCadenceFirersBurstFiresNothingAfterTheKill) {
  plyv::player_x.set(40);
  plyv::player_y.set(100);
  struct Case {
    uint8_t type, pattern;
    int bullets;
  };
  // Type 0x21 with pattern 9 leaves no bullets. Type 0x20 with pattern 7 leaves six.
  const Case cases[] = {{0x21, 9, 0}, {0x20, 7, 6}};
  for (const Case &k : cases) {
    // Clears every bullet so that each case counts only its own burst.
    for (int i = 0; i < plyv::kBulletCount; ++i) plyv::bullets[i].life().set(0);
    // Starts on sprite 0x0C, which the kill replaces with 0x60 before the burst.
    world_kit::make_enemy(3, {.life = 100, .x = 200, .y = 80, .type = k.type, .sprite = 0x0C, .pattern = k.pattern});
    kit_call(0x0A90, 0x1CD6, {3});
    EXPECT_EQ(worldv::enemies[3].life().get(), 1203);
    EXPECT_EQ(live_bullets(), k.bullets) << int(k.type);
  }
}

}  // namespace

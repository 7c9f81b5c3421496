/*
 * Tests the fire routine, which launches main volleys, pod shots and bombs into the 21 shot slots.
 * It also tests the per-frame shot loop: moving shots, testing contact with enemies and the boss,
 * applying damage, and freeing shots that leave the play field. As the cases show, slots 0–14 are
 * main shots, 15–18 pod shots and 19–20 bombs. A shot's life is also its power: hits subtract the
 * target's life from it, 1200 marks it exploded and 0 frees it. The fixture places the ship at
 * (100, 80) with straight level 1.
 */
#include <set>

#include "tests/game/player/weapons_kit.h"

namespace {

using namespace weapons_kit;

class ShotsTest : public WeaponsTest {
 protected:
  void SetUp() override {
    WeaponsTest::SetUp();
    ship(100, 80);
    plyv::weapon_level.set(1);
    plyv::weapon_type.set(plyv::kWeaponStraight);
  }
  static void fire() { kit_call(0x078E, 0x0080); }
  static int16_t life(int i) { return plyv::shots[i].life().get(); }
  // Every listed shot slot busy, the rest free.
  static void busy(const std::set<int> &slots) {
    // Listed slots get life 3 and all others 0, so each call rewrites all 21.
    for (int i = 0; i < plyv::kShotCount; ++i) plyv::shots[i].life().set(slots.count(i) ? 3 : 0);
  }
  // Main slot indices minus the given free ones.
  static std::set<int> main_slots_except(const std::set<int> &free) {
    std::set<int> out;
    for (int i = 0; i < plyv::kMainShotCount; ++i)
      if (!free.count(i)) out.insert(i);
    return out;
  }
};

// Pods fire one shot per side at ship y ± 20, each with life 1. The upper side uses slot 15, then
// 17; the lower uses 16, then 18. Each side takes its first free slot, a side with both slots busy
// fires nothing, and pods_on 0 fires no pod shot.
TEST_F(ShotsTest, PodShotsTakeTheFirstFreeSlotOfEachSide) {
  struct Case {
    const char *what;
    uint8_t pods;
    std::set<int> busy;
    std::set<int> filled;  // slots among 15..18 that receive a pod shot
  };
  const Case cases[] = {
      {"all free", 1, {}, {15, 16}},
      {"15 live", 1, {15}, {16, 17}},
      {"16 live", 1, {16}, {15, 18}},
      {"15 and 16 live", 1, {15, 16}, {17, 18}},
      {"upper side full", 1, {15, 17}, {16}},
      {"all live", 1, {15, 16, 17, 18}, {}},
      {"no pods", 0, {}, {}},
  };
  for (const Case &k : cases) {
    busy(k.busy);
    plyv::pods_on.set(k.pods);
    fire();
    for (int i = plyv::kFirstPodShot; i < plyv::kFirstBomb; ++i) {
      if (k.busy.count(i)) continue;
      EXPECT_EQ(life(i), k.filled.count(i) ? 1 : 0) << k.what << ", slot " << i;
      if (k.filled.count(i)) {
        bool upper = i == 15 || i == 17;
        EXPECT_EQ(plyv::shots[i].y().get(), upper ? 60 : 100) << k.what << ", slot " << i;
      }
    }
  }
}

// The bomb takes slot 19, else 20, with life 4; with both busy, none is launched.
TEST_F(ShotsTest, OneBombInTheFirstFreeBombSlot) {
  struct Case {
    std::set<int> busy;
    int bomb;  // -1: none
  };
  const Case cases[] = {{{}, 19}, {{19}, 20}, {{20}, 19}, {{19, 20}, -1}};
  for (const Case &k : cases) {
    busy(k.busy);
    fire();
    for (int i : {19, 20}) {
      if (k.busy.count(i)) continue;
      EXPECT_EQ(life(i), i == k.bomb ? 4 : 0) << "bomb slot " << i;
    }
    // The volley goes out whatever the bomb slots hold.
    EXPECT_EQ(life(14), 3);
    // Clearing the count keeps every pass under the volley cap.
    plyv::shots_in_flight.set(0);
  }
}

// 12 in flight at level 5 and 14 at level 3 launch, 14 ending at 17; 15 at level 5 or level 1 does
// not. A volley also needs three free main slots, and it adds 3 to the count.
TEST_F(ShotsTest, VolleyNeedsRoomUnderTheCapAndThreeFreeSlots) {
  struct Case {
    const char *what;
    uint8_t level;
    uint8_t in_flight;
    std::set<int> free;
    bool volley;
  };
  const Case cases[] = {
      {"12 in flight, 3 free", 5, 12, {2, 7, 11}, true},
      {"15 in flight", 5, 15, {2, 7, 11}, false},
      {"cap at level 1", 1, 15, {0, 1, 2, 3}, false},
      {"14 in flight", 3, 14, {0, 1, 2}, true},
      {"2 free", 5, 0, {4, 9}, false},
      {"none free", 5, 0, {}, false},
  };
  for (const Case &k : cases) {
    busy(main_slots_except(k.free));
    plyv::pods_on.set(1);
    plyv::weapon_level.set(k.level);
    plyv::shots_in_flight.set(k.in_flight);
    fire();
    EXPECT_EQ(plyv::shots_in_flight.get(), k.volley ? k.in_flight + 3 : k.in_flight) << k.what;
    for (int i : k.free) EXPECT_EQ(life(i) != 0, k.volley) << k.what << ", slot " << i;
    // Pods and the bomb do not depend on the volley.
    EXPECT_EQ(life(15), 1) << k.what;
    EXPECT_EQ(life(16), 1) << k.what;
    EXPECT_EQ(life(19), 4) << k.what;
  }
}

// Main shots go to slots 14, 13, 12 at ship y −3, +1, +5, with dx = (3 × width) >> 1. Life is 4 at
// level 3 and 5 at level 5. Pod shots get dx 20 and life 1; the bomb starts at y 90 with sprite
// 0x93, dx 7, dy 1.
TEST_F(ShotsTest, LaunchValues) {
  struct Shot {
    int slot;
    int16_t life;
    uint8_t sprite;
    int16_t x, y, dx, dy;
  };
  auto expect = [](const char *what, const Shot &w) {
    plyv::ProjectileSlot s = plyv::shots[w.slot];
    EXPECT_EQ(s.life().get(), w.life) << what << " " << w.slot;
    EXPECT_EQ(s.sprite().get(), w.sprite) << what << " " << w.slot;
    EXPECT_EQ(s.x().get(), w.x) << what << " " << w.slot;
    EXPECT_EQ(s.y().get(), w.y) << what << " " << w.slot;
    EXPECT_EQ(s.dx().get(), w.dx) << what << " " << w.slot;
    EXPECT_EQ(s.dy().get(), w.dy) << what << " " << w.slot;
  };
  plyv::pods_on.set(1);

  // Level 3 straight: sprite 80h, 12 wide, so 18 px per frame; the pods
  // fire the same sprite at twice the width of 7Fh, the bomb at 8Ch's width.
  busy({});
  plyv::weapon_level.set(3);
  fire();
  for (const Shot &w : {Shot{14, 4, 0x80, 100, 77, 18, 0}, Shot{13, 4, 0x80, 100, 81, 18, 0},
                        Shot{12, 4, 0x80, 100, 85, 18, 0}, Shot{15, 1, 0x80, 100, 60, 20, 0},
                        Shot{16, 1, 0x80, 100, 100, 20, 0}, Shot{19, 4, 0x93, 100, 90, 7, 1}})
    expect("straight", w);

  // Level 5 straight: 14 wide, (3 × 14) >> 1 = 21.
  busy({});
  plyv::weapon_level.set(5);
  plyv::shots_in_flight.set(0);
  fire();
  expect("level 5", Shot{14, 5, 0x81, 100, 77, 21, 0});
  expect("level 5 pod", Shot{15, 1, 0x81, 100, 60, 20, 0});

  // Spread at level 1 from a sprite 10 high: dx 10, dy -3, 0, 3.
  busy({});
  plyv::weapon_level.set(1);
  plyv::weapon_type.set(plyv::kWeaponSpread);
  plyv::shots_in_flight.set(0);
  fire();
  for (const Shot &w : {Shot{14, 3, 0x82, 100, 82, 10, -3}, Shot{13, 3, 0x82, 100, 82, 10, 0},
                        Shot{12, 3, 0x82, 100, 82, 10, 3}})
    expect("spread h 10", w);

  // A sprite 2 high puts the three on one track.
  kit_sprite_size(0x82, 8, 2);
  busy({});
  plyv::shots_in_flight.set(0);
  fire();
  for (const Shot &w : {Shot{14, 3, 0x82, 100, 82, 2, 0}, Shot{13, 3, 0x82, 100, 82, 2, 0},
                        Shot{12, 3, 0x82, 100, 82, 2, 0}})
    expect("spread h 2", w);
}

// ---- The shot loop. Shot sprite 7Fh is 10 × 4; enemies are 16 × 16.

TEST_F(ShotsTest, ShotPowerPiercesWhatItOutweighs) {
  struct Case {
    const char *what;
    int16_t power, hp;
    uint8_t type, lane;
    int16_t shot_after;  // 1200: exploded
    int16_t hp_after;
    bool flash, killed;
  };
  // More power than the enemy's life kills it, and the shot keeps the difference: 5 − 3 = 2. Equal
  // power kills and explodes the shot. Less power takes its value off the enemy, 5 − 3 = 2,
  // flashes the enemy and explodes the shot. Type 0x25 explodes the shot without damage. Lane 0x44
  // and enemy lives of 1200 or 1203 let the shot pass untouched.
  const Case cases[] = {
      {"5 against 3", 5, 3, 1, 0, 2, plyv::kLifeKilled, false, true},
      {"3 against 3", 3, 3, 1, 0, 1200, plyv::kLifeKilled, false, true},
      {"3 against 5", 3, 5, 1, 0, 1200, 2, true, false},
      {"turret", 5, 3, 0x25, 0, 1200, 3, false, false},
      {"type A5h is no turret", 5, 3, 0xA5, 0, 2, plyv::kLifeKilled, false, true},
      {"intangible", 5, 3, 1, 0x44, 5, 3, false, false},
      {"exploded", 5, 1200, 1, 0, 5, 1200, false, false},
      {"exploding", 5, 1203, 1, 0, 5, 1203, false, false},
  };
  for (const Case &k : cases) {
    // Kills accumulate across updates, so each case starts with an empty record.
    kill->calls.clear();
    shot(0, k.power, 0x7F, 100, 100);
    plyv::EnemySlot e = enemy(5, k.hp, 100, 100, kEnemySprite, k.type, k.lane);
    update();
    plyv::ProjectileSlot s = plyv::shots[0];
    EXPECT_EQ(s.life().get(), k.shot_after) << k.what;
    EXPECT_EQ(s.sprite().get(), k.shot_after == 1200 ? kBlast : 0x7F) << k.what;
    EXPECT_EQ(e.life().get(), k.hp_after) << k.what;
    EXPECT_EQ(e.flash().get(), k.flash ? 1 : 0) << k.what;
    EXPECT_EQ(killed(), k.killed ? std::vector<int>{5} : std::vector<int>{}) << k.what;
    plyv::shots[0].life().set(0);
  }
}

// Slots are taken in ascending order. Slot 3 leaves the enemy at 5 − 3 = 2 and explodes; slot 7
// then kills it and keeps 3 − 2 = 1.
TEST_F(ShotsTest, TwoShotsOnOneEnemyInOneFrame) {
  shot(3, 3, 0x7F, 100, 100);
  shot(7, 3, 0x7F, 100, 100);
  plyv::EnemySlot e = enemy(9, 5, 100, 100);
  update();
  EXPECT_EQ(plyv::shots[3].life().get(), 1200);
  EXPECT_EQ(plyv::shots[7].life().get(), 1);
  EXPECT_EQ(killed(), std::vector<int>{9});
  EXPECT_EQ(e.life().get(), plyv::kLifeKilled);
}

// Once exploded, a shot meets neither the enemies after the one that
// stopped it nor the boss behind them.
TEST_F(ShotsTest, AnExplodedShotHitsNothingFurther) {
  flowv::game_phase.set(flowv::kPhaseBoss);
  worldv::boss_vulnerable.set(1);
  boss(50, 120, 100);
  plyv::EnemySlot wounded = enemy(2, 5, 105, 100);
  plyv::EnemySlot behind = enemy(6, 1, 105, 100);
  shot(0, 3, 0x7F, 105, 100);
  update();
  EXPECT_EQ(plyv::shots[0].life().get(), 1200);
  // Enemy 2 is met first; it takes 3 off its 5 and explodes the shot.
  EXPECT_EQ(wounded.life().get(), 2);
  EXPECT_EQ(behind.life().get(), 1);
  EXPECT_TRUE(killed().empty());
  EXPECT_EQ(worldv::boss.life().get(), 50);
  EXPECT_TRUE(boss_hit->calls.empty());
}

// Shot 2 goes first: with power 5 it kills enemies 4 and 11 in that order and keeps 3. Shot 9 then
// kills enemy 6 and keeps 1.
TEST_F(ShotsTest, KillsComeInSlotOrderAndEnemyOrder) {
  shot(9, 3, 0x7F, 200, 50);
  shot(2, 5, 0x7F, 100, 100);
  enemy(11, 1, 100, 100);
  enemy(4, 1, 100, 100);
  enemy(6, 2, 200, 50);
  update();
  EXPECT_EQ(killed(), (std::vector<int>{4, 11, 6}));
  EXPECT_EQ(plyv::shots[2].life().get(), 3);
  EXPECT_EQ(plyv::shots[9].life().get(), 1);
}

// The shot is sprite A, moved before it is tested; the boss only in its fight.
TEST_F(ShotsTest, ContactTestArgumentsAndOrder) {
  // Records the seven arguments of each contact test.
  KitFake &test = kit_intercept(0x0000, 0x2BB0, 7);
  shot(0, 3, 0x7F, 90, 104, 10, -4);
  enemy(3, 4, 150, 60);
  boss(50, 200, 80);
  flowv::game_phase.set(flowv::kPhaseBoss);
  update();
  ASSERT_EQ(test.calls.size(), 2u);
  // The shot is tested at (100, 100), after its step of (10, −4); the last argument is 1 in both
  // calls.
  EXPECT_EQ(test.calls[0].args, (std::vector<uint16_t>{0x7F, kEnemySprite, 100, 100, 150, 60, 1}));
  EXPECT_EQ(test.calls[1].args, (std::vector<uint16_t>{0x7F, kBossSprite, 100, 100, 200, 80, 1}));
  test.calls.clear();
  // Outside the boss phase only the enemy is tested.
  for (uint8_t phase : {flowv::kPhasePlay, flowv::kPhaseWarning, flowv::kPhaseStageClear, flowv::kPhaseGameOver}) {
    flowv::game_phase.set(phase);
    shot(0, 3, 0x7F, 100, 100);
    update();
    EXPECT_EQ(test.calls.size(), 1u) << "phase " << int(phase);
    test.calls.clear();
  }
}

// The boss 40 wide at (120, 100): left edge L = 100; the band runs from
// x 96 to 112 and y 96 to 104, exclusive. Contact itself is taken as given.
TEST_F(ShotsTest, BossWeakPoint) {
  KitFake &test = kit_intercept(0x0000, 0x2BB0, 7);
  // set_ax makes the fake return test.ax, so each case decides contact itself.
  test.set_ax = true;
  kit_sprite_size(0x70, 20, 4);
  struct Case {
    const char *what;
    int16_t x, y;
    uint8_t sprite;
    uint8_t vulnerable;
    int16_t boss_life;
    uint8_t state, shrink;
    uint16_t contact;
    bool damage, explodes;
  };
  // The band test is exclusive at both ends and uses the shot's edges, with half sizes 5 and 2 for
  // 0x7F. At x 117 the left edge 112 meets the band's end and misses, while 116 hits; at 91 the
  // right edge 96 only touches the start. At y 106 the top edge sits on 104 and misses; 105 hits.
  // Damage, the hit response and the hit sound need contact, vulnerability and a boss life below
  // 1200. Any contact explodes the shot, except with state 4 and shrink 2.
  const Case cases[] = {
      {"on the band", 105, 100, 0x7F, 1, 50, 0, 0, 1, true, true},
      {"not vulnerable", 105, 100, 0x7F, 0, 50, 0, 0, 1, false, true},
      {"no contact", 105, 100, 0x7F, 1, 50, 0, 0, 0, false, false},
      {"boss dying", 105, 100, 0x7F, 1, 1210, 0, 0, 1, false, true},
      {"boss at 1200", 105, 100, 0x7F, 1, 1200, 0, 0, 1, false, true},
      {"far and scaled", 105, 100, 0x7F, 1, 50, 4, 2, 1, true, false},
      {"far at full size", 105, 100, 0x7F, 1, 50, 5, 1, 1, true, true},
      {"right edge on the band's end", 117, 100, 0x7F, 1, 50, 0, 0, 1, false, true},
      {"right edge one inside", 116, 100, 0x7F, 1, 50, 0, 0, 1, true, true},
      {"left edge on the band's start", 91, 100, 0x7F, 1, 50, 0, 0, 1, false, true},
      {"below the band", 105, 106, 0x7F, 1, 50, 0, 0, 1, false, true},
      {"just inside below", 105, 105, 0x7F, 1, 50, 0, 0, 1, true, true},
      {"above the band", 105, 94, 0x7F, 1, 50, 0, 0, 1, false, true},
  };
  // The response sees the boss's life already lowered.
  int16_t life_at_response = 0;
  boss_hit->action = [&](CpuState *) { life_at_response = worldv::boss.life().get(); };
  for (const Case &k : cases) {
    flowv::game_phase.set(flowv::kPhaseBoss);
    worldv::boss_vulnerable.set(k.vulnerable);
    boss(k.boss_life, 120, 100, k.state, k.shrink);
    flowv::sfx_hit_flag.set(0);
    boss_hit->calls.clear();
    test.ax = k.contact;
    shot(0, 3, k.sprite, k.x, k.y);
    update();
    // The damage equals the shot's power of 3.
    EXPECT_EQ(worldv::boss.life().get(), k.damage ? k.boss_life - 3 : k.boss_life) << k.what;
    EXPECT_EQ(boss_hit->calls.size(), k.damage ? 1u : 0u) << k.what;
    if (k.damage) {
      EXPECT_EQ(life_at_response, k.boss_life - 3) << k.what;
    }
    EXPECT_EQ(flowv::sfx_hit_flag.get(), k.damage ? 1 : 0) << k.what;
    EXPECT_EQ(plyv::shots[0].life().get(), k.explodes ? 1200 : 3) << k.what;
  }
  // Unsigned across: with L = 2 the band's start is -2, which reads as
  // 65534, so a shot spanning 0..20 misses it.
  boss(50, 22, 100);
  shot(0, 3, 0x70, 10, 100);
  update();
  EXPECT_EQ(worldv::boss.life().get(), 50);
  // With L = 10 a shot spanning -2..18 overlaps the band 6..22, but its
  // left edge reads as 65534, right of the band's end.
  boss(50, 30, 100);
  shot(0, 3, 0x70, 8, 100);
  update();
  EXPECT_EQ(worldv::boss.life().get(), 50);
}

// The boss's weak point through the real contact test: a scaled-down boss
// keeps taking the shot's power while the shot lingers.
TEST_F(ShotsTest, ShotLingeringOverAFarBoss) {
  flowv::game_phase.set(flowv::kPhaseBoss);
  worldv::boss_vulnerable.set(1);
  boss(50, 120, 100, 4, 3);
  // Each hit leaves the power-4 shot alive, so two frames take 8: 50 − 8 = 42.
  shot(0, 4, 0x7F, 105, 100);
  update();
  update();
  EXPECT_EQ(worldv::boss.life().get(), 42);
  EXPECT_EQ(boss_hit->calls.size(), 2u);
  EXPECT_EQ(plyv::shots[0].life().get(), 4);
}

// Sprite 7Fh: half sizes 5 and 2 on the bounds 0, 320, 0, 200.
TEST_F(ShotsTest, ShotOnABoundStaysOnePixelOutIsFreed) {
  // A shot is freed once an edge is one pixel past a bound. At x −5 the right edge sits on 0 and
  // the shot stays; at −6 it is freed. The same holds for 325/326 against 320, y −2/−3 against 0
  // and 202/203 against 200. Only main slot 0 lowers shots_in_flight; pod slot 15 does not.
  struct Case {
    int16_t x, y;
    bool freed;
  };
  const Case cases[] = {{-5, 100, false}, {-6, 100, true},  {325, 100, false}, {326, 100, true},
                        {100, -2, false}, {100, -3, true},  {100, 202, false}, {100, 203, true}};
  for (const Case &k : cases) {
    for (int slot : {0, 15}) {
      plyv::shots_in_flight.set(6);
      shot(slot, 3, 0x7F, k.x, k.y);
      update();
      EXPECT_EQ(plyv::shots[slot].life().get(), k.freed ? 0 : 3) << k.x << ", " << k.y << " slot " << slot;
      EXPECT_EQ(plyv::shots_in_flight.get(), k.freed && slot == 0 ? 5 : 6) << k.x << ", " << k.y << " slot " << slot;
      plyv::shots[slot].life().set(0);
    }
  }
}

// Life 1200 marks a shot exploded last frame, and the next update frees it. Only main slot 4
// lowers the count, from 3 to 2; pod slot 17 does not.
TEST_F(ShotsTest, MainShotsAreCountedDownOnce) {
  // Exploded last frame: freed now.
  plyv::shots_in_flight.set(3);
  plyv::shots[4].life().set(1200);
  plyv::shots[17].life().set(1200);
  update();
  EXPECT_EQ(plyv::shots[4].life().get(), 0);
  EXPECT_EQ(plyv::shots[17].life().get(), 0);
  EXPECT_EQ(plyv::shots_in_flight.get(), 2);

  // Explodes below the playfield and is freed at once, by the half sizes it
  // had before: the blast's would keep it.
  shot(4, 3, 0x7F, 100, 199, 0, 4);
  enemy(0, 5, 100, 205);
  update();
  EXPECT_EQ(plyv::shots[4].life().get(), 0);
  EXPECT_EQ(plyv::shots[4].sprite().get(), kBlast);
  EXPECT_EQ(plyv::shots_in_flight.get(), 1);
  // The freed slot is not counted down again.
  update();
  EXPECT_EQ(plyv::shots_in_flight.get(), 1);
}

// Slot 19 goes from (5, 1) to (4, 2) in one frame and moves by the new step to (104, 102); six
// frames leave it at (2, 4). Slot 20, started at dx 2, keeps (2, 1). Main slot 14 and pod slot 18
// keep their start, so only bomb slots slow.
TEST_F(ShotsTest, BombsDriftDownAsTheySlow) {
  shot(19, 4, 0x93, 100, 100, 5, 1);
  shot(20, 4, 0x93, 100, 50, 2, 1);
  shot(14, 4, 0x7F, 100, 150, 5, 1);
  shot(18, 1, 0x7F, 100, 180, 5, 1);
  update();
  plyv::ProjectileSlot b = plyv::shots[19];
  EXPECT_EQ(b.dx().get(), 4);
  EXPECT_EQ(b.dy().get(), 2);
  EXPECT_EQ(b.x().get(), 104);
  EXPECT_EQ(b.y().get(), 102);
  for (int i = 0; i < 5; ++i) update();
  EXPECT_EQ(b.dx().get(), 2);
  EXPECT_EQ(b.dy().get(), 4);
  EXPECT_EQ(plyv::shots[20].dx().get(), 2);
  EXPECT_EQ(plyv::shots[20].dy().get(), 1);
  for (int i : {14, 18}) {
    EXPECT_EQ(plyv::shots[i].dx().get(), 5) << i;
    EXPECT_EQ(plyv::shots[i].dy().get(), 1) << i;
  }
}

}  // namespace

// The enemies update's first half: the explosion count-down, the movement
// patterns, the position step and the removal off the playfield.
#include <vector>

#include "game/flow/flow_vars.h"
#include "tests/game/world/world_kit.h"

namespace {

// Tests for the enemy update's first half, as seen from outside. They cover the explosion
// count-down and the item drop that ends it, the movement patterns chosen by each slot's move
// word, the position step, and removal off the clip rectangle. The fixture sizes the sprites the
// patterns use and places the ship at (40, 100), which is the reference point for the side, row
// and homing rules. Each test fills slots with make, sometimes writes a path record with set_path,
// runs update(), and reads positions, velocities, lanes, ages and lives back. The recorded calls
// of the item-drop and fire fakes are checked as well.
constexpr uint16_t kSeg = 0x0A90;
// Segment that set_path writes its coordinate tables into.
constexpr uint16_t kPathSeg = 0x5000;
constexpr uint8_t kSprite = 0x34;  // 20 x 10
constexpr uint8_t kWideSprite = 0x6A;  // 32 x 8, also the emerger's

using Init = world_kit::EnemyInit;

class EnemyMovesTest : public world_kit::EnemyUpdateTest {
 protected:
  void SetUp() override {
    EnemyUpdateTest::SetUp();
    kit_sprite_size(kSprite, 20, 10);
    kit_sprite_size(kWideSprite, 32, 8);
    // 40 by 12, the upper boss arm's sprite, whose half width of 20 sets the arm's strike and
    // return speeds.
    kit_sprite_size(0x49, 40, 12);
    // The ship's sprite has no size, so nothing ever touches it.
    plyv::player_sprite.set(0xCF);
    // Patterns 4 and 5 compare against this x of 40 and this row of 100, and homing aims at this
    // point.
    plyv::player_x.set(40);
    plyv::player_y.set(100);
  }

  plyv::EnemySlot make(int i, const Init &s) { return world_kit::make_enemy(i, s); }

  // Writes path record k: the step count byte at offset 0, a far pointer to the x table at offset
  // 1, and one to the y table at offset 5. The x table sits at 0x100*k and the y table 0x80
  // further on, both in kPathSeg. Each y is stored as x + 1, so a test can check both coordinates
  // from one list. A count of 0x83 loops while 0x03 ends, as PathsStepByAgeAndLoopOrEnd shows.
  void set_path(int k, uint8_t count, std::vector<int16_t> xs) {
    GuestLoc rec = sysv::path_tables.row(static_cast<uint32_t>(k));
    uint16_t xo = static_cast<uint16_t>(0x100 * k), yo = static_cast<uint16_t>(0x100 * k + 0x80);
    wr8(rec.seg(), rec.off, count);
    GuestFar{rec.at(1)}.set(FarPtr{xo, kPathSeg});
    GuestFar{rec.at(5)}.set(FarPtr{yo, kPathSeg});
    for (size_t n = 0; n < xs.size(); ++n) {
      wr16(kPathSeg, static_cast<uint16_t>(xo + 2 * n), static_cast<uint16_t>(xs[n]));
      wr16(kPathSeg, static_cast<uint16_t>(yo + 2 * n), static_cast<uint16_t>(xs[n] + 1));
    }
  }
};

TEST_F(EnemyMovesTest, ExplosionCountsDownWhileMovingThenEnds) {
  // The explosion still moves by its velocity while it counts down.
  plyv::EnemySlot e = make(3, {.life = 1203, .move = 0x20, .dx = -5, .dy = 1});
  const int16_t lives[] = {1202, 1201, 1200};
  for (int16_t life : lives) {
    update();
    EXPECT_EQ(e.life().get(), life);
  }
  // Three steps of (-5, 1) from make's default place: 160 - 15 = 145, and 100 + 3 = 103.
  EXPECT_EQ(e.x().get(), 145);
  EXPECT_EQ(e.y().get(), 103);
  EXPECT_EQ(item_drop_->calls.size(), 0u);
  // At 1200 the item drop runs and the slot is freed before any step, so x stays 145.
  update();
  ASSERT_EQ(item_drop_->calls.size(), 1u);
  EXPECT_EQ(item_drop_->calls[0].args[0], 3);
  EXPECT_EQ(e.life().get(), 0);
  EXPECT_EQ(e.x().get(), 145) << "a freed slot does not move";
  EXPECT_EQ(fire_->calls.size(), 0u);
}

TEST_F(EnemyMovesTest, AHeavyEnemyMovesOnInItsClosingExplosion) {
  // At 1200 a heavy type restarts as a closing explosion (1220, sprite 0x63) and still takes its
  // step and ages: 160 - 2 = 158.
  plyv::EnemySlot e = make(0, {.life = 1200, .dx = -2, .type = 0x1D, .age = 7});
  update();
  EXPECT_EQ(e.life().get(), 1220);
  EXPECT_EQ(e.sprite().get(), 0x63);
  EXPECT_EQ(e.x().get(), 158);
  EXPECT_EQ(e.age().get(), 8);
}

TEST_F(EnemyMovesTest, AnExplodingEnemyThatLeavesThePlayfieldDropsNothing) {
  // 325 + 7 = 332 passes the right limit of 330, so the slot is freed in this frame. Later frames
  // call no drop.
  plyv::EnemySlot e = make(9, {.life = 1202, .move = 0xA0, .x = 325, .dx = 7});
  update();
  EXPECT_EQ(e.life().get(), 0);
  for (int k = 0; k < 4; ++k) update();
  EXPECT_EQ(item_drop_->calls.size(), 0u);
}

TEST_F(EnemyMovesTest, TurnsByTriggerAndByAgePerLane) {
  struct Case {
    const char *what;
    uint16_t move;
    uint8_t lane, age;  // before the update
    int16_t x, y, dx, dy;  // start values
    int16_t want_dx, want_dy;
  };
  // Move 3 turns at age 41 to dy -3 for lanes up to 3 and +3 from lane 4. Move 4 turns to (0, +3)
  // for upper lanes or (0, -3) for lower lanes once left of the ship's x, or at age 225 anyway.
  // Move 5 turns to (3, 0) once strictly past the ship's row, or at 226. Move 6 turns at 41 and
  // again at 57. Move 7 turns at 33 and 53. Move 8 on lane 1 turns at 89. An age that wraps to 0
  // turns nothing.
  const Case cases[] = {
      {"3 keeps its start to age 40", 3, 2, 39, 300, 62, -4, 0, -4, 0},
      {"3 upper turns at 41", 3, 2, 40, 300, 62, -4, 0, -4, -3},
      {"3 lower turns at 41", 3, 5, 40, 300, 137, -4, 0, -4, 3},
      {"3 lane 3 is the upper half", 3, 3, 40, 300, 87, -4, 0, -4, -3},
      {"3 lane 4 is the lower half", 3, 4, 40, 300, 112, -4, 0, -4, 3},
      {"4 right of the ship", 4, 0, 100, 300, 12, -3, 0, -3, 0},
      {"4 left of the ship, upper", 4, 0, 100, 30, 12, -3, 0, 0, 3},
      {"4 level with the ship", 4, 0, 100, 40, 12, -3, 0, -3, 0},
      {"4 one left of the ship", 4, 0, 100, 39, 12, -3, 0, 0, 3},
      {"4 left of the ship, lower", 4, 5, 100, 30, 137, -3, 0, 0, -3},
      {"4 never past the ship turns at 225", 4, 0, 224, 300, 12, -3, 0, 0, 3},
      {"4 never past the ship, lower, at 225", 4, 5, 224, 300, 137, -3, 0, 0, -3},
      {"4 not at 224", 4, 0, 223, 300, 12, -3, 0, -3, 0},
      {"5 upper above the ship row", 5, 1, 3, 40, 99, 0, 2, 0, 2},
      {"5 upper crossed the ship row", 5, 1, 3, 40, 101, 0, 2, 3, 0},
      {"5 lower below the ship row", 5, 6, 3, 40, 101, 0, -2, 0, -2},
      {"5 lower crossed the ship row", 5, 6, 3, 40, 99, 0, -2, 3, 0},
      {"5 lane 3 above the ship row", 5, 3, 3, 40, 99, 0, 2, 0, 2},
      {"5 lane 3 on the ship row", 5, 3, 3, 40, 100, 0, 2, 0, 2},
      {"5 lane 3 crossed the ship row", 5, 3, 3, 40, 101, 0, 2, 3, 0},
      {"5 lane 4 below the ship row", 5, 4, 3, 40, 101, 0, -2, 0, -2},
      {"5 lane 4 on the ship row", 5, 4, 3, 40, 100, 0, -2, 0, -2},
      {"5 lane 4 crossed the ship row", 5, 4, 3, 40, 99, 0, -2, 3, 0},
      {"5 at 226 wherever it is", 5, 1, 225, 40, 50, 0, 2, 3, 0},
      {"6 lane 5 keeps to 40", 6, 5, 39, 300, 137, -4, 0, -4, 0},
      {"6 lane 5 from 41", 6, 5, 40, 300, 137, -4, 0, 3, -3},
      {"6 lane 5 to 56", 6, 5, 55, 300, 137, 3, -3, 3, -3},
      {"6 lane 5 from 57", 6, 5, 56, 300, 137, 3, -3, -5, 0},
      {"6 lane 3 from 41 is upper", 6, 3, 40, 300, 87, -4, 0, 3, 3},
      {"6 lane 4 from 41 is lower", 6, 4, 40, 300, 112, -4, 0, 3, -3},
      {"7 lane 3 from 53 is upper", 7, 3, 52, 300, 87, 0, -2, 3, 3},
      {"7 lane 4 from 53 is lower", 7, 4, 52, 300, 112, 0, 2, 3, -3},
      {"7 lane 2 from 33", 7, 2, 32, 300, 62, -3, -2, 0, -2},
      {"7 lane 2 from 53", 7, 2, 52, 300, 62, 0, -2, 3, 3},
      {"7 lane 0 from 33", 7, 0, 32, 300, 12, -3, 2, 0, -2},
      {"7 lane 5 from 33", 7, 5, 32, 300, 137, -3, -2, 0, 2},
      {"7 lane 5 from 53", 7, 5, 52, 300, 137, 0, 2, 3, -3},
      {"7 after the age wraps", 7, 5, 255, 300, 137, 3, -3, 3, -3},
      {"8 lane 1 from 89", 8, 1, 88, 300, 37, 0, 0, 3, 0},
  };
  for (const Case &k : cases) {
    // The age given is one less than the age the rule sees, because the update raises it first.
    plyv::EnemySlot e = make(7, {.move = k.move, .x = k.x, .y = k.y, .dx = k.dx, .dy = k.dy, .lane = k.lane, .age = k.age});
    update();
    EXPECT_EQ(e.dx().get(), k.want_dx) << k.what;
    EXPECT_EQ(e.dy().get(), k.want_dy) << k.what;
    EXPECT_EQ(e.x().get(), k.x + k.want_dx) << k.what << ": the new velocity moves it in the same frame";
  }
}

// Each update turns the heading one compass step toward the ship's direction and takes that step's
// velocity pair. The same frame's move then uses it: heading 15 toward 0 gives (2, 2), moving (40,
// 50) to (42, 52).
TEST_F(EnemyMovesTest, HomingTurnsOneStepTheShortWayOnTheNumbers) {
  // Heading 15 (1, 2) with the ship straight below (direction 0).
  plyv::EnemySlot e = make(2, {.move = 9, .x = 40, .y = 50, .dx = 1, .dy = 2});
  update();
  EXPECT_EQ(e.dx().get(), 2) << "direction 14";
  EXPECT_EQ(e.dy().get(), 2);
  EXPECT_EQ(e.x().get(), 42);
  EXPECT_EQ(e.y().get(), 52);
  // Already on course: the velocity stays.
  e = make(2, {.move = 9, .x = 40, .y = 50, .dx = 0, .dy = 3});
  update();
  EXPECT_EQ(e.dx().get(), 0);
  EXPECT_EQ(e.dy().get(), 3);
  // The spawner's random start (-7, -2) is direction 5; the ship left and
  // level (4) turns it to 4.
  e = make(2, {.move = 9, .x = 200, .y = 100, .dx = -7, .dy = -2});
  update();
  EXPECT_EQ(e.dx().get(), -3);
  EXPECT_EQ(e.dy().get(), 0);
  // Heading 7 (-1, -2) with the ship up and to the left (6): the compass's
  // -212 hundredths truncate toward zero, to -2, not -3.
  plyv::player_x.set(150);
  plyv::player_y.set(50);
  e = make(2, {.move = 9, .x = 200, .y = 100, .dx = -1, .dy = -2});
  update();
  EXPECT_EQ(e.dx().get(), -2);
  EXPECT_EQ(e.dy().get(), -2);
}

TEST_F(EnemyMovesTest, EmergeSpeedsUpUntilTangible) {
  struct Case {
    uint8_t type;
    std::vector<int16_t> dxs;
    int dy_drop_update;  // 1-based, 0 none
  };
  // Types 0x05 and 0xA4 speed up from -5 to -12. Type 0x24 speeds up more slowly and drops its dy
  // by one on the fourth update. The starting dx of 99 is always overwritten.
  const Case cases[] = {
      {0x05, {-5, -6, -7, -8, -9, -10, -12, -12}, 0},
      {0x24, {-3, -4, -4, -5, -5, -6, -7, -7}, 4},
      {0xA4, {-5, -6, -7, -8, -9, -10, -12, -12}, 0},
  };
  for (const Case &k : cases) {
    plyv::EnemySlot e = make(4, {.move = 10, .x = 280, .y = 150, .dx = 99, .dy = -1, .type = k.type,
                                 .sprite = kWideSprite, .lane = 0x44, .age = 10});
    // Tracks the expected position and dy. Each update adds the new dx in the same frame.
    int16_t x = 280, dy = -1;
    for (size_t n = 0; n < k.dxs.size(); ++n) {
      update();
      if (static_cast<int>(n + 1) == k.dy_drop_update) --dy;
      x = static_cast<int16_t>(x + k.dxs[n]);
      EXPECT_EQ(e.dx().get(), k.dxs[n]) << int(k.type) << " update " << n + 1;
      EXPECT_EQ(e.dy().get(), dy) << int(k.type) << " update " << n + 1;
      EXPECT_EQ(e.x().get(), x) << int(k.type) << " update " << n + 1;
      // The age counts down one per update from 10. When it reaches 4, at the sixth update, the
      // lane falls from 0x44 to 0 and the enemy becomes tangible.
      EXPECT_EQ(e.lane().get(), n + 1 >= 6 ? 0 : 0x44) << int(k.type) << " update " << n + 1;
      EXPECT_EQ(e.age().get(), n + 1 >= 6 ? 4 : 10 - (n + 1)) << int(k.type) << " update " << n + 1;
    }
  }
  EXPECT_EQ(fire_->calls.size(), 0u) << "type 5 fires only once tangible, and not at age 5";
}

TEST_F(EnemyMovesTest, AnEmergeAtAgeZeroStopsOnTheMachinesDivideFault) {
  // Death tests re-run the test binary in the child process under this style.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    uint8_t type;
    const char *line;
  };
  const Case cases[] = {
      {0x05, "recomp fault 2 \\(div16\\) at image 0AF5B"},
      {0x24, "recomp fault 2 \\(div16\\) at image 0AFC1"},
  };
  for (const Case &k : cases) {
    // An emerging enemy at age 0xFF ends in the divide routine's fault.
    make(4, {.move = 10, .type = k.type, .sprite = kWideSprite, .lane = 0x44, .age = 0xFF});
    EXPECT_DEATH(
        {
          rt_trap = nullptr;
          update();
        },
        k.line);
  }
}

TEST_F(EnemyMovesTest, PathsStepByAgeAndLoopOrEnd) {
  // Path 1 loops with three steps. Move 12 follows it and ignores the slot's velocity.
  set_path(1, 0x83, {10, 20, 30});
  plyv::EnemySlot e = make(6, {.move = 12, .x = 10, .y = 11, .dx = 5, .dy = 5});
  // The index starts at the second entry, holds the last entry one extra frame, then wraps to the
  // first: 20, 30, 30, 10, and so on.
  const int16_t looping[] = {20, 30, 30, 10, 20, 30, 30, 10};
  for (int16_t x : looping) {
    update();
    EXPECT_EQ(e.x().get(), x) << "no position step";
    EXPECT_EQ(e.y().get(), x + 1);
    EXPECT_EQ(e.life().get(), 5);
  }
  // Path 3 has the same steps but ends. Move 14 follows it and frees the slot after the last step
  // without a drop.
  set_path(3, 0x03, {10, 20, 30});
  e = make(6, {.move = 14, .x = 10, .y = 11});
  update();
  EXPECT_EQ(e.x().get(), 20);
  update();
  EXPECT_EQ(e.x().get(), 30);
  update();
  EXPECT_EQ(e.life().get(), 0);
  EXPECT_EQ(e.x().get(), 30);
  EXPECT_EQ(item_drop_->calls.size(), 0u);
}

TEST_F(EnemyMovesTest, RidingWithTheSceneryFollowsTheInputBits) {
  struct Case {
    uint16_t input;
    int16_t y;
  };
  // Move 0xB1 adds one more to y for up and one less for down, on top of its dy of 2. When both
  // bits are set, up wins: 100 + 2 + 1 = 103.
  const Case cases[] = {
      {0, 102}, {sysv::kInputUp, 103}, {sysv::kInputDown, 101}, {sysv::kInputUp | sysv::kInputDown, 103},
  };
  for (const Case &k : cases) {
    sysv::input_bits.set(k.input);
    plyv::EnemySlot e = make(1, {.move = 0xB1, .x = 300, .y = 100, .dx = -8, .dy = 2});
    update();
    EXPECT_EQ(e.y().get(), k.y) << k.input;
    EXPECT_EQ(e.x().get(), 292);
  }
}

TEST_F(EnemyMovesTest, ArmsStrikeWhileTheBossIsLevelWithTheShip) {
  // The boss's row is compared with the ship's row of 100. A difference of 4 or less counts as
  // level.
  worldv::boss.x().set(250);
  plyv::player_y.set(100);
  // Five apart is not level: the arm is put beside the boss.
  worldv::boss.y().set(105);
  plyv::EnemySlot upper = make(0, {.move = 0x12, .x = 1, .y = 1, .type = 0x1B, .sprite = 0x49, .lane = 0});
  update();
  EXPECT_EQ(upper.lane().get(), 0);
  // An idle arm (lane 0) is placed 40 left of and 28 above the boss: 250 - 40 = 210, 105 - 28 =
  // 77.
  EXPECT_EQ(upper.x().get(), 210);
  EXPECT_EQ(upper.y().get(), 77);
  worldv::boss.y().set(95);
  update();
  EXPECT_EQ(upper.lane().get(), 0) << "five below is not level either";
  EXPECT_EQ(upper.y().get(), 67);
  // Four apart: strike, from where it stands.
  worldv::boss.y().set(104);
  update();
  // Lane 1 is the strike. It starts from the arm's current place, so the arm is not moved again in
  // this frame.
  EXPECT_EQ(upper.lane().get(), 1);
  EXPECT_EQ(upper.x().get(), 210);
  EXPECT_EQ(upper.y().get(), 67);
  // Reaching out 10 a frame (half width 20 less 10), closing by 4.
  update();
  EXPECT_EQ(upper.x().get(), 200);
  EXPECT_EQ(upper.y().get(), 71);
  upper.x().set(10);
  update();
  EXPECT_EQ(upper.lane().get(), 1) << "at the left edge, not past it";
  // Reaching x 0 keeps the strike going. Only a negative x turns the arm back.
  EXPECT_EQ(upper.x().get(), 0);
  upper.x().set(5);
  upper.y().set(71);
  update();
  // Past the edge, lane 2 starts at once with the first return step: 5 - 10 = -5 and 71 + 4 = 75.
  EXPECT_EQ(upper.lane().get(), 2) << "past the left edge";
  EXPECT_EQ(upper.x().get(), -5);
  EXPECT_EQ(upper.y().get(), 75);
  // Coming back 14 a frame (half width less 6) until level with its place.
  update();
  EXPECT_EQ(upper.x().get(), 9);
  EXPECT_EQ(upper.y().get(), 71);
  upper.x().set(195);
  update();
  EXPECT_EQ(upper.x().get(), 209);
  EXPECT_EQ(upper.lane().get(), 2) << "one short of its place";
  upper.x().set(196);
  update();
  EXPECT_EQ(upper.x().get(), 210);
  // 196 + 14 = 210 reaches the place, so lane 0 returns, with y 67 - 4 = 63 from this frame's
  // step.
  EXPECT_EQ(upper.y().get(), 63);
  EXPECT_EQ(upper.lane().get(), 0) << "exactly at its place";
  upper.lane().set(2);
  upper.x().set(200);
  update();
  // 200 + 14 = 214 overshoots and is clamped back to 210.
  EXPECT_EQ(upper.x().get(), 210);
  EXPECT_EQ(upper.lane().get(), 0);

  kit_sprite_size(0x4A, 40, 12);
  worldv::boss.y().set(150);
  // The lower arm uses sprite 0x4A, which has the same size as the upper arm's sprite.
  plyv::EnemySlot lower = make(1, {.move = 0x12, .type = 0x1C, .sprite = 0x4A, .lane = 1});
  lower.x().set(100);
  lower.y().set(150);
  update();
  EXPECT_EQ(lower.x().get(), 90);
  EXPECT_EQ(lower.y().get(), 146) << "the lower arm closes upward";
  lower.lane().set(0);
  update();
  EXPECT_EQ(lower.x().get(), 210);
  // The idle lower arm sits 28 below the boss: 150 + 28 = 178.
  EXPECT_EQ(lower.y().get(), 178);
}

TEST_F(EnemyMovesTest, TheTurretSitsBelowTheBossAndOnlyItsOwnMoveWordStays) {
  worldv::boss.x().set(400);
  worldv::boss.y().set(-300);
  plyv::EnemySlot turret = make(12, {.life = 44, .move = 0x13, .type = 0x25, .lane = 1});
  update();
  // The turret sits 4 left of and 68 below the boss: 400 - 4 = 396 and -300 + 68 = -232.
  EXPECT_EQ(turret.x().get(), 396);
  EXPECT_EQ(turret.y().get(), -232);
  EXPECT_EQ(turret.life().get(), 44);
  // Another type 0x25 slot with move word 0x33 is freed, while the turret with 0x13 keeps its
  // life.
  plyv::EnemySlot other = make(13, {.life = 44, .move = 0x33, .type = 0x25, .lane = 1});
  update();
  EXPECT_EQ(other.life().get(), 0);
  EXPECT_EQ(turret.life().get(), 44);
}

TEST_F(EnemyMovesTest, RemovalMarginsAreStrict) {
  struct Case {
    int16_t x, y;
    bool removed;
  };
  // The kept limits are x from -10 to 330 and y from -5 to 205. One step beyond any of them frees
  // the slot.
  const Case cases[] = {
      {330, 100, false}, {331, 100, true}, {-10, 100, false}, {-11, 100, true},
      {160, -5, false},  {160, -6, true},  {160, 205, false}, {160, 206, true},
  };
  for (const Case &k : cases) {
    // Starts one to the left with dx 1, so the limit is tested after the position step. Life 1201
    // counts down to 1200 if the slot is kept.
    plyv::EnemySlot e = make(8, {.life = 1201, .x = static_cast<int16_t>(k.x - 1), .y = k.y, .dx = 1});
    update();
    EXPECT_EQ(e.life().get(), k.removed ? 0 : 1200) << k.x << ", " << k.y;
  }
  // With clip_x_max at 200 the right limit becomes 210, so a still enemy at 211 is removed.
  sysv::clip_x_max.set(200);
  plyv::EnemySlot e = make(8, {.x = 211});
  update();
  EXPECT_EQ(e.life().get(), 0) << "the playfield is the clip rectangle";
}

TEST_F(EnemyMovesTest, ExplosionDoneSeesTheLastMovementNumberInDI) {
  g_cpu.di = 0x1234;
  g_cpu.si = 0x4321;
  make(0, {.life = 1200});
  // Move word 0x47 leaves DI at 7 for the next exploding slot.
  make(2, {.move = 0x47});
  make(5, {.life = 1200});
  // Move word 0x2E leaves DI at 14. That movement number follows path 3, which must exist for the
  // update to run.
  make(6, {.move = 0x2E, .x = 10, .y = 10, .lane = 0});
  set_path(3, 0x05, {1, 2, 3, 4, 5});
  make(9, {.life = 1200});
  update();
  // The drop runs for slots 0, 5 and 9, each ending its explosion at 1200.
  ASSERT_EQ(item_drop_->calls.size(), 3u);
  EXPECT_EQ(item_drop_->calls[0].cpu.di, 0x1234) << "before any slot moved: the caller's DI";
  EXPECT_EQ(item_drop_->calls[1].cpu.di, 7);
  EXPECT_EQ(item_drop_->calls[2].cpu.di, 14);
  // The update saves and restores both DI and SI around its walk over the slots.
  EXPECT_EQ(g_cpu.di, 0x1234) << "kept for the caller";
  EXPECT_EQ(g_cpu.si, 0x4321);
}

TEST_F(EnemyMovesTest, FreeSlotsAreLeftAlone) {
  // Life 0 and negative lives both count as free. These slots neither move nor age.
  make(3, {.life = 0, .move = 0, .dx = 4});
  make(4, {.life = -7, .move = 0, .dx = 4});
  update();
  EXPECT_EQ(worldv::enemies[3].x().get(), 160);
  EXPECT_EQ(worldv::enemies[4].age().get(), 0);
  EXPECT_EQ(worldv::enemies[4].life().get(), -7);
}


TEST_F(EnemyMovesTest, TheWalkOverTheSlotsTakesThePollBudget) {
  std::vector<uint32_t> at;
  kit_set_poll([&](CpuState *, uint32_t where) { at.push_back(where); });
  rt_poll_countdown = 1000;
  update();
  // Each of the 16 slots costs one poll step, even when every slot is free.
  EXPECT_EQ(1000 - rt_poll_countdown, 16) << "one back-edge per slot on an empty pool";
  rt_poll_countdown = 1;
  update();
  ASSERT_EQ(at.size(), 1u);
  // Linear address of kSeg:0x11D3, which is segment times 16 plus offset.
  EXPECT_EQ(at[0], 0x0A900u + 0x11D3u);
}

}  // namespace

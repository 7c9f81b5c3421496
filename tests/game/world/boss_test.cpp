// The boss set-up, the common update with its bounce and ram test, and the
// hit.
#include "tests/game/world/boss_kit.h"

namespace {

constexpr uint16_t kSeg = 0x05FC;

using boss_kit::BossTest;

void set_up() { kit_call(kSeg, 0x000A); }
void hit() { kit_call(kSeg, 0x156C); }

TEST_F(BossTest, SetUpPerStage) {
  struct Spawn {
    uint16_t type, lane, move;
    int16_t boss_x, boss_y;
  };
  struct Case {
    uint8_t stage;
    int16_t life, x, y, dx, dy;
    uint8_t state, vulnerable, shrink;
    std::vector<Spawn> spawns;
  };
  // This value is written into shrink before each set-up, so a case that still expects it shows
  // that the stage never writes shrink.
  constexpr uint8_t kUntouched = 0x55;
  const Case cases[] = {
      {0, 240, 380, 100, -1, -1, 0, 1, kUntouched, {}},
      {1, 220, 380, 100, -1, 1, 1, 0, 0, {{0x1B, 1, 0x12, 380, 100}, {0x1C, 1, 0x12, 380, 100}}},
      {2, 200, 264, 100, 0, 3, 4, 0, 16, {}},
      {3, 180, 380, 100, -3, 2, 0, 1, kUntouched, {}},
      {4, 340, 410, 100, -10, 0, 0, 0, kUntouched, {}},
      {5, 200, 380, 60, -1, 5, 0, 0, kUntouched, {{0x25, 1, 0x13, 380, 60}}},
  };
  const plyv::BossSlot &b = worldv::boss;
  std::vector<Spawn> seen;
  // The fake records the boss's place at each spawn call. That proves the boss is placed before
  // its parts are spawned.
  spawner_->action = [&](CpuState *) {
    const KitCall &k = spawner_->calls.back();
    seen.push_back({k.args[0], k.args[1], k.args[2], b.x().get(), b.y().get()});
  };
  for (const Case &k : cases) {
    seen.clear();
    flowv::stage_index.set(k.stage);
    flowv::game_phase.set(flowv::kPhaseWarning);
    // Every field gets a value the set-up never produces, so each expectation shows a write. The
    // phase should move from warning to boss.
    b.life().set(1);
    b.flash().set(1);
    b.counter().set(9);
    b.state().set(7);
    b.shrink().set(kUntouched);
    b.bullet_kind().set(0x66);
    worldv::boss_vulnerable.set(0x77);
    set_up();
    SCOPED_TRACE(testing::Message() << "stage " << int(k.stage));
    EXPECT_EQ(b.life().get(), k.life);
    EXPECT_EQ(b.sprite().get(), 0x10 + k.stage);
    EXPECT_EQ(b.x().get(), k.x);
    EXPECT_EQ(b.y().get(), k.y);
    EXPECT_EQ(b.dx().get(), k.dx);
    EXPECT_EQ(b.dy().get(), k.dy);
    EXPECT_EQ(b.flash().get(), 0);
    EXPECT_EQ(b.counter().get(), 0);
    EXPECT_EQ(b.state().get(), k.state);
    EXPECT_EQ(worldv::boss_vulnerable.get(), k.vulnerable);
    EXPECT_EQ(b.shrink().get(), k.shrink);
    EXPECT_EQ(b.bullet_kind().get(), 0x66) << "never written";
    EXPECT_EQ(flowv::game_phase.get(), flowv::kPhaseBoss);
    ASSERT_EQ(seen.size(), k.spawns.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].type, k.spawns[i].type);
      EXPECT_EQ(seen[i].lane, k.spawns[i].lane);
      EXPECT_EQ(seen[i].move, k.spawns[i].move);
      EXPECT_EQ(seen[i].boss_x, k.spawns[i].boss_x) << "placed after the boss";
      EXPECT_EQ(seen[i].boss_y, k.spawns[i].boss_y);
    }
  }
}

TEST_F(BossTest, SetUpWithoutARowLeavesTheWarningAlone) {
  // Stage 6 has no set-up row, so the call returns before writing the life or the phase and before
  // any spawn.
  flowv::stage_index.set(6);
  flowv::game_phase.set(flowv::kPhaseWarning);
  worldv::boss.life().set(1);
  set_up();
  EXPECT_EQ(worldv::boss.life().get(), 1);
  EXPECT_EQ(flowv::game_phase.get(), flowv::kPhaseWarning);
  EXPECT_TRUE(spawner_->calls.empty());
}

TEST_F(BossTest, HitScoresFlashesAndStartsTheDying) {
  struct Case {
    uint8_t stage;
    int16_t life;
    int16_t life_after, dx_after, dy_after;
    uint8_t counter_after;
  };
  // A positive life keeps life, counter and speed as they were; only score and flash change. Dying
  // starts at 0 or below, read as signed, which -32768 shows: life becomes 1210, counter 0 and dx,
  // dy become -1, 2, except on stage 4, which keeps its speed.
  const Case cases[] = {
      {0, 50, 50, 3, -4, 9},      {0, 1, 1, 3, -4, 9},       {0, 0, 1210, -1, 2, 0},
      {3, -4, 1210, -1, 2, 0},    {5, -32768, 1210, -1, 2, 0}, {4, 0, 1210, 3, -4, 0},
      {4, 7, 7, 3, -4, 9},
  };
  const plyv::BossSlot &b = worldv::boss;
  for (const Case &k : cases) {
    flowv::stage_index.set(k.stage);
    // 0xFFC0 + 100 = 0x10024 needs the carry into the high word.
    flowv::score.set(0xFFC0);
    b.life().set(k.life);
    b.flash().set(0);
    b.counter().set(9);
    b.dx().set(3);
    b.dy().set(-4);
    hit();
    SCOPED_TRACE(testing::Message() << "stage " << int(k.stage) << " life " << k.life);
    EXPECT_EQ(flowv::score.get(), 0xFFC0u + 100) << "a 32-bit addition";
    EXPECT_EQ(b.flash().get(), 1);
    EXPECT_EQ(b.life().get(), k.life_after);
    EXPECT_EQ(b.counter().get(), k.counter_after);
    EXPECT_EQ(b.dx().get(), k.dx_after);
    EXPECT_EQ(b.dy().get(), k.dy_after);
  }
}

}  // namespace

namespace {

void update() { kit_call(kSeg, 0x025C); }

// A boss with no behaviour (stage index 6) at the given place and speed.
const plyv::BossSlot &plain_boss(int16_t x, int16_t y, int16_t dx, int16_t dy, int16_t life = 100) {
  flowv::stage_index.set(6);
  const plyv::BossSlot &b = worldv::boss;
  b.life().set(life);
  b.sprite().set(0x10);
  b.state().set(0);
  b.counter().set(0);
  b.flash().set(0);
  b.x().set(x);
  b.y().set(y);
  b.dx().set(dx);
  b.dy().set(dy);
  return b;
}

TEST_F(BossTest, AnAbsentBossIsLeftAlone) {
  // The boss has life 0, and a touch answer is ready, yet nothing moves and no collision or bullet
  // call is made.
  const plyv::BossSlot &b = plain_boss(200, 100, -2, 3, 0);
  flowv::stage_index.set(0);
  collide_->ax = 1;
  update();
  EXPECT_EQ(b.x().get(), 200);
  EXPECT_EQ(b.y().get(), 100);
  EXPECT_EQ(b.counter().get(), 0);
  EXPECT_TRUE(collide_->calls.empty());
  EXPECT_TRUE(bullets_->calls.empty());
}

TEST_F(BossTest, ADyingBossOnlyTakesItsDyingStep) {
  // The dying routine is replaced by an empty fake, so any move, count or ram seen here would have
  // to come from the common update itself.
  KitFake &dying = kit_intercept(kSeg, 0x0F08, 0);
  const plyv::BossSlot &b = plain_boss(200, 100, -1, 2, 1210);
  // Stage 0 is used instead of plain_boss's stage 6, so a behaviour call would show up in the
  // bullet record.
  flowv::stage_index.set(0);
  b.counter().set(6);
  collide_->ax = 1;
  update();
  EXPECT_EQ(dying.calls.size(), 1u);
  EXPECT_EQ(b.x().get(), 200);
  EXPECT_EQ(b.y().get(), 100);
  EXPECT_EQ(b.counter().get(), 6);
  EXPECT_TRUE(collide_->calls.empty());
  EXPECT_TRUE(bullets_->calls.empty()) << "no behaviour";
}

TEST_F(BossTest, MovesCountsAndBouncesInsideTheFixedBand) {
  struct Case {
    int16_t y, dy, y_after, dy_after;
  };
  // Half height 32: the band is 32..168.
  const Case cases[] = {
      {35, -3, 32, -3},  {34, -3, 31, 3},   {-10, -3, -13, 3}, {-10, 3, -7, 3}, {165, 3, 168, 3},
      {166, 3, 169, -3}, {250, -3, 247, -3}, {20, 0, 20, 0},    {100, 16, 116, 16},
  };
  // The band stays 32..168 with clip_y_max at 150, so it does not follow the clip. The test is
  // made after the move and only turns dy toward the band: 34 - 3 = 31 flips dy to 3, while -10 +
  // 3 = -7 keeps 3, 250 - 3 = 247 keeps -3, and a zero dy stays 0.
  sysv::clip_y_max.set(150);
  for (const Case &k : cases) {
    const plyv::BossSlot &b = plain_boss(300, k.y, -7, k.dy);
    // A counter of 255 becomes 0, so the counter is one byte that wraps.
    b.counter().set(255);
    update();
    // A dx of -7 takes x from 300 to 293 in every case.
    EXPECT_EQ(b.x().get(), 293);
    EXPECT_EQ(b.y().get(), k.y_after) << k.y << " " << k.dy;
    EXPECT_EQ(b.dy().get(), k.dy_after) << k.y << " " << k.dy;
    EXPECT_EQ(b.counter().get(), 0) << "wraps";
  }
}

TEST_F(BossTest, TheRamHitsTheShipThenScoresAndFlashesWithoutCostingLife) {
  struct Case {
    const char *what;
    int16_t shield, life;
    uint8_t state;
    bool tested;
  };
  // States 0 and 3 ram but 4 does not. The shield must be from 1 to 1199 and the life below 1200,
  // and each boundary pair shows one limit.
  const Case cases[] = {
      {"in the fight", 5, 100, 0, true},      {"state 3", 5, 100, 3, true},
      {"far off", 5, 100, 4, false},          {"no shield left", 0, 100, 0, false},
      {"ship falling apart", 1200, 100, 0, false}, {"shield 1199", 1199, 100, 0, true},
      {"life 1200", 5, 1200, 0, false},       {"life 1199", 5, 1199, 0, true},
  };
  uint32_t score_at_ship_hit = 0;
  // This captures the score at the moment of the ship hit, to show that the score is added after
  // the hit.
  ship_hit_->action = [&](CpuState *) { score_at_ship_hit = flowv::score.get(); };
  for (const Case &k : cases) {
    collide_->calls.clear();
    ship_hit_->calls.clear();
    flowv::score.set(0);
    plyv::player_shield.set(k.shield);
    const plyv::BossSlot &b = plain_boss(100, 90, -2, 1, k.life);
    b.state().set(k.state);
    collide_->ax = 1;
    update();
    SCOPED_TRACE(k.what);
    ASSERT_EQ(collide_->calls.size(), k.tested ? 1u : 0u);
    EXPECT_EQ(ship_hit_->calls.size(), k.tested ? 1u : 0u);
    EXPECT_EQ(flowv::score.get(), k.tested ? 100u : 0u);
    EXPECT_EQ(b.flash().get(), k.tested ? 1 : 0);
    EXPECT_EQ(b.life().get(), k.life);
    if (k.tested) {
      EXPECT_EQ(score_at_ship_hit, 0u) << "the ship is hit first";
      // The boss is at (100 - 2, 90 + 1) = (98, 91) after its move.
      const std::vector<uint16_t> args = {boss_kit::kShipSprite, 0x10, 60, 100, 98, 91, 4};
      EXPECT_EQ(collide_->calls[0].args, args) << "ship first, the boss at its moved place, pixel test";
    }
  }
}

// The ram sees the state the behaviour left: a far boss that comes near
// this frame can already ram.
TEST_F(BossTest, TheRamComesAfterTheBehaviour) {
  const plyv::BossSlot &b = plain_boss(100, 90, 0, 0);
  // With shrink 1, the night behaviour brings the far boss near in this same update. The collision
  // call that follows shows the ram reads the state the behaviour left.
  flowv::stage_index.set(worldv::kStageNight);
  b.state().set(worldv::kBossStateFar);
  b.shrink().set(1);
  update();
  ASSERT_EQ(b.state().get(), 0);
  EXPECT_EQ(collide_->calls.size(), 1u);
}

TEST_F(BossTest, NoRamWithoutATouch) {
  // The kit's default collision answer of 0 means no touch: the test is made, but no hit, score or
  // flash follows.
  const plyv::BossSlot &b = plain_boss(100, 90, -2, 1);
  update();
  EXPECT_EQ(collide_->calls.size(), 1u);
  EXPECT_TRUE(ship_hit_->calls.empty());
  EXPECT_EQ(flowv::score.get(), 0u);
  EXPECT_EQ(b.flash().get(), 0);
}

}  // namespace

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
  spawner_->action = [&](CpuState *) {
    const KitCall &k = spawner_->calls.back();
    seen.push_back({k.args[0], k.args[1], k.args[2], b.x().get(), b.y().get()});
  };
  for (const Case &k : cases) {
    seen.clear();
    flowv::stage_index.set(k.stage);
    flowv::game_phase.set(flowv::kPhaseWarning);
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
  const Case cases[] = {
      {0, 50, 50, 3, -4, 9},      {0, 1, 1, 3, -4, 9},       {0, 0, 1210, -1, 2, 0},
      {3, -4, 1210, -1, 2, 0},    {5, -32768, 1210, -1, 2, 0}, {4, 0, 1210, 3, -4, 0},
      {4, 7, 7, 3, -4, 9},
  };
  const plyv::BossSlot &b = worldv::boss;
  for (const Case &k : cases) {
    flowv::stage_index.set(k.stage);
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

// Explosion and debris effects: spawn, update, clear and the finder.
#include <vector>

#include "game/flow/flow_vars.h"
#include "tests/game/world/world_kit.h"

namespace {

constexpr uint16_t kSeg = 0x05FC;

class EffectsTest : public world_kit::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // Every effect slot is empty, and the phase is one without the hit sound.
    for (int i = 0; i < worldv::kEffectCount; ++i) worldv::effects[i].life().set(0);
    flowv::game_phase.set(flowv::kPhasePlay);
  }
};

// The arguments go over as words, so a negative x travels as its two's complement.
void spawn(int16_t x, int16_t y, uint16_t sprite) {
  kit_call(kSeg, 0x1492, {static_cast<uint16_t>(x), static_cast<uint16_t>(y), sprite});
}

void update() { kit_call(kSeg, 0x1360); }

uint16_t find_free() {
  kit_call(kSeg, 0x1451);
  return g_cpu.ax;
}

TEST_F(EffectsTest, SpawnFillsTheLowestFreeSlot) {
  // Slots 0 and 2 are busy, and slot 4 holds -1, which the finder treats as taken.
  worldv::effects[0].life().set(1);
  worldv::effects[2].life().set(1);
  worldv::effects[4].life().set(-1);
  EXPECT_EQ(find_free(), 1);
  spawn(100, 50, 0x160);
  plyv::EffectSlot f = worldv::effects[1];
  EXPECT_EQ(f.life().get(), 1);
  EXPECT_EQ(f.sprite().get(), 0x60) << "low byte of the sprite only";
  EXPECT_EQ(f.x().get(), 100);
  EXPECT_EQ(f.y().get(), 50);
  EXPECT_EQ(f.dx().get(), -10);
  EXPECT_EQ(f.dy().get(), -4);
  EXPECT_EQ(f.effect_lifetime().get(), 3);
  spawn(-20, 7, 0x65);
  EXPECT_EQ(worldv::effects[3].life().get(), 1);
  EXPECT_EQ(worldv::effects[3].x().get(), -20);
  EXPECT_EQ(find_free(), 200) << "only a life of exactly 0 is free";
}

TEST_F(EffectsTest, DriftsThreeUpdatesAndIsFreedByTheFourth) {
  spawn(100, 50, 0x65);
  plyv::EffectSlot f = worldv::effects[0];
  // Each update adds dx -10 and dy -4 and counts the lifetime of 3 down by one.
  const int16_t expect[3][2] = {{90, 46}, {80, 42}, {70, 38}};
  for (const auto &p : expect) {
    update();
    EXPECT_EQ(f.life().get(), 1);
    EXPECT_EQ(f.x().get(), p[0]);
    EXPECT_EQ(f.y().get(), p[1]);
  }
  EXPECT_EQ(f.effect_lifetime().get(), 0);
  // The fourth update finds the lifetime at 0 and frees the slot instead of moving it.
  update();
  EXPECT_EQ(f.life().get(), 0);
  EXPECT_EQ(f.x().get(), 70) << "the freeing update does not move it";
}

TEST_F(EffectsTest, HitSoundOnlyInTheBossFightAndOnlyWhenASlotWasFound) {
  struct Case {
    uint8_t phase;
    int busy;
    uint8_t flag;
  };
  // The flag keeps 0x5A when no sound is asked. Only the boss phase with a slot found sets it to
  // 1; the paused boss phase and five busy slots do not.
  const Case cases[] = {
      {flowv::kPhaseBoss, 0, 1},        {flowv::kPhasePlay, 0, 0x5A},     {flowv::kPhaseGameOver, 0, 0x5A},
      {flowv::kPhasePausedBoss, 0, 0x5A}, {flowv::kPhaseBoss, 5, 0x5A},
  };
  for (const Case &k : cases) {
    for (int i = 0; i < worldv::kEffectCount; ++i) worldv::effects[i].life().set(i < k.busy ? 1 : 0);
    flowv::game_phase.set(k.phase);
    flowv::sfx_hit_flag.set(0x5A);
    spawn(10, 10, 0x63);
    EXPECT_EQ(flowv::sfx_hit_flag.get(), k.flag) << int(k.phase) << " busy " << k.busy;
  }
}

TEST_F(EffectsTest, ASixthSpawnChangesNothing) {
  // Five spawns fill the pool. The whole far segment is compared, so a write anywhere would show.
  for (int i = 0; i < 5; ++i) spawn(static_cast<int16_t>(10 * i), 20, 0x60);
  flowv::game_phase.set(flowv::kPhaseBoss);
  flowv::sfx_hit_flag.set(0);
  uint16_t fs = guest_seg(kFarSeg);
  std::vector<uint8_t> before = kit_peek(fs, 0, 0x10000);
  spawn(99, 99, 0x65);
  EXPECT_TRUE(kit_peek(fs, 0, 0x10000) == before);
}

TEST_F(EffectsTest, ClearedSlotsAreFreeButKeepDriftingUntilTheirLifetimeEnds) {
  spawn(100, 50, 0x65);
  spawn(200, 60, 0x65);
  // After one update the slots are at x 90 and 190 with a lifetime of 2. The clear zeroes only the
  // lives, and the next update still moves them to x 80 and y 52 and counts the lifetime down to
  // 1.
  update();
  kit_call(kSeg, 0x141F);
  for (int i = 0; i < worldv::kEffectCount; ++i) EXPECT_EQ(worldv::effects[i].life().get(), 0);
  EXPECT_EQ(worldv::effects[1].x().get(), 190) << "the clear writes only the life";
  update();
  EXPECT_EQ(worldv::effects[0].x().get(), 80);
  EXPECT_EQ(worldv::effects[1].y().get(), 52);
  EXPECT_EQ(worldv::effects[0].effect_lifetime().get(), 1);
}

}  // namespace

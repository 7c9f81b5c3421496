// The dying boss: its explosions, its fall out of the playfield and the
// end writes that clear the stage.
#include <string>
#include <vector>

#include "tests/game/world/boss_kit.h"

namespace {

constexpr uint16_t kSeg = 0x05FC;

class BossDeathTest : public boss_kit::BossTest {
 protected:
  // The values set here differ from what the stage end writes (song 2, clear speed 3). That lets
  // the checks inside the fakes below tell whether those writes came before each call.
  void SetUp() override {
    BossTest::SetUp();
    // The stage end puts the ship one ship width left of this edge, which gives 8 - 30 = -22 in
    // the first test.
    sysv::clip_x_min.set(8);
    sndv::music_song.set(1);
    flowv::clear_speed.set(40);
    // The song starts last, on the stage-clear song and phase with the boss
    // already gone; the columns are repaired before it.
    song_->action = [this](CpuState *) {
      log_.push_back("song");
      EXPECT_EQ(sndv::music_song.get(), 2) << "the song number is set before the call";
      EXPECT_EQ(flowv::game_phase.get(), flowv::kPhaseStageClear);
      EXPECT_EQ(flowv::clear_speed.get(), 3);
      EXPECT_EQ(worldv::boss.life().get(), 0);
      EXPECT_EQ(worldv::boss.state().get(), 0);
    };
    // Only some stages call this repair. Its log entry shows whether it ran and whether it came
    // before the song.
    columns_->action = [this](CpuState *) {
      log_.push_back("columns");
      EXPECT_EQ(worldv::boss.life().get(), 0) << "after the end writes";
      EXPECT_EQ(sndv::music_song.get(), 2);
    };
  }
  // A boss of the stage killed by a shot at (x, y).
  const plyv::BossSlot &kill(uint8_t stage, int16_t x, int16_t y, int16_t dx = 0, int16_t dy = 0) {
    flowv::stage_index.set(stage);
    const plyv::BossSlot &b = worldv::boss;
    b.sprite().set(static_cast<uint8_t>(0x10 + stage));
    b.state().set(3);
    b.x().set(x);
    b.y().set(y);
    b.dx().set(dx);
    b.dy().set(dy);
    // A life of 0 makes the hit routine start the dying. It sets the life to 1210, and on stages
    // 0, 3 and 5 it also sets dx -1 and dy 2 over what is passed here; stage 4 keeps the given
    // speed.
    b.life().set(0);
    kit_call(kSeg, 0x156C);
    return b;
  }
  void update() { kit_call(kSeg, 0x025C); }
  // Steps until the stage is cleared, with the sprite of each explosion.
  std::vector<uint16_t> run_to_end(int limit) {
    std::vector<uint16_t> sprites;
    // The loop stops in the step where the stage end writes life 0, so the vector's length counts
    // the steps. Each step is scripted two zero draws, because one step takes two draws, as the
    // first test shows.
    for (int i = 0; i < limit && worldv::boss.life().get() != 0; ++i) {
      rand_->script({0, 0});
      update();
      // Only the last effect of each step is kept. The record is cleared so the next step starts
      // empty.
      if (!effect_->calls.empty()) sprites.push_back(effect_->calls.back().args[2]);
      effect_->calls.clear();
    }
    return sprites;
  }
  std::vector<std::string> log_;
};

TEST_F(BossDeathTest, ABossSixtyFourHighSinksOutInSixtyEightSteps) {
  const plyv::BossSlot &b = kill(0, 200, 100);
  EXPECT_EQ(b.dx().get(), -1);
  EXPECT_EQ(b.dy().get(), 2);
  // These two draws place the first explosion; rand_->left() of 0 below shows that one step uses
  // both.
  rand_->script({70, 100});
  update();
  ASSERT_EQ(effect_->calls.size(), 1u);
  EXPECT_EQ(effect_->calls[0].args, (std::vector<uint16_t>{219, 73, 0x60})) << "x from a quarter left of the centre";
  EXPECT_EQ(rand_->left(), 0u);
  // One step moves the boss by its dying speed, from (200, 100) to (199, 102).
  EXPECT_EQ(b.counter().get(), 1);
  EXPECT_EQ(b.x().get(), 199);
  EXPECT_EQ(b.y().get(), 102);
  effect_->calls.clear();
  // Steps 2 to 45 stay small: before the move of step 45 the boss is at y 188, and 188 + 12 is not
  // above 200.
  std::vector<uint16_t> sprites = run_to_end(44);
  ASSERT_EQ(sprites.size(), 44u);
  for (uint16_t s : sprites) EXPECT_EQ(s, 0x60);
  // Step 46 is the first big one, at (155, 190) before its move.
  rand_->script({64, 81 + 80});
  update();
  EXPECT_EQ(effect_->calls.back().args, (std::vector<uint16_t>{195, 222, 0x63})) << "anywhere in the box";
  effect_->calls.clear();
  sprites = run_to_end(40);
  // The end comes in the step that takes y from 234 to 236, which is 68 steps of dy 2 from 100.
  ASSERT_EQ(sprites.size(), 22u) << "ends in step 68";
  for (uint16_t s : sprites) EXPECT_EQ(s, 0x63);
  EXPECT_EQ(b.counter().get(), 68);
  EXPECT_EQ(b.x().get(), 200 - 68) << "the last step still moves";
  EXPECT_EQ(b.y().get(), 100 + 136);
  EXPECT_EQ(b.life().get(), 0);
  EXPECT_EQ(b.state().get(), 0);
  EXPECT_EQ(flowv::game_phase.get(), flowv::kPhaseStageClear);
  EXPECT_EQ(sndv::music_song.get(), 2);
  EXPECT_EQ(flowv::clear_speed.get(), 3);
  EXPECT_EQ(plyv::player_x.get(), 8 - 30) << "a ship width left of the playfield";
  EXPECT_EQ(plyv::player_y.get(), 100);
  EXPECT_EQ(log_, (std::vector<std::string>{"song"}));
  // Life 0 makes the update leave the boss alone, so x stays at 132.
  update();
  EXPECT_EQ(b.x().get(), 132) << "gone";
}

TEST_F(BossDeathTest, ThePaintedBossExplodesWhereItStandsForFiftySixSteps) {
  const plyv::BossSlot &b = kill(4, 270, 100);
  EXPECT_EQ(b.dx().get(), 0);
  std::vector<uint16_t> sprites = run_to_end(100);
  ASSERT_EQ(sprites.size(), 56u);
  // Here y stays at 100, so the switch to big explosions at step 47 follows from the step count
  // alone, not from the row.
  for (int k = 1; k <= 56; ++k) EXPECT_EQ(sprites[k - 1], k <= 46 ? 0x60 : 0x63) << "step " << k;
  EXPECT_EQ(b.x().get(), 270);
  EXPECT_EQ(b.y().get(), 100);
  EXPECT_EQ(log_, (std::vector<std::string>{"columns", "song"}));
  EXPECT_EQ(flowv::game_phase.get(), flowv::kPhaseStageClear);
}

TEST_F(BossDeathTest, TheRowTestsAreUnsigned) {
  struct Case {
    int16_t y;
    size_t steps;
    uint16_t first_sprite;
  };
  // y_max 200, half height 32, a fifth 12.
  const Case cases[] = {
      {20, 1, 0x60},   // top above row 0: gone at once
      {32, 102, 0x60}, // top on row 0
      {189, 23, 0x63}, // 189 + 12 > 200
      {188, 24, 0x60},
  };
  // The end writes set the stage-clear phase, so each case first puts the boss phase back.
  for (const Case &k : cases) {
    flowv::game_phase.set(flowv::kPhaseBoss);
    log_.clear();
    // With dy 2, each case ends as y reaches 235 or 236: (236 - 32) / 2 = 102 steps and (236 -
    // 188) / 2 = 24 steps, while 189 takes 23 steps.
    kill(0, 200, k.y);
    std::vector<uint16_t> sprites = run_to_end(200);
    ASSERT_EQ(sprites.size(), k.steps) << k.y;
    EXPECT_EQ(sprites[0], k.first_sprite) << k.y;
    EXPECT_EQ(log_.size(), 1u);
  }
}

TEST_F(BossDeathTest, GameOverFreezesTheDyingBoss) {
  const plyv::BossSlot &b = kill(0, 200, 100);
  // The phase is set after the kill, so the boss is already dying, with life 1210, when the game
  // ends.
  flowv::game_phase.set(flowv::kPhaseGameOver);
  // A hundred updates in this phase take no draw, spawn no effect and leave the counter and the
  // place as the hit left them.
  for (int i = 0; i < 100; ++i) update();
  EXPECT_EQ(rand_->draws(), 0u);
  EXPECT_TRUE(effect_->calls.empty());
  EXPECT_EQ(b.counter().get(), 0);
  EXPECT_EQ(b.x().get(), 200);
  EXPECT_EQ(b.y().get(), 100);
  EXPECT_EQ(b.life().get(), 1210);
}

}  // namespace

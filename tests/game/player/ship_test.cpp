/*
 * Drives the ship's per-frame update and its reset, life-loss, hit and destruction routines in
 * segment 0x0D81, then checks their effects on the player record. The fixture resets the record
 * through the routine at 0x0002, and each frame goes through update(), which stores the input bits
 * before the call. Fire, special, debris and song routines are replaced by recording fakes, so
 * tests see whether and when they run and can read state from inside them. The steering limits
 * follow from the sprite half sizes, as the steering cases show.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/flow/flow_vars.h"
#include "game/player/player_vars.h"
#include "game/sound/sound_vars.h"
#include "game/system/system_vars.h"
#include "tests/game/player/player_kit.h"

namespace {

using namespace plyv;
using sysv::input_bits;

class ShipTest : public player_kit::PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // Each fake records calls instead of running the routine; debris keeps three arguments per
    // call, the others none.
    debris = &kit_intercept(0x05FC, 0x1492, 3);
    fire = &kit_intercept(0x078E, 0x0080, 0);
    special = &kit_intercept(0x078E, 0x054B, 0);
    song = &kit_intercept(0x030C, 0x002C, 0);
    // Half sizes: level 16 × 8, climbing 15 × 10, diving 14 × 6.
    kit_sprite_size(kShipLevel, 32, 16);
    kit_sprite_size(kShipClimbing, 30, 20);
    kit_sprite_size(kShipDiving, 28, 12);
    player_kit::set_play_field();
    flowv::option_level.set(flowv::kLevelNormal);
    flowv::option_shield.set(6);
    // The reset runs after the options because it copies option_shield into the shield. Sprite,
    // entry timer and position are set afterwards because reset zeroes the timer and leaves sprite
    // and position as they were.
    kit_call(0x0D81, 0x0002);
    player_sprite.set(kShipLevel);
    // kEntryDone skips the fly-in, so steering tests start with no drift and hits count.
    player_entry_timer.set(kEntryDone);
    player_x.set(100);
    player_y.set(100);
  }

  // The input is stored before the call because the update reads input_bits during the frame.
  void update(uint16_t input) {
    input_bits.set(input);
    kit_call(0x0D81, 0x00CE);
  }

  KitFake *debris, *fire, *special, *song;
};

// Reads byte i of the player record in guest memory.
uint8_t player_byte(int i) { return rd8(player.seg(), static_cast<uint16_t>(player.off + i)); }

TEST_F(ShipTest, ResetWritesTheRecordButLeavesSpriteAndPosition) {
  // Filling the record with 0xAA shows which bytes reset writes and which it keeps.
  for (int i = 0; i < kPlayerStateBytes; ++i) wr8(player.seg(), static_cast<uint16_t>(player.off + i), 0xAA);
  input_bits.set(0xFFFF);
  flowv::option_level.set(flowv::kLevelHard);
  flowv::option_shield.set(9);
  kit_call(0x0D81, 0x0002);

  EXPECT_EQ(player_shield.get(), 9);
  EXPECT_EQ(player_lives.get(), 3);
  EXPECT_EQ(player_flash.get(), 0);
  EXPECT_EQ(weapon_level.get(), 1);
  EXPECT_EQ(weapon_type.get(), kWeaponStraight);
  EXPECT_EQ(shots_in_flight.get(), 0);
  EXPECT_EQ(special_selected.get(), kSpecialFirst);
  EXPECT_EQ(pods_on.get(), 0);
  EXPECT_EQ(barrier.get(), 0);
  for (int i = 0; i < kSpecialCount; ++i) EXPECT_EQ(special_owned(i).get(), 0) << i;
  EXPECT_EQ(player_frame_count.get(), 0);
  EXPECT_EQ(player_entry_timer.get(), 0);
  EXPECT_EQ(player_sprite.get(), 0xAA);
  EXPECT_EQ(player_byte(9), 0xAA) << "the spare byte";
  EXPECT_EQ(player_x.get(), static_cast<int16_t>(0xAAAA));
  EXPECT_EQ(player_y.get(), static_cast<int16_t>(0xAAAA));
  // 0xFFFF becomes 0xFFBF, so only bit 0x40 goes.
  EXPECT_EQ(input_bits.get(), 0xFFBF) << "only the pad's select latch is cleared";
}

// The fly-in moves the ship 2 px per frame: −20 + 30 × 2 = 40, and the timer reaches kEntryDone on
// the thirtieth update.
TEST_F(ShipTest, FlyInDrifts60PixelsIn30Frames) {
  player_entry_timer.set(0);
  player_x.set(-20);
  for (int i = 0; i < 30; ++i) update(0);
  EXPECT_EQ(player_x.get(), 40);
  EXPECT_EQ(player_entry_timer.get(), kEntryDone);
  update(0);
  EXPECT_EQ(player_x.get(), 40) << "no drift once the fly-in is done";
  EXPECT_EQ(player_entry_timer.get(), kEntryDone);
}

TEST_F(ShipTest, HoldingLeftDuringTheFlyInSnapsOntoTheLimit) {
  player_entry_timer.set(0);
  player_x.set(-20);
  // −20 lies left of the level sprite's limit of 16, so the frame ends on the limit; the timer
  // still advances to 1.
  update(sysv::kInputLeft);
  EXPECT_EQ(player_x.get(), 16);
  EXPECT_EQ(player_entry_timer.get(), 1);
}

// Steps are 10 px sideways and 7 px up or down. The limit is checked on the position before the
// step: beyond it the ship snaps back, on it the ship stays, and anywhere inside it takes the full
// step, even past the limit. For the level sprite the limits are x 16..304 and y 8..192. Left wins
// over right and up over down. Up sets the climbing sprite, down the diving one, and no vertical
// input the level one.
TEST_F(ShipTest, SteeringLimitsOvershootAndSprites) {
  using namespace sysv;
  struct Case {
    const char *what;
    uint8_t sprite_before;
    uint16_t input;
    int16_t x, y;
    int16_t x_after, y_after;
    uint8_t sprite_after;
  };
  const Case cases[] = {
      {"still", kShipClimbing, 0, 100, 100, 100, 100, kShipLevel},
      {"left", kShipLevel, kInputLeft, 100, 100, 90, 100, kShipLevel},
      {"left 3 inside the limit overshoots", kShipLevel, kInputLeft, 19, 100, 9, 100, kShipLevel},
      {"left beyond the limit snaps back", kShipLevel, kInputLeft, 9, 100, 16, 100, kShipLevel},
      {"left on the limit", kShipLevel, kInputLeft, 16, 100, 16, 100, kShipLevel},
      {"right", kShipLevel, kInputRight, 100, 100, 110, 100, kShipLevel},
      {"right 4 inside overshoots", kShipLevel, kInputRight, 300, 100, 310, 100, kShipLevel},
      {"right beyond snaps back", kShipLevel, kInputRight, 310, 100, 304, 100, kShipLevel},
      {"right on the limit", kShipLevel, kInputRight, 304, 100, 304, 100, kShipLevel},
      {"left and right go left", kShipLevel, kInputLeft | kInputRight, 100, 100, 90, 100, kShipLevel},
      {"up climbs", kShipLevel, kInputUp, 100, 100, 100, 93, kShipClimbing},
      {"up 2 inside overshoots", kShipLevel, kInputUp, 100, 10, 100, 3, kShipClimbing},
      {"up beyond snaps back", kShipLevel, kInputUp, 100, 3, 100, 8, kShipClimbing},
      {"down dives", kShipLevel, kInputDown, 100, 100, 100, 107, kShipDiving},
      {"down 2 inside overshoots", kShipLevel, kInputDown, 100, 190, 100, 197, kShipDiving},
      {"down beyond snaps back", kShipLevel, kInputDown, 100, 197, 100, 192, kShipDiving},
      {"up and down go up", kShipLevel, kInputUp | kInputDown, 100, 100, 100, 93, kShipClimbing},
      {"diagonal", kShipLevel, kInputRight | kInputDown, 100, 100, 110, 107, kShipDiving},
      // The limits come from the sprite of the previous frame.
      {"left limit of the climbing sprite", kShipClimbing, kInputLeft, 15, 100, 15, 100, kShipLevel},
      {"top limit of the climbing sprite", kShipClimbing, kInputUp, 100, 10, 100, 10, kShipClimbing},
      {"bottom limit of the diving sprite", kShipDiving, kInputDown, 100, 194, 100, 194, kShipDiving},
  };
  for (const Case &k : cases) {
    player_sprite.set(k.sprite_before);
    player_x.set(k.x);
    player_y.set(k.y);
    update(k.input);
    EXPECT_EQ(player_x.get(), k.x_after) << k.what;
    EXPECT_EQ(player_y.get(), k.y_after) << k.what;
    EXPECT_EQ(player_sprite.get(), k.sprite_after) << k.what;
  }
  // No case holds fire or special, so neither fake runs.
  EXPECT_TRUE(fire->calls.empty());
  EXPECT_TRUE(special->calls.empty());
}

// Each frame adds 2 of fly-in drift to 10 for right, so fire sees x 112, 124, 136: the move comes
// first. The shot sound flag is still 0 inside the fire routine and reads 1 after the frame.
TEST_F(ShipTest, FireAndSpecialActInEveryFrameTheyAreHeldAfterTheMove) {
  std::vector<int16_t> x_at_fire;
  std::vector<uint8_t> sound_at_fire;
  fire->action = [&](CpuState *) {
    x_at_fire.push_back(player_x.get());
    sound_at_fire.push_back(flowv::sfx_shot_flag.get());
  };
  player_entry_timer.set(0);
  for (int i = 0; i < 3; ++i) {
    flowv::sfx_shot_flag.set(0);
    update(sysv::kInputFire | sysv::kInputRight);
    EXPECT_EQ(flowv::sfx_shot_flag.get(), 1) << "frame " << i;
  }
  EXPECT_EQ(x_at_fire, (std::vector<int16_t>{112, 124, 136}));
  EXPECT_EQ(sound_at_fire, (std::vector<uint8_t>{0, 0, 0})) << "the sound is asked for after the fire";
  EXPECT_TRUE(special->calls.empty());

  // The special routine runs once per held frame and leaves the shot sound unset.
  flowv::sfx_shot_flag.set(0);
  update(sysv::kInputSpecial);
  update(sysv::kInputSpecial);
  EXPECT_EQ(special->calls.size(), 2u);
  EXPECT_EQ(fire->calls.size(), 3u);
  EXPECT_EQ(flowv::sfx_shot_flag.get(), 0) << "the special asks for no shot sound";
}

// The pad routine is skipped while lpt_pad_enabled is 0. Once enabled, its input replaces the
// keyboard bits before steering reads them, so right from 100 gives 110 but the pad's left takes
// 110 back to 100.
TEST_F(ShipTest, PadIsReadOnlyWhenEnabledAndBeforeTheInputIsTested) {
  KitFake &pad = kit_intercept(0x0D81, 0x05DD, 0);
  pad.action = [](CpuState *) { input_bits.set(sysv::kInputLeft); };
  update(sysv::kInputRight);
  EXPECT_TRUE(pad.calls.empty());
  EXPECT_EQ(player_x.get(), 110);

  sysv::lpt_pad_enabled.set(1);
  update(sysv::kInputRight);
  EXPECT_EQ(pad.calls.size(), 1u);
  EXPECT_EQ(player_x.get(), 100) << "the pad's left replaced the keyboard's right";

  // A destroyed shield leaves the pad unread.
  player_shield.set(kShieldDestroyed);
  update(0);
  EXPECT_EQ(pad.calls.size(), 1u) << "not while falling apart";
}

// Mirrors the runtime rand step, seed × 214013 + 2531011 with bits 16–30 as the result. Seeded
// from crt_rand_seed, it predicts the values the falling routine draws.
uint32_t g_ref_seed;
int16_t ref_rand() {
  g_ref_seed = g_ref_seed * 214013u + 2531011u;
  return static_cast<int16_t>((g_ref_seed >> 16) & 0x7FFF);
}

// Each falling frame draws dy, then dx, and places debris inside the climbing sprite's box x ± 15,
// y ± 10: % 31 and % 21 give offsets 0..30 and 0..20. Whatever is held, the ship moves 2 right and
// 8 down, fire does nothing, and no life is lost while it is on screen.
TEST_F(ShipTest, FallingShedsDebrisInsideTheBoxYDrawnFirst) {
  KitFake &lose = kit_intercept(0x0D81, 0x03E3, 0);
  player_shield.set(kShieldDestroyed);
  player_sprite.set(kShipClimbing);  // half sizes 15 × 10
  player_entry_timer.set(5);
  crt_set_rand_seed(0x12345678);
  g_ref_seed = crt_rand_seed();
  for (int frame = 0; frame < 4; ++frame) {
    int16_t x = player_x.get(), y = player_y.get();
    update(sysv::kInputLeft | sysv::kInputFire);
    int16_t dy = ref_rand();
    int16_t dx = ref_rand();
    ASSERT_EQ(debris->calls.size(), size_t(frame + 1));
    const std::vector<uint16_t> &args = debris->calls.back().args;
    EXPECT_EQ(static_cast<int16_t>(args[0]), x - 15 + dx % 31) << frame;
    EXPECT_EQ(static_cast<int16_t>(args[1]), y - 10 + dy % 21) << frame;
    EXPECT_EQ(args[2], 0x65);
    EXPECT_EQ(player_x.get(), x + 2);
    EXPECT_EQ(player_y.get(), y + 8);
  }
  EXPECT_EQ(player_sprite.get(), kShipClimbing);
  EXPECT_EQ(player_entry_timer.get(), 5);
  EXPECT_TRUE(fire->calls.empty());
  EXPECT_TRUE(lose.calls.empty());
}

// Falling moves the ship 8 px down per frame. The life-loss routine runs only once y minus the
// half height 8 exceeds the bottom bound of 200.
TEST_F(ShipTest, ALifeIsLostOnlyOnceTheTopEdgeIsStrictlyBelowTheBottom) {
  KitFake &lose = kit_intercept(0x0D81, 0x03E3, 0);
  player_shield.set(kShieldFalling);
  player_y.set(200);  // 208 - 8 = 200: on the bottom edge
  update(0);
  EXPECT_TRUE(lose.calls.empty());
  update(0);  // 216 - 8 = 208
  EXPECT_EQ(lose.calls.size(), 1u);
}

// Each lost life takes 2 off the weapon level and stops at 1: 5, 3, 1, 1. Nine lives minus three
// calls leave six.
TEST_F(ShipTest, LostLivesStepTheWeaponLevelDown) {
  player_lives.set(9);
  weapon_level.set(5);
  const uint8_t expect[] = {3, 1, 1};
  for (uint8_t level : expect) {
    kit_call(0x0D81, 0x03E3);
    EXPECT_EQ(weapon_level.get(), level);
  }
  EXPECT_EQ(player_lives.get(), 6);
}

// With lives left, the routine takes one and refills the shield from option_shield. It places the
// ship at (−20, 100) with the level sprite and restarts the fly-in by zeroing the entry timer.
// Weapon type, shots in flight and the phase keep their values, and no song plays.
TEST_F(ShipTest, RespawnRefillsAndPlacesTheShip) {
  player_lives.set(2);
  player_shield.set(kShieldDestroyed);
  player_sprite.set(kShipDiving);
  player_flash.set(kFlashWhite);
  player_entry_timer.set(kEntryDone);
  weapon_type.set(kWeaponSpread);
  shots_in_flight.set(6);
  kit_call(0x0D81, 0x03E3);
  EXPECT_EQ(player_lives.get(), 1);
  EXPECT_EQ(player_shield.get(), 6);
  EXPECT_EQ(player_x.get(), -20);
  EXPECT_EQ(player_y.get(), 100);
  EXPECT_EQ(player_sprite.get(), kShipLevel);
  EXPECT_EQ(player_flash.get(), 0);
  EXPECT_EQ(player_entry_timer.get(), 0);
  EXPECT_EQ(weapon_type.get(), kWeaponSpread);
  EXPECT_EQ(shots_in_flight.get(), 6);
  EXPECT_EQ(flowv::game_phase.get(), 0);
  EXPECT_TRUE(song->calls.empty());
}

// Each pass resets lives and ownership. Below hard, only the owned flag at index 2, the one the
// selection 0x74 names, is cleared; on hard, every flag is.
TEST_F(ShipTest, HardLosesEverySpecialOtherLevelsOnlyTheSelectedOne) {
  for (uint8_t level : {flowv::kLevelHard, flowv::kLevelNormal, flowv::kLevelEasy}) {
    flowv::option_level.set(level);
    player_lives.set(5);
    for (int i = 0; i < kSpecialCount; ++i) special_owned(i).set(1);
    special_selected.set(0x74);
    kit_call(0x0D81, 0x03E3);
    for (int i = 0; i < kSpecialCount; ++i) {
      bool lost = level == flowv::kLevelHard || i == 2;
      EXPECT_EQ(special_owned(i).get(), lost ? 0 : 1) << "level " << int(level) << " weapon " << i;
    }
    EXPECT_EQ(special_selected.get(), 0x74) << "the selection still names the lost weapon";
  }
}

// The last life drops lives and shield to 0, switches to game over, uses a continue and starts the
// song while music_song already holds 3. No respawn follows, so x, weapon level and specials keep
// their values.
TEST_F(ShipTest, TheLastLifeEndsTheGame) {
  player_lives.set(1);
  player_shield.set(kShieldDestroyed);
  flowv::game_phase.set(flowv::kPhasePlay);
  flowv::continues_left.set(3);
  weapon_level.set(5);
  special_owned(0).set(1);
  uint8_t song_at_call = 0;
  song->action = [&](CpuState *) { song_at_call = sndv::music_song.get(); };
  kit_call(0x0D81, 0x03E3);
  EXPECT_EQ(player_lives.get(), 0);
  EXPECT_EQ(player_shield.get(), 0);
  EXPECT_EQ(flowv::game_phase.get(), flowv::kPhaseGameOver);
  EXPECT_EQ(flowv::continues_left.get(), 2);
  EXPECT_EQ(song->calls.size(), 1u);
  EXPECT_EQ(song_at_call, 3);
  EXPECT_EQ(player_x.get(), 100) << "no respawn";
  EXPECT_EQ(weapon_level.get(), 5);
  EXPECT_EQ(special_owned(0).get(), 1);
}

// A hit needs an entry timer of 30 or more and a positive shield. It takes one point and flashes
// white, as 1200 → 1199 and 11 → 10 show. Dropping from 1 gives kShieldDestroyed, which also
// clears pods and barrier and requests the hit sound. Shields of 0, below 0 or already destroyed
// are left alone without a flash.
TEST_F(ShipTest, HitsTakeOneShieldPointAndDestroyAtZero) {
  struct Case {
    const char *what;
    uint8_t entry_timer;
    int16_t shield;
    int16_t shield_after;
    uint8_t flash_after;
  };
  const Case cases[] = {
      {"fly-in", 29, 6, 6, 0},
      {"flying", 30, 6, 5, kFlashWhite},
      {"shield 1 destroys", 30, 1, kShieldDestroyed, kFlashWhite},
      {"game over", 30, 0, 0, 0},
      {"negative", 30, -3, -3, 0},
      {"1200 still counts", 30, 1200, 1199, kFlashWhite},
      {"falling apart", 30, kShieldDestroyed, kShieldDestroyed, 0},
      {"above 10 is not destroyed", 30, 11, 10, kFlashWhite},
  };
  for (const Case &k : cases) {
    player_entry_timer.set(k.entry_timer);
    player_shield.set(k.shield);
    player_flash.set(0);
    pods_on.set(1);
    barrier.set(10);
    flowv::sfx_hit_flag.set(0);
    kit_call(0x0D81, 0x0562);
    EXPECT_EQ(player_shield.get(), k.shield_after) << k.what;
    EXPECT_EQ(player_flash.get(), k.flash_after) << k.what;
    // Destruction effects come only with the step into kShieldDestroyed, not for a shield already
    // there.
    bool destroyed = k.shield_after == kShieldDestroyed && k.shield != kShieldDestroyed;
    EXPECT_EQ(pods_on.get(), destroyed ? 0 : 1) << k.what;
    EXPECT_EQ(barrier.get(), destroyed ? 0 : 10) << k.what;
    EXPECT_EQ(flowv::sfx_hit_flag.get(), destroyed ? 1 : 0) << k.what;
  }
}

// From timer 0, every hit before the thirtieth update is ignored; the first one after it counts.
TEST_F(ShipTest, HitsAreIgnoredForThe30FramesOfTheFlyIn) {
  player_entry_timer.set(0);
  for (int i = 0; i < 30; ++i) {
    kit_call(0x0D81, 0x0562);
    EXPECT_EQ(player_shield.get(), 6) << i;
    update(0);
  }
  kit_call(0x0D81, 0x0562);
  EXPECT_EQ(player_shield.get(), 5);
  EXPECT_EQ(player_flash.get(), kFlashWhite);
}

// The destruction routine at 0x0514 also honours the fly-in: at timer 29 it changes nothing.
TEST_F(ShipTest, DestructionIsIgnoredDuringTheFlyIn) {
  player_entry_timer.set(29);
  pods_on.set(1);
  kit_call(0x0D81, 0x0514);
  EXPECT_EQ(player_shield.get(), 6);
  EXPECT_EQ(pods_on.get(), 1);
  EXPECT_EQ(flowv::sfx_hit_flag.get(), 0);
}

}  // namespace

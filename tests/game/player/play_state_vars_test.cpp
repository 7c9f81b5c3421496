// The play-state accessors land on the guest bytes other routines (and the
// DOS program's data) use: pool bases and stride, record fields, the ship's
// record, the items and the flow variables.
#include <gtest/gtest.h>

#include "game/flow/flow_vars.h"
#include "game/player/player_vars.h"
#include "game/world/world_vars.h"
#include "runtime/loader.h"
#include "tests/support/testkit.h"

namespace {

// Each test resets the kit and reloads the program, so the load-image values are fresh. A non-zero
// load result stops the test.
class PlayStateVarsTest : public testing::Test {
 protected:
  void SetUp() override {
    kit_reset();
    ASSERT_EQ(mz_load(nullptr, 0x0800, nullptr, nullptr), 0);
  }
};

// Reads raw far-segment memory, bypassing the views, so each check compares a view with the bytes
// it should hit.
uint16_t far_word(uint16_t off) { return rd16(guest_seg(kFarSeg), off); }
uint8_t far_byte(uint16_t off) { return rd8(guest_seg(kFarSeg), off); }

template <class View>
uint16_t slot_off(const GuestArray<View> &pool, int i) {
  return pool[i].loc.off;
}

TEST_F(PlayStateVarsTest, PoolsSpanTheirRangesAt18BytesASlot) {
  struct Case {
    const char *name;
    uint16_t first, last_byte;
    uint16_t base, stride;
    int count;
  };
  // Bullets span 576 bytes, 32 slots of 18. Enemies start where bullets end and end where specials
  // start, and the boss record at 0x2DD0 lies between effects and shots.
  const Case cases[] = {
      {"bullets", 0x0000, 0x023F, plyv::bullets.base.off, plyv::bullets.stride, plyv::bullets.count},
      {"enemies", 0x0240, 0x035F, worldv::enemies.base.off, worldv::enemies.stride, worldv::enemies.count},
      {"specials", 0x0360, 0x03B9, plyv::specials.base.off, plyv::specials.stride, plyv::specials.count},
      {"effects", 0x2D74, 0x2DCD, worldv::effects.base.off, worldv::effects.stride, worldv::effects.count},
      {"shots", 0x2DF6, 0x2F6F, plyv::shots.base.off, plyv::shots.stride, plyv::shots.count},
      {"items", 0x2F9E, 0x2FBB, plyv::items.base.off, plyv::items.stride, plyv::items.count},
  };
  for (const Case &k : cases) {
    EXPECT_EQ(k.base, k.first) << k.name;
    // base + stride × count - 1 is the pool's last byte, so a wrong stride or count fails here.
    EXPECT_EQ(k.base + k.stride * k.count - 1, k.last_byte) << k.name;
  }
  EXPECT_EQ(slot_off(plyv::bullets, 31), 0x0000 + 31 * 18);
  EXPECT_EQ(slot_off(plyv::shots, 20), 0x2F5E);
  EXPECT_EQ(worldv::boss.loc.off, 0x2DD0);
  EXPECT_EQ(worldv::boss.loc.iseg, kFarSeg);
}

TEST_F(PlayStateVarsTest, ViewsReadTheSameBytesAtTheirOwnOffsets) {
  // A bullet's x is an enemy's fire pattern and lane.
  plyv::bullets[2].x().set(0x4407);
  auto as_enemy = guest_view<plyv::EnemySlot>(plyv::bullets[2].loc);
  // Little-endian: the low byte 0x07 is fire_pattern at offset 6, the high byte 0x44 is lane at
  // offset 7.
  EXPECT_EQ(as_enemy.fire_pattern().get(), 0x07);
  EXPECT_EQ(as_enemy.lane().get(), 0x44);

  auto e = worldv::enemies[3];
  e.life().set(-2);
  e.age().set(0x11);
  e.type().set(0x92);
  e.sprite().set(0x33);
  e.flash().set(1);
  e.move().set(0xA5C3);
  e.x().set(-5);
  e.y().set(0x0123);
  e.dx().set(0x0456);
  e.dy().set(-300);
  // Enemy 3 is at 0x0240 + 54. Its layout is life word 0, age 2, type 3, sprite 4, flash 5, move
  // word 8, x 0xA, y 0xC, dx 0xE and dy 0x10.
  uint16_t b = static_cast<uint16_t>(0x0240 + 3 * 18);
  EXPECT_EQ(far_word(b), 0xFFFE);
  EXPECT_EQ(far_byte(b + 2), 0x11);
  EXPECT_EQ(far_byte(b + 3), 0x92);
  EXPECT_EQ(far_byte(b + 4), 0x33);
  EXPECT_EQ(far_byte(b + 5), 1);
  EXPECT_EQ(far_word(b + 8), 0xA5C3);
  EXPECT_EQ(far_word(b + 0xA), 0xFFFB);
  EXPECT_EQ(far_word(b + 0xC), 0x0123);
  EXPECT_EQ(far_word(b + 0xE), 0x0456);
  EXPECT_EQ(far_word(b + 0x10), static_cast<uint16_t>(-300));

  auto s = plyv::specials[4];
  s.aux().set(100);
  s.kind().set(0x75);
  s.fx().set(-32000);
  s.fy().set(12345);
  // Special 4 is at 0x0360 + 72: aux word 2, kind byte 5, fx word 0xE, fy word 0x10.
  uint16_t sb = static_cast<uint16_t>(0x0360 + 4 * 18);
  EXPECT_EQ(far_word(sb + 2), 100);
  EXPECT_EQ(far_byte(sb + 5), 0x75);
  EXPECT_EQ(far_word(sb + 0xE), static_cast<uint16_t>(-32000));
  EXPECT_EQ(far_word(sb + 0x10), 12345);

  auto f = worldv::effects[1];
  f.effect_lifetime().set(3);
  f.x().set(40);
  f.dy().set(-4);
  // Effect 1 is at 0x2D74 + 18: lifetime byte 5, x word 6, dy word 0xC.
  EXPECT_EQ(far_byte(0x2D74 + 18 + 5), 3);
  EXPECT_EQ(far_word(0x2D74 + 18 + 6), 40);
  EXPECT_EQ(far_word(0x2D74 + 18 + 0xC), static_cast<uint16_t>(-4));

  worldv::boss.state().set(4);
  worldv::boss.shrink().set(16);
  worldv::boss.x().set(216);
  worldv::boss.dy().set(2);
  // Boss offsets from 0x2DD0: state +3, shrink +7, x +0xA, dy +0x10.
  EXPECT_EQ(far_byte(0x2DD3), 4);
  EXPECT_EQ(far_byte(0x2DD7), 16);
  EXPECT_EQ(far_word(0x2DDA), 216);
  EXPECT_EQ(far_word(0x2DE0), 2);
}

TEST_F(PlayStateVarsTest, ShipRecordFieldsAtTheirFarLocations) {
  struct Case {
    const char *name;
    uint16_t off;
    GuestU8 field;
  };
  const Case bytes[] = {
      {"player_lives", 0x2F76, plyv::player_lives},
      {"player_sprite", 0x2F77, plyv::player_sprite},
      {"player_flash", 0x2F78, plyv::player_flash},
      {"weapon_level", 0x2F79, plyv::weapon_level},
      {"weapon_type", 0x2F7A, plyv::weapon_type},
      {"shots_in_flight", 0x2F7B, plyv::shots_in_flight},
      {"special_selected", 0x2F7C, plyv::special_selected},
      {"pods_on", 0x2F7E, plyv::pods_on},
      {"barrier", 0x2F7F, plyv::barrier},
      {"special_owned[0]", 0x2F80, plyv::special_owned(0)},
      {"special_owned[4]", 0x2F84, plyv::special_owned(4)},
      {"player_frame_count", 0x2F85, plyv::player_frame_count},
      {"player_entry_timer", 0x2F86, plyv::player_entry_timer},
  };
  for (const Case &k : bytes) {
    k.field.set(0xA5);
    EXPECT_EQ(far_byte(k.off), 0xA5) << k.name;
    // Setting each byte back to 0 leaves the record cleared.
    k.field.set(0);
  }
  plyv::player_shield.set(-1);
  plyv::player_x.set(-20);
  plyv::player_y.set(0x1234);
  // The shield word sits before the lives byte, while x and y follow the entry timer as unaligned
  // words. The record's last byte is 0x2F8A.
  EXPECT_EQ(far_word(0x2F74), 0xFFFF);
  EXPECT_EQ(far_word(0x2F87), static_cast<uint16_t>(-20));
  EXPECT_EQ(far_word(0x2F89), 0x1234);
  EXPECT_EQ(plyv::player.off + plyv::kPlayerStateBytes, 0x2F8B);
}

TEST_F(PlayStateVarsTest, ItemsAreFiveByteRecords) {
  auto it = plyv::items[5];
  it.type().set(plyv::kItemFree);
  it.x().set(-7);
  it.y().set(0x0102);
  // Item 5 is at 0x2F9E + 5 × 5: type byte, x word, y word. kItemFree reads back as 0xC8.
  EXPECT_EQ(far_byte(0x2F9E + 25), 0xC8);
  EXPECT_EQ(far_word(0x2F9E + 26), static_cast<uint16_t>(-7));
  EXPECT_EQ(far_word(0x2F9E + 28), 0x0102);
  // These voice-table entries match the clips ItemsTest expects for 0x72 and 0x7B.
  EXPECT_EQ(plyv::item_voice_of(0x72).get(), 11);
  EXPECT_EQ(plyv::item_voice_of(0x7B).get(), 17);
}

TEST_F(PlayStateVarsTest, FlowVariablesAndTheirLoadImageValues) {
  // Read before any write, so these are the values the load leaves in place.
  EXPECT_EQ(flowv::option_level.get(), flowv::kLevelNormal);
  EXPECT_EQ(flowv::option_shield.get(), 6);
  EXPECT_EQ(flowv::spawn_tick.get(), 0);
  struct Case {
    const char *name;
    uint16_t off;
    GuestU8 field;
  };
  const Case far_bytes[] = {
      {"game_phase", 0x4324, flowv::game_phase},
      {"stage_index", 0x245B, flowv::stage_index},
      {"continues_left", 0x2FC7, flowv::continues_left},
      {"clear_speed", 0x2D73, flowv::clear_speed},
      {"sfx_shot_flag", 0x45CC, flowv::sfx_shot_flag},
      {"sfx_hit_flag", 0x45CD, flowv::sfx_hit_flag},
      {"sfx_pickup_flag", 0x45CE, flowv::sfx_pickup_flag},
      {"boss_vulnerable", 0x2FC6, worldv::boss_vulnerable},
  };
  for (const Case &k : far_bytes) {
    k.field.set(0x5A);
    EXPECT_EQ(far_byte(k.off), 0x5A) << k.name;
  }
  flowv::score.set(0x01020304);
  // The 32-bit score is stored low word first.
  EXPECT_EQ(far_word(0x456C), 0x0304);
  EXPECT_EQ(far_word(0x456E), 0x0102);
  flowv::script_step.set(256);
  EXPECT_EQ(far_word(0x2FBE), 256);
  flowv::script_cell_type(7, 255).set(0x80);
  flowv::script_cell_move(7, 255).set(0xB1);
  // Cell (7, 255) lands at 0x1444 + 4094, the type byte followed by the move byte.
  EXPECT_EQ(far_byte(0x1444 + 4094), 0x80);
  EXPECT_EQ(far_byte(0x1444 + 4095), 0xB1);
}

TEST_F(PlayStateVarsTest, StatusTextsInTheDataSegment) {
  // These texts live in the data segment, not the far segment used above, and weapon_name_x holds
  // one byte per special.
  uint16_t ds = guest_seg(kDataSeg);
  const char *names[] = {"SHADOW MISSILE", "FIRE COBRA", "FIRE BALL", "SEARCHING MISSILE", "SWEEPER"};
  const uint8_t xs[] = {103, 119, 123, 99, 131};
  for (int k = 0; k < plyv::kSpecialCount; ++k) {
    EXPECT_EQ(kit_peek_str(ds, flowv::weapon_names.row(k).off), names[k]);
    EXPECT_EQ(rd8(ds, static_cast<uint16_t>(flowv::weapon_name_x.off + k)), xs[k]);
  }
  EXPECT_EQ(kit_peek_str(ds, flowv::text_score_format.off), "%lu0");
  EXPECT_EQ(kit_peek_str(ds, flowv::text_stage_format.off), "STAGE %d");
  EXPECT_EQ(kit_peek_str(ds, flowv::text_shield_cell.off), "~");
  EXPECT_EQ(kit_peek_str(ds, flowv::text_lives_format.off), "%d");
}

}  // namespace

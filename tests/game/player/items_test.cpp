/*
 * Exercises the item routines: clearing the slots, finding a free one, dropping an item at an
 * enemy's position by the class of its move word, and the per-frame update. That update drifts
 * each item, frees those wholly off the playfield and applies those whose box touches the ship's.
 * SetUp gives the ship a 32 × 16 sprite and every item kind a 16 × 16 one, sets the 320 × 200
 * clip, puts the ship at (100, 100) and clears the items, so each test starts with every slot
 * free. The voice and kill routines are intercepted so their one argument can be logged.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/flow/flow_vars.h"
#include "game/player/player_vars.h"
#include "game/system/system_vars.h"
#include "game/world/world_vars.h"
#include "tests/game/player/player_kit.h"

namespace {

using namespace plyv;

constexpr int16_t kShipX = 100, kShipY = 100;  // ship 32 × 16: half 16 × 8
constexpr int16_t kAway = 250;

class ItemsTest : public player_kit::PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // The tests read the single argument as the clip number for voice and the enemy slot for kill.
    voice = &kit_intercept(0x113E, 0x007B, 1);
    kill = &kit_intercept(0x0A90, 0x1CD6, 1);
    kit_sprite_size(kShipLevel, 32, 16);
    for (int kind = kItemKindFirst; kind <= kItemKindLast; ++kind) kit_sprite_size(static_cast<uint8_t>(kind), 16, 16);
    player_kit::set_play_field();
    player_sprite.set(kShipLevel);
    player_x.set(kShipX);
    player_y.set(kShipY);
    kit_call(0x0D24, 0x0006);
  }

  void put(int slot, uint8_t kind, int16_t x, int16_t y) {
    items[slot].type().set(kind);
    items[slot].x().set(x);
    items[slot].y().set(y);
  }

  void enemy(int e, uint16_t move, int16_t x = 40, int16_t y = 60, uint8_t lane = 0) {
    EnemySlot s = worldv::enemies[e];
    s.move().set(move);
    s.x().set(x);
    s.y().set(y);
    s.lane().set(lane);
  }

  // The drop takes the enemy slot as its argument and a second enemy index from DI, whose record
  // can forbid the drop.
  void drop(int e, uint16_t di = 0) {
    g_cpu.di = di;
    kit_call(0x0D24, 0x0037, {static_cast<uint16_t>(e)});
  }

  void update() { kit_call(0x0D24, 0x0218); }

  std::vector<uint16_t> clips() const {
    std::vector<uint16_t> v;
    for (const KitCall &call : voice->calls) v.push_back(call.args[0]);
    return v;
  }

  KitFake *voice, *kill;
};

// Clearing writes kItemFree to each type and leaves x as it was.
TEST_F(ItemsTest, ClearFreesEverySlotAndKeepsThePositions) {
  for (int i = 0; i < kItemCount; ++i) put(i, 0x70, static_cast<int16_t>(i), 7);
  kit_call(0x0D24, 0x0006);
  for (int i = 0; i < kItemCount; ++i) {
    EXPECT_EQ(items[i].type().get(), kItemFree) << i;
    EXPECT_EQ(items[i].x().get(), i) << i;
  }
}

// The answer comes back in AX: kNoFreeSlot when full, else the lowest free index, 2 rather than 4.
TEST_F(ItemsTest, FinderAnswersTheLowestFreeSlot) {
  for (int i = 0; i < kItemCount; ++i) put(i, 0x70, 0, 0);
  kit_call(0x0D24, 0x01D2);
  EXPECT_EQ(g_cpu.ax, kNoFreeSlot);
  items[4].type().set(kItemFree);
  items[2].type().set(kItemFree);
  kit_call(0x0D24, 0x01D2);
  EXPECT_EQ(g_cpu.ax, 2);
}

TEST_F(ItemsTest, DropClassesByMoveWord) {
  struct Case {
    uint16_t move;
    int kind;  // -1: the slot stays free
  };
  // Classes are 32 wide: 32..63 give 0x7A, 64..95 0x79, 96..127 0x78 and 128..159 0x7B, while
  // below 32 and from 192 give nothing. 0x8020 is negative as a signed word.
  const Case cases[] = {{0, -1},    {15, -1},    {16, -1},    {31, -1},    {32, 0x7A}, {63, 0x7A},
                        {64, 0x79},  {95, 0x79},  {96, 0x78},  {127, 0x78}, {128, 0x7B}, {159, 0x7B},
                        {192, -1},   {255, -1},   {0x8020, -1}};
  for (const Case &k : cases) {
    kit_call(0x0D24, 0x0006);
    // Marking the position -1 shows whether the drop wrote it.
    items[0].x().set(-1);
    items[0].y().set(-1);
    enemy(3, k.move, 40, 60);
    uint32_t seed = crt_rand_seed();
    drop(3);
    // No fixed class consumes a random number.
    EXPECT_EQ(crt_rand_seed(), seed) << "no draw for move " << k.move;
    EXPECT_EQ(items[0].type().get(), k.kind < 0 ? kItemFree : k.kind) << "move " << k.move;
    // From 16 on (signed) the slot takes the position even when the class
    // leaves it free.
    bool placed = static_cast<int16_t>(k.move) >= 16;
    EXPECT_EQ(items[0].x().get(), placed ? 40 : -1) << "move " << k.move;
    EXPECT_EQ(items[0].y().get(), placed ? 60 : -1) << "move " << k.move;
  }
}

TEST_F(ItemsTest, TheRandomClassTakesExactlyOneDraw) {
  for (uint16_t move : {160, 191}) {
    uint32_t seed = crt_rand_seed();
    // One step of the run-time rand generator. The kind is 0x70 plus bits 16..30 of the new seed,
    // mod 8.
    uint32_t next = seed * 214013u + 2531011u;
    kit_call(0x0D24, 0x0006);
    enemy(0, move);
    drop(0);
    EXPECT_EQ(crt_rand_seed(), next);
    EXPECT_EQ(items[0].type().get(), 0x70 + ((next >> 16) & 0x7FFF) % 8) << move;
  }
}

// With every slot taken, even the random class draws nothing and writes no position.
TEST_F(ItemsTest, FullSlotsDropNothingAndDrawNothing) {
  for (int i = 0; i < kItemCount; ++i) put(i, 0x7B, 0, 0);
  enemy(0, 160);
  uint32_t seed = crt_rand_seed();
  drop(0);
  EXPECT_EQ(crt_rand_seed(), seed);
  for (int i = 0; i < kItemCount; ++i) EXPECT_EQ(items[i].x().get(), 0) << i;
}

TEST_F(ItemsTest, TheEnemyInDiCanForbidTheDrop) {
  struct Case {
    const char *what;
    uint16_t di;
    uint16_t move;
    uint8_t lane;
    bool drops;
  };
  // Move 13 forbids the drop only with lane 2 on an ordinary enemy, but also with lane 7 at index
  // 16. That index lies at 0x0240 + 16 × 18 = 0x0360, the first special record.
  const Case cases[] = {
      {"move 13, lane 2", 5, 13, 2, false},
      {"move 13, lane 1", 5, 13, 1, true},
      {"move 12, lane 2", 5, 12, 2, true},
      {"move 13 on the special slot past the enemies", 16, 13, 7, false},
  };
  for (const Case &k : cases) {
    kit_call(0x0D24, 0x0006);
    enemy(0, 32);
    GuestLoc other = worldv::enemies[k.di].loc;
    // Writes raw bytes because index 16 is past the enemy pool: the move word at offset 8, the
    // lane byte at offset 7.
    wr16(other.seg(), static_cast<uint16_t>(other.off + 8), k.move);
    wr8(other.seg(), static_cast<uint16_t>(other.off + 7), k.lane);
    drop(0, k.di);
    EXPECT_EQ(items[0].type().get() != kItemFree, k.drops) << k.what;
    drop(0, 0);
    // The forbid depends only on DI: the same enemy drops once DI is 0.
    EXPECT_NE(items[0].type().get(), kItemFree) << k.what << ": another DI drops";
  }
}

TEST_F(ItemsTest, ThreeDropsIntoOneFreeSlot) {
  // Slots 0..4 are taken, so the first drop fills slot 5, the last slot, and the other two find
  // none free.
  for (int i = 0; i < 5; ++i) put(i, 0x78, 0, 0);
  enemy(2, 32, 11, 12);
  enemy(5, 64, 21, 22);
  enemy(9, 96, 31, 32);
  for (int e : {2, 5, 9}) drop(e, 0);
  EXPECT_EQ(items[5].type().get(), 0x7A);
  EXPECT_EQ(items[5].x().get(), 11);
}

TEST_F(ItemsTest, ItemsDriftLeftAndGoOnceWhollyOffThePlayfield) {
  put(0, 0x7A, 20, 30);
  std::vector<int16_t> xs;
  // The loop stops as soon as the slot is freed.
  for (int frame = 0; frame < 10 && items[0].type().get() != kItemFree; ++frame) {
    update();
    xs.push_back(items[0].x().get());
  }
  // Items drift 3 px a frame and x is the box's centre. At -10 the box ends at -2, wholly left of
  // 0, so that frame frees it.
  EXPECT_EQ(xs, (std::vector<int16_t>{17, 14, 11, 8, 5, 2, -1, -4, -7, -10}));
  EXPECT_EQ(items[0].type().get(), kItemFree);

  // y does not drift, so an edge on 0 or 200 keeps the item and one pixel further frees it.
  for (int16_t y : {-9, 209}) {
    put(1, 0x7A, 100, y);
    update();
    EXPECT_EQ(items[1].type().get(), kItemFree) << y;
  }
  for (int16_t y : {-8, 208}) {
    put(1, 0x7A, 100, y);
    update();
    EXPECT_EQ(items[1].type().get(), 0x7A) << y;
  }
  // Drift first, then the test: -8 and 328 leave the box's edge on a bound.
  for (int16_t x : {-6, 332}) {
    put(1, 0x7A, x, 30);
    update();
    EXPECT_EQ(items[1].type().get(), kItemFree) << x;
  }
  for (int16_t x : {-5, 331}) {
    put(1, 0x7A, x, 30);
    update();
    EXPECT_EQ(items[1].type().get(), 0x7A) << x;
  }
  // Leaving the playfield speaks no clip.
  EXPECT_TRUE(voice->calls.empty());
}

// x -7 drifts to -10 and is freed before any overlap test, although its box -18..-2 would overlap
// the ship's -16..16.
TEST_F(ItemsTest, AnItemLeavingThePlayfieldIsNotTestedAgainstTheShip) {
  player_x.set(0);
  player_y.set(30);
  put(0, 0x7A, -7, 30);
  update();
  EXPECT_EQ(items[0].type().get(), kItemFree);
  EXPECT_EQ(flowv::sfx_pickup_flag.get(), 0);
  EXPECT_EQ(player_lives.get(), 0);
}

// The ship's box spans 84..116 × 92..108; the item's 16 × 16 box is placed
// before its drift of 3.
TEST_F(ItemsTest, BoxesThatOnlyTouchCollect) {
  struct Case {
    const char *what;
    int16_t x, y;
    bool collected;
  };
  // Case 1: 127 drifts to 124, whose left edge 116 equals the ship's right edge; 128 gives 117.
  // The vertical cases start at kShipX + 3, which drifts onto the ship's centre.
  const Case cases[] = {
      {"left edge on the ship's right edge", 127, kShipY, true},   {"one pixel right of it", 128, kShipY, false},
      {"right edge on the ship's left edge", 79, kShipY, true},    {"one pixel left of it", 78, kShipY, false},
      {"top edge on the ship's bottom edge", kShipX + 3, 116, true}, {"one pixel below it", kShipX + 3, 117, false},
      {"bottom edge on the ship's top edge", kShipX + 3, 84, true},  {"one pixel above it", kShipX + 3, 83, false},
  };
  for (const Case &k : cases) {
    put(1, 0x79, k.x, k.y);
    update();
    EXPECT_EQ(items[1].type().get(), k.collected ? kItemFree : 0x79) << k.what;
  }
  // The ship's box is that of the sprite it shows: 12 × 40 while climbing.
  kit_sprite_size(kShipClimbing, 12, 40);
  player_sprite.set(kShipClimbing);
  put(1, 0x79, 121, kShipY);
  update();
  EXPECT_EQ(items[1].type().get(), 0x79) << "left edge 110, right of the climbing ship's 106";
  put(1, 0x79, kShipX + 3, 128);
  update();
  EXPECT_EQ(items[1].type().get(), kItemFree) << "top edge 120 on the climbing ship's bottom edge";
}

TEST_F(ItemsTest, EachTypeTakesItsEffectScoresAndSpeaks) {
  struct Case {
    uint8_t kind;
    int clip;  // -1: none
  };
  // 0x77 and 0x79 speak nothing; each other kind speaks one clip.
  const Case cases[] = {{0x70, 8},  {0x71, 9},  {0x72, 11}, {0x73, 12}, {0x74, 13}, {0x75, 14},
                        {0x76, 10}, {0x77, -1}, {0x78, 16}, {0x79, -1}, {0x7A, 15}, {0x7B, 17}};
  // The shield pickup refills the shield to this option, 9 here.
  flowv::option_shield.set(9);
  // The call-out comes after the sound flag, the score and the effect, and
  // before the slot is freed.
  struct AtCallOut {
    uint8_t flag;
    uint32_t score;
    uint8_t type;
  } at_call{};
  // Reads slot 2 because every case puts its item there.
  voice->action = [&](CpuState *) {
    at_call = {flowv::sfx_pickup_flag.get(), flowv::score.get(), items[2].type().get()};
  };
  for (const Case &k : cases) {
    player_shield.set(2);
    player_lives.set(3);
    weapon_level.set(3);
    weapon_type.set(0x70);
    barrier.set(0x83);
    pods_on.set(0);
    special_selected.set(0x72);
    for (int i = 0; i < kSpecialCount; ++i) special_owned(i).set(0);
    voice->calls.clear();
    flowv::sfx_pickup_flag.set(0);
    // Each pickup adds 93: 0xFFF0 + 0x5D = 0x1004D, a carry into the score's high word.
    flowv::score.set(0x0000FFF0);
    put(2, k.kind, kShipX + 3, kShipY);
    update();

    SCOPED_TRACE(testing::Message() << "item " << std::hex << int(k.kind));
    EXPECT_EQ(items[2].type().get(), kItemFree);
    EXPECT_EQ(flowv::sfx_pickup_flag.get(), 1);
    EXPECT_EQ(flowv::score.get(), 0x0001004Du);
    EXPECT_EQ(clips(), k.clip < 0 ? std::vector<uint16_t>{} : std::vector<uint16_t>{static_cast<uint16_t>(k.clip)});
    if (k.clip >= 0) {
      EXPECT_EQ(at_call.flag, 1);
      EXPECT_EQ(at_call.score, 0x0001004Du);
      EXPECT_EQ(at_call.type, k.kind);
    }
    // 0x70 and 0x71 set the weapon type and level 5. 0x72..0x76 select that special and mark index
    // kind - 0x72 owned.
    bool weapon = k.kind <= 0x71, special = k.kind >= 0x72 && k.kind <= 0x76;
    EXPECT_EQ(weapon_level.get(), weapon ? 5 : 3);
    EXPECT_EQ(weapon_type.get(), weapon ? k.kind : 0x70);
    EXPECT_EQ(special_selected.get(), special ? k.kind : 0x72);
    for (int i = 0; i < kSpecialCount; ++i) EXPECT_EQ(special_owned(i).get(), special && i == k.kind - 0x72 ? 1 : 0);
    EXPECT_EQ(pods_on.get(), k.kind == 0x78 ? 1 : 0);
    EXPECT_EQ(player_shield.get(), k.kind == 0x79 ? 9 : 2);
    EXPECT_EQ(player_lives.get(), k.kind == 0x7A ? 4 : 3);
    EXPECT_EQ(barrier.get(), k.kind == 0x7B ? 10 : 0x83);
  }
}

TEST_F(ItemsTest, TheSmartBombKillsEveryLiveSlotInOrder) {
  // Only non-zero lives count, negatives and large values included.
  const int16_t lives[worldv::kEnemyCount] = {0, 5, 0, 1203, -1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1220};
  for (int e = 0; e < worldv::kEnemyCount; ++e) worldv::enemies[e].life().set(lives[e]);
  put(0, 0x77, kShipX, kShipY);
  update();
  std::vector<uint16_t> killed;
  for (const KitCall &call : kill->calls) killed.push_back(call.args[0]);
  EXPECT_EQ(killed, (std::vector<uint16_t>{1, 3, 4, 6, 15}));
}

TEST_F(ItemsTest, AnExtraLifeStopsAt255) {
  player_lives.set(254);
  put(0, 0x7A, kShipX, kShipY);
  put(1, 0x7A, kShipX, kShipY);
  update();
  EXPECT_EQ(player_lives.get(), 255);
  // Both pickups still speak although only one life is added.
  EXPECT_EQ(clips(), (std::vector<uint16_t>{15, 15}));
}

// Neither kShieldDestroyed nor 0 blocks the pickup; the shield becomes option_shield, 6.
TEST_F(ItemsTest, ItemsAreCollectedWhateverStateTheShipIsIn) {
  flowv::option_shield.set(6);
  for (int16_t shield : {kShieldDestroyed, int16_t{0}}) {
    player_shield.set(shield);
    player_entry_timer.set(0);
    put(0, 0x79, kShipX, kShipY);
    update();
    EXPECT_EQ(player_shield.get(), 6) << shield;
  }
}

// Slot 1 is applied before slot 3: 0x74 ends selected, both specials stay owned, the score gains 2
// × 93 and the clips come out 11 then 13.
TEST_F(ItemsTest, TwoPickupsInOneFrameApplyInSlotOrder) {
  flowv::score.set(1000);
  put(3, 0x74, kShipX, kShipY);
  put(1, 0x72, kShipX, kShipY);
  update();
  EXPECT_EQ(flowv::score.get(), 1186u);
  EXPECT_EQ(special_selected.get(), 0x74);
  EXPECT_EQ(special_owned(0).get(), 1);
  EXPECT_EQ(special_owned(2).get(), 1);
  EXPECT_EQ(clips(), (std::vector<uint16_t>{11, 13}));
}

}  // namespace

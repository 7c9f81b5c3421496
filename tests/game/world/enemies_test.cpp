// The enemy spawner, the pool's free-slot finder and its clear.
#include <set>
#include <vector>

#include "tests/game/world/world_kit.h"

namespace {

using world_kit::fill_enemies;

constexpr uint16_t kSeg = 0x0A90;
constexpr uint16_t kPathSeg = 0x5000;
constexpr int16_t kShipX = 150;
constexpr int16_t kBossX = 250, kBossY = 90;
constexpr int16_t kClipYMin = 8, kClipXMax = 316;
// This marks dx in the stale slot, so a movement that never writes dx shows up in the table below
// as u.
constexpr int16_t kUntouchedDx = 0x7777;

class SpawnerTest : public world_kit::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    plyv::player_x.set(kShipX);
    worldv::boss.x().set(kBossX);
    worldv::boss.y().set(kBossY);
    sysv::clip_y_min.set(kClipYMin);
    sysv::clip_x_max.set(kClipXMax);
    // 0x34 is type 0's first sprite in the row table, given a 32 by 16 size here.
    kit_sprite_size(0x34, 32, 16);
    // Path k starts at (10k + 1, 10k + 2).
    for (int k = 0; k < sysv::kPathCount; ++k) {
      GuestLoc rec = sysv::path_tables.row(static_cast<uint32_t>(k));
      uint16_t xs = static_cast<uint16_t>(0x100 * k), ys = static_cast<uint16_t>(0x100 * k + 0x80);
      // Each record holds a byte 3 at offset 0, then far pointers at offsets 1 and 5 to its x and
      // y lists in kPathSeg. Each path uses its own 0x100 block, so the lists never overlap.
      wr8(rec.seg(), rec.off, 3);
      GuestFar{rec.at(1)}.set(FarPtr{xs, kPathSeg});
      GuestFar{rec.at(5)}.set(FarPtr{ys, kPathSeg});
      wr16(kPathSeg, xs, static_cast<uint16_t>(10 * k + 1));
      wr16(kPathSeg, ys, static_cast<uint16_t>(10 * k + 2));
    }
    // Every life is 0, which makes an empty pool.
    fill_enemies(0);
  }

  // Spawns into an otherwise full pool so the slot is always 4. The slot
  // holds a stale enemy, so a field the spawner forgets keeps its old value.
  plyv::EnemySlot spawn_alone(uint16_t type, uint16_t lane, uint16_t move) {
    fill_enemies(1);
    plyv::EnemySlot e = worldv::enemies[4];
    e.life().set(0);
    e.flash().set(1);
    e.dx().set(kUntouchedDx);
    e.dy().set(0x5555);
    e.x().set(0x5555);
    e.y().set(0x5555);
    e.age().set(0x99);
    e.lane().set(0x99);
    e.type().set(0x99);
    e.sprite().set(0x99);
    e.fire_pattern().set(0x99);
    e.move().set(0x9999);
    // The arguments are the type, the lane and the move word.
    kit_call(kSeg, 0x11DC, {type, lane, move});
    return e;
  }
};

uint16_t find_free() {
  kit_call(kSeg, 0x1B4E);
  return g_cpu.ax;
}

TEST_F(SpawnerTest, FinderAnswersFreeCountAndHighestFreeSlot) {
  // The answer is the free count in the high byte and the highest free slot in the low byte: 16
  // free with slot 15 gives 0x100F, and 8 free with slot 7 gives 0x0807. No free slot gives 200
  // (0x00C8); lives of 1200 and 1220 are taken, while -5 is free.
  EXPECT_EQ(find_free(), 0x100F) << "empty pool";
  for (int i = 8; i < 16; ++i) worldv::enemies[i].life().set(1);
  EXPECT_EQ(find_free(), 0x0807);
  fill_enemies(1200);
  EXPECT_EQ(find_free(), 0x00C8) << "exploding slots are taken";
  worldv::enemies[2].life().set(-5);
  worldv::enemies[9].life().set(1220);
  EXPECT_EQ(find_free(), 0x0102) << "a negative life is free";
}

TEST_F(SpawnerTest, ClearWritesOnlyTheLifeWords) {
  uint16_t fs = guest_seg(kFarSeg);
  // The first 0x400 bytes get a pattern, so any byte the clear touches outside the life words
  // would differ from before.
  for (uint16_t off = 0; off < 0x400; ++off) wr8(fs, off, static_cast<uint8_t>(off * 5 + 1));
  std::vector<uint8_t> before = kit_peek(fs, 0, 0x400);
  kit_call(kSeg, 0x000A);
  std::vector<uint8_t> after = kit_peek(fs, 0, 0x400);
  std::set<uint16_t> life;
  for (int i = 0; i < worldv::kEnemyCount; ++i) {
    life.insert(worldv::enemies[i].loc.off);
    life.insert(static_cast<uint16_t>(worldv::enemies[i].loc.off + 1));
  }
  for (uint16_t off = 0; off < 0x400; ++off) EXPECT_EQ(after[off], life.count(off) ? 0 : before[off]) << off;
}

// The random script gives each draw a value that lands the field on a
// different result than any other draw would, so a swapped order shows.
TEST_F(SpawnerTest, StartStateOfEveryMovement) {
  struct Case {
    const char *what;
    uint16_t type, lane, move;
    std::initializer_list<uint16_t> draws;
    int16_t x, y, dx, dy;
    uint8_t lane_after, age, sprite;
  };
  // A dx left as u means the movement keeps the value spawn_alone put there.
  const int16_t u = kUntouchedDx;
  // The y of a lane is 25 * lane + 12, so lane 2 gives 62 and lane 5 gives 137. Paths start where
  // SetUp put them, path 1 at (11, 12). The arms sit at boss x - 40 and boss y -/+ 28, and the
  // turret at (boss x - 4, boss y + 68).
  const Case cases[] = {
      {"0 straight", 0x00, 2, 0x00, {}, 320, 62, -5, 0, 2, 0, 0x34},
      {"1 from behind", 0x00, 3, 0x01, {4}, 0, 87, 7, 2, 3, 0, 0x34},
      {"2 drift: dx before dy", 0x00, 0, 0x02, {4, 0}, 300, 12, -3, -2, 0, 0, 0x34},
      {"3 lane 2", 0x00, 2, 0x03, {}, 320, 62, -4, 0, 2, 0, 0x34},
      {"3 lane 5", 0x00, 5, 0x03, {}, 320, 137, -4, 0, 5, 0, 0x34},
      {"4 lane 6", 0x00, 6, 0x04, {}, 320, 162, -3, 0, 6, 0, 0x34},
      {"5 lane 6 from the bottom", 0x00, 6, 0x05, {}, kShipX, 200, 0, -2, 6, 0, 0x34},
      {"5 lane 3 from the top", 0x00, 3, 0x05, {}, kShipX, kClipYMin, 0, 2, 3, 0, 0x34},
      {"5 lane 4 from the bottom", 0x00, 4, 0x05, {}, kShipX, 200, 0, -2, 4, 0, 0x34},
      {"6 lane 3", 0x00, 3, 0x06, {}, 320, 87, -4, 0, 3, 0, 0x34},
      {"7 lane 0", 0x00, 0, 0x07, {}, 320, 12, -3, 2, 0, 0, 0x34},
      {"7 lane 1", 0x00, 1, 0x07, {}, 320, 37, -3, -2, 1, 0, 0x34},
      {"7 lane 2", 0x00, 2, 0x07, {}, 320, 62, -3, -2, 2, 0, 0x34},
      {"7 lane 7", 0x00, 7, 0x07, {}, 320, 187, -3, -2, 7, 0, 0x34},
      {"8 lane 7", 0x00, 7, 0x08, {}, 320, 187, -3, 0, 7, 0, 0x34},
      {"9 homing: dx before dy", 0x00, 4, 0x09, {0, 4}, 300, 112, -7, 2, 4, 0, 0x34},
      {"10 plain", 0x00, 1, 0x0A, {20}, 288, 37, u, 0, 0x44, 30, 0x34},
      {"10 emerger: sprite, x, y, age", 0x24, 1, 0x0A, {2, 100, 25, 0}, 280, 185, u, -1, 0x44, 10, 0x6C},
      {"10 emerger low draws", 0x24, 1, 0x0A, {0, 0, 0, 20}, 180, 160, u, -1, 0x44, 30, 0x6A},
      {"10 emerger with bit 7", 0xA4, 1, 0x0A, {1, 100, 25, 0}, 280, 185, u, -1, 0x44, 10, 0x6B},
      {"11 path 0", 0x00, 5, 0x0B, {}, 1, 2, 0, 0, 5, 0, 0x34},
      {"12 path 1", 0x00, 5, 0x2C, {}, 11, 12, 0, 0, 5, 0, 0x34},
      {"13 path 2", 0x00, 5, 0x0D, {}, 21, 22, 0, 0, 5, 0, 0x34},
      {"14 path 3", 0x00, 5, 0x0E, {}, 31, 32, 0, 0, 5, 0, 0x34},
      {"16 fall", 0x22, 0, 0x10, {200}, 300, 0, -10, 10, 0, 0, 0x6D},
      {"17 with scenery: y before dx", 0x23, 0, 0xB1, {1, 120, 0}, kClipXMax, 150, -12, 0, 0, 0, 0xC6},
      {"17 with scenery, high dx", 0x23, 0, 0x11, {2, 0, 8}, kClipXMax, 30, -4, 0, 0, 0, 0xC7},
      {"18 upper arm", 0x1B, 1, 0x12, {}, kBossX - 40, kBossY - 28, 0, 0, 0, 0, 0x49},
      {"18 lower arm", 0x1C, 1, 0x12, {}, kBossX - 40, kBossY + 28, 0, 0, 0, 0, 0x4A},
      {"18 upper arm with bit 7", 0x9B, 5, 0x12, {}, kBossX - 40, kBossY - 28, 0, 0, 0, 0, 0x49},
      {"19 turret", 0x25, 1, 0x13, {}, kBossX - 4, kBossY + 68, 0, 0, 1, 0, 0x4D},
  };
  for (const Case &k : cases) {
    rand_->script(k.draws);
    plyv::EnemySlot e = spawn_alone(k.type, k.lane, k.move);
    // Both counts must match, so an extra or a missing draw fails the case.
    EXPECT_EQ(rand_->draws(), k.draws.size()) << k.what;
    EXPECT_EQ(rand_->left(), 0u) << k.what;
    // The row is picked with bit 7 masked off while the full type byte is stored, so 0xA4 uses row
    // 0x24.
    uint8_t row = k.type & 0x7F;
    EXPECT_EQ(e.life().get(), static_cast<int16_t>(worldv::enemy_hit_points(row))) << k.what;
    EXPECT_EQ(e.type().get(), k.type) << k.what;
    EXPECT_EQ(e.sprite().get(), k.sprite) << k.what;
    EXPECT_EQ(e.fire_pattern().get(), worldv::enemy_fire_pattern(row)) << k.what;
    EXPECT_EQ(e.flash().get(), 0) << k.what;
    // The whole move word is kept, although only its low five bits pick the movement: 0x2C runs
    // movement 12 and 0xB1 runs movement 17.
    EXPECT_EQ(e.move().get(), k.move) << k.what;
    EXPECT_EQ(e.x().get(), k.x) << k.what;
    EXPECT_EQ(e.y().get(), k.y) << k.what;
    EXPECT_EQ(e.dx().get(), k.dx) << k.what;
    EXPECT_EQ(e.dy().get(), k.dy) << k.what;
    // The plain and emerger cases end with lane 0x44 and the arms with lane 0, so some movements
    // write the lane.
    EXPECT_EQ(e.lane().get(), k.lane_after) << k.what;
    EXPECT_EQ(e.age().get(), k.age) << k.what;
  }
}

// Every row of the type table as the game's data gives it: first sprite,
// hit points, fire pattern, animation frames.
TEST_F(SpawnerTest, EachTypeSpawnsWithItsRow) {
  struct Row {
    uint8_t sprite;
    int16_t life;
    uint8_t pattern, frames;
  };
  // Row k is type k, from 0 to 0x25. For example, row 0x22 gives sprite 0x6D, 3 hit points and
  // pattern 10, which the bit 7 test also sees.
  const Row rows[] = {
      {0x34, 1, 0, 4},   {0x4B, 2, 1, 2},    {0x4F, 3, 4, 1},    {0x50, 5, 0, 2},    {0x52, 1, 4, 1},
      {0x53, 1, 1, 1},   {0x54, 1, 0, 1},    {0x55, 1, 0, 1},    {0x56, 2, 1, 1},    {0x27, 2, 6, 2},
      {0x29, 1, 0, 1},   {0x2A, 2, 1, 1},    {0x2B, 3, 4, 1},    {0x2C, 5, 5, 1},    {0x2D, 3, 4, 1},
      {0x2E, 1, 0, 2},   {0x30, 1, 0, 1},    {0x31, 1, 0, 1},    {0x32, 2, 1, 2},    {0x38, 2, 1, 2},
      {0x3A, 1, 0, 1},   {0x3B, 2, 1, 2},    {0x3D, 3, 4, 2},    {0x3F, 5, 0, 1},    {0x40, 1, 4, 1},
      {0x41, 1, 1, 4},   {0x45, 1, 2, 4},    {0x49, 50, 1, 1},   {0x4A, 50, 1, 1},   {0x07, 200, 3, 2},
      {0x09, 200, 3, 1}, {0x0A, 200, 3, 1},  {0x0B, 300, 7, 1},  {0x0C, 120, 9, 4},  {0x6D, 3, 10, 2},
      {0xC5, 60, 10, 1}, {0x6A, 20, 14, 1},  {0x4D, 44, 7, 1},
  };
  static_assert(sizeof rows / sizeof rows[0] == worldv::kEnemyTypeCount);
  for (uint16_t type = 0; type < worldv::kEnemyTypeCount; ++type) {
    const Row &r = rows[type];
    // The still-sprite types draw 0 here, so they show their first sprite.
    bool still = type == 0x23 || type == 0x24;
    rand_->script(still ? std::initializer_list<uint16_t>{0} : std::initializer_list<uint16_t>{});
    // Movement 0 needs no draw, so only the two still-sprite types are scripted one.
    plyv::EnemySlot e = spawn_alone(type, 0, 0x00);
    EXPECT_EQ(e.sprite().get(), r.sprite) << type;
    EXPECT_EQ(e.life().get(), r.life) << type;
    EXPECT_EQ(e.fire_pattern().get(), r.pattern) << type;
    EXPECT_EQ(worldv::enemy_frame_count(type), r.frames) << type;
  }
}

// The turn columns the movement reads later, as the game's data gives them.
TEST_F(SpawnerTest, TheTurnTablesHoldTheGamesNumbers) {
  // These are read straight from the data segment: three trigger rows of six words from 0x01F0,
  // then three timed rows of nine words from 0x0214. 0x0214 is 0x01F0 + 3 * 12, right after the
  // trigger rows.
  const int16_t trigger[3][6] = {{222, -4, 0, 40, -4, -3}, {222, -3, 0, 224, 0, 3}, {223, 0, 2, 225, 3, 0}};
  const int16_t timed[3][9] = {
      {222, -4, 0, 40, 3, 3, 16, -5, 0}, {222, -3, 2, 32, 0, -2, 20, 3, 3}, {222, -3, 0, 40, 0, 0, 48, 3, 0}};
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 6; ++k)
      EXPECT_EQ(static_cast<int16_t>(rd16(guest_seg(kDataSeg), static_cast<uint16_t>(0x01F0 + 12 * r + 2 * k))),
                trigger[r][k])
          << "trigger row " << r << " word " << k;
    for (int k = 0; k < 9; ++k)
      EXPECT_EQ(static_cast<int16_t>(rd16(guest_seg(kDataSeg), static_cast<uint16_t>(0x0214 + 18 * r + 2 * k))),
                timed[r][k])
          << "timed row " << r << " word " << k;
  }
}

TEST_F(SpawnerTest, TheBossIsReadAtTheMomentOfTheSpawn) {
  // For a lower arm with the boss at (-30, 10), x is -30 - 40 = -70 and y is 10 + 28 = 38.
  worldv::boss.x().set(-30);
  worldv::boss.y().set(10);
  plyv::EnemySlot e = spawn_alone(0x1C, 1, 0x12);
  EXPECT_EQ(e.x().get(), -70);
  EXPECT_EQ(e.y().get(), 38);
}

TEST_F(SpawnerTest, TypesWithBit7TakeTheirRowAndKeepTheByte) {
  rand_->script({});
  plyv::EnemySlot e = spawn_alone(0xA2, 0, 0x00);
  EXPECT_EQ(e.type().get(), 0xA2);
  EXPECT_EQ(e.life().get(), 3);
  EXPECT_EQ(e.sprite().get(), 0x6D);
  EXPECT_EQ(e.fire_pattern().get(), 10);

  for (uint16_t type : {0x23, 0xA3}) {
    // The sprite is 0xC5 plus the draw mod 3, so 32767 gives 0xC6. The life is row 0x23's 60, and
    // one draw is taken whether or not bit 7 is set.
    for (uint16_t r : {0, 1, 2, 32767}) {
      rand_->script({r});
      e = spawn_alone(type, 0, 0x00);
      EXPECT_EQ(e.sprite().get(), 0xC5 + r % 3) << type << " draw " << r;
      EXPECT_EQ(e.life().get(), 60);
      EXPECT_EQ(e.type().get(), type);
      EXPECT_EQ(rand_->draws(), 1u);
    }
  }
}

// Nothing written, nothing drawn, not even the finder asked.
TEST_F(SpawnerTest, CellsThatSpawnNothing) {
  // The finder is replaced by a counting fake that answers an empty pool, so a cell that drops its
  // spawn must do so before asking it.
  KitFake &finder = kit_intercept(kSeg, 0x1B4E, 0);
  finder.ax = 0x100F;
  finder.set_ax = true;
  struct Case {
    const char *what;
    uint16_t type, move;
  };
  // Types are checked with bit 7 masked: 228 is 0x80 | 100, and 0x26 is the first type past the 38
  // rows. Move 0xFF is movement 31.
  const Case cases[] = {
      {"empty cell", 100, 0x00},
      {"type 100 with bit 7 is past the table", 228, 0x00},
      {"first type past the table", 0x26, 0x00},
      {"last type past the table", 0x7F, 0x0A},
      {"emerger without a start rule: movement 15", 0x24, 0x0F},
      {"rider with movement 20", 0x23, 0x14},
      {"movement 31 with a drop class", 0x00, 0xFF},
  };
  uint16_t fs = guest_seg(kFarSeg);
  for (const Case &k : cases) {
    std::vector<uint8_t> before = kit_peek(fs, 0, 0x10000);
    kit_call(kSeg, 0x11DC, {k.type, 3, k.move});
    EXPECT_EQ(finder.calls.size(), 0u) << k.what;
    EXPECT_EQ(rand_->draws(), 0u) << k.what;
    EXPECT_TRUE(kit_peek(fs, 0, 0x10000) == before) << k.what;
  }
  kit_call(kSeg, 0x11DC, {0x25, 3, 0x13});
  EXPECT_EQ(finder.calls.size(), 1u) << "the last type and movement in the tables spawn";
}

TEST_F(SpawnerTest, AFullPoolDropsTheSpawnWithoutADraw) {
  // Life 1201 leaves every slot taken. Type 0x23 draws for its sprite when it spawns, so zero
  // draws shows the full pool is found before any draw.
  fill_enemies(1201);
  uint16_t fs = guest_seg(kFarSeg);
  std::vector<uint8_t> before = kit_peek(fs, 0, 0x10000);
  kit_call(kSeg, 0x11DC, {0x23, 0, 0x11});
  EXPECT_EQ(rand_->draws(), 0u);
  EXPECT_TRUE(kit_peek(fs, 0, 0x10000) == before);
}

TEST_F(SpawnerTest, OneScriptStepFillsTheTopEightSlotsInLaneOrder) {
  // Each spawn takes the highest free slot, so lanes 0..7 fill slots 15 down to 8, and y follows
  // 25 * lane + 12.
  for (uint16_t lane = 0; lane < 8; ++lane) kit_call(kSeg, 0x11DC, {0x00, lane, 0x00});
  for (int lane = 0; lane < 8; ++lane) {
    plyv::EnemySlot e = worldv::enemies[15 - lane];
    EXPECT_EQ(e.life().get(), 1);
    EXPECT_EQ(e.lane().get(), lane);
    EXPECT_EQ(e.y().get(), 25 * lane + 12);
  }
  // Eight slots stay free, and the highest of them is slot 7.
  EXPECT_EQ(find_free(), 0x0807);
}

}  // namespace

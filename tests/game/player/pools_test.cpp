/*
 * Checks three routines of the player's projectile pools on a freshly loaded machine: the slot
 * finders, the clear and the bullet removal. Each finder takes no arguments and answers in AX. The
 * tests fill the pools through the plyv slot views, call a routine by segment and offset, and read
 * guest memory back. The clear and removal tests first paint the far segment with a byte pattern,
 * so any byte written besides the expected words shows up.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "game/player/player_vars.h"
#include "runtime/loader.h"
#include "tests/support/testkit.h"

namespace {

class PoolsTest : public testing::Test {
 protected:
  // Every test starts in this order: a reset kit, a load that must return 0, then every routine
  // registered.
  void SetUp() override {
    kit_reset();
    ASSERT_EQ(mz_load(nullptr, 0x0800, nullptr, nullptr), 0);
    recomp_register_all();
  }
};

// Runs the routine at offset off of segment 0x078E and returns the AX it leaves in g_cpu.
uint16_t call_ax(uint16_t off, std::initializer_list<uint16_t> args = {}) {
  kit_call(0x078E, off, args);
  return g_cpu.ax;
}

// Every slot of `pool` busy with `busy_life` except the listed ones.
void occupy(const GuestArray<plyv::ProjectileSlot> &pool, std::set<int> free, int16_t busy_life = 5) {
  // Every slot is rewritten and only listed slots get life 0, so each case is independent of the
  // one before.
  for (int i = 0; i < pool.count; ++i) pool[i].life().set(free.count(i) ? 0 : busy_life);
}

TEST_F(PoolsTest, FindersAnswerFreeCountAndHighestFreeSlot) {
  struct Case {
    const char *what;
    uint16_t routine;
    const GuestArray<plyv::ProjectileSlot> *pool;
    std::set<int> free;
    int16_t busy_life;
    uint16_t ax;
  };
  // Expected AX holds the free count in the high byte and the highest free index in the low byte,
  // or 0x00C8 when none is free: bullets 3, 7, 31 give 0x031F. Any nonzero life is busy, negative
  // or 1200 alike. The finder at 0x0B73 looks only at shots 0–14, so free slots 15–20 still give
  // 0x00C8.
  const Case cases[] = {
      {"bullets full", 0x2592, &plyv::bullets, {}, 5, 0x00C8},
      {"bullet 0 free", 0x2592, &plyv::bullets, {0}, 5, 0x0100},
      {"bullets 3 7 31", 0x2592, &plyv::bullets, {3, 7, 31}, 5, 0x031F},
      {"negative life is busy", 0x2592, &plyv::bullets, {}, -1, 0x00C8},
      {"exploding is busy", 0x2592, &plyv::bullets, {12}, 1200, 0x010C},
      {"main shots full, pods and bombs free", 0x0B73, &plyv::shots, {15, 16, 17, 18, 19, 20}, 5, 0x00C8},
      {"main shots 2 and 14", 0x0B73, &plyv::shots, {2, 14, 20}, 5, 0x020E},
      {"main shots negative", 0x0B73, &plyv::shots, {4}, -300, 0x0104},
      {"specials 1 3", 0x0BFA, &plyv::specials, {1, 3}, 1, 0x0203},
      {"specials full", 0x0BFA, &plyv::specials, {}, -1, 0x00C8},
  };
  for (const Case &k : cases) {
    occupy(*k.pool, k.free, k.busy_life);
    EXPECT_EQ(call_ax(k.routine), k.ax) << k.what;
  }
  for (int i = 0; i < plyv::kBulletCount; ++i) plyv::bullets[i].life().set(0);
  // Count 0x20 and top index 31 give 0x201F.
  EXPECT_EQ(call_ax(0x2592), 0x201F) << "all 32 free";
}

TEST_F(PoolsTest, ClearWritesOnlyTheLifeWordsOfTheProjectilePools) {
  uint16_t fs = guest_seg(kFarSeg);
  // The whole segment gets a known pattern, so every byte can be compared after the clear.
  for (uint32_t off = 0; off < 0x10000; ++off) wr8(fs, static_cast<uint16_t>(off), static_cast<uint8_t>(off * 7 + 3));
  std::vector<uint8_t> before = kit_peek(fs, 0, 0x10000);
  kit_call(0x078E, 0x0008);
  std::vector<uint8_t> after = kit_peek(fs, 0, 0x10000);

  std::set<uint16_t> life_bytes;
  for (const auto *pool : {&plyv::bullets, &plyv::shots, &plyv::specials}) {
    for (int i = 0; i < pool->count; ++i) {
      life_bytes.insert((*pool)[i].loc.off);
      life_bytes.insert(static_cast<uint16_t>((*pool)[i].loc.off + 1));
    }
  }
  // 58 slots with two bytes each; the size proves no two life words share a byte.
  EXPECT_EQ(life_bytes.size(), size_t(2 * (32 + 21 + 5)));
  for (uint32_t off = 0; off < 0x10000; ++off) {
    if (life_bytes.count(static_cast<uint16_t>(off)))
      EXPECT_EQ(after[off], 0) << std::hex << off;
    else
      EXPECT_EQ(after[off], before[off]) << std::hex << off;
  }
}

TEST_F(PoolsTest, RemoveParksTheBulletBeyondTheRightEdge) {
  uint16_t fs = guest_seg(kFarSeg);
  // off | 1 makes every byte odd and never 0, so the zeroed life word shows as a change.
  for (uint16_t off = 0; off < 0x240; ++off) wr8(fs, off, static_cast<uint8_t>(off | 1));
  std::vector<uint8_t> before = kit_peek(fs, 0, 0x240);
  kit_call(0x078E, 0x2AE4, {5});
  plyv::ProjectileSlot b = plyv::bullets[5];
  EXPECT_EQ(b.life().get(), 0);
  EXPECT_EQ(b.x().get(), 500);
  std::vector<uint8_t> after = kit_peek(fs, 0, 0x240);
  for (uint16_t off = 0; off < 0x240; ++off) {
    // Only the life word at slot offset 0 and the word at offset 6, read back above as x 500, may
    // change.
    if (off >= b.loc.off && off < b.loc.off + 2) continue;
    if (off >= b.loc.off + 6 && off < b.loc.off + 8) continue;
    EXPECT_EQ(after[off], before[off]) << std::hex << off;
  }
}

}  // namespace

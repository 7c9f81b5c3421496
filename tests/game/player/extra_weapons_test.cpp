/*
 * Tests the launch routine for the selected special weapon and the routine that removes one
 * special slot, using the five special slots. SetUp puts the ship at (100, 80) and marks every
 * special as owned. launch sets the selection before it calls the guest, and remove pushes a slot
 * index. busy clears or fills slots by life, since a life of 0 marks a free slot. expect_slot
 * checks a whole slot record, including the fixed-point position.
 */
#include <set>

#include "tests/game/player/weapons_kit.h"

namespace {

using namespace weapons_kit;

// These are the five launchable ids; 0x71 and 0x77 below test ids just outside them.
constexpr uint8_t kShadow = 0x72, kCobraId = 0x73, kFireBallId = 0x74, kSearching = 0x75, kSweeper = 0x76;

class SpecialsTest : public WeaponsTest {
 protected:
  void SetUp() override {
    WeaponsTest::SetUp();
    ship(100, 80);
    for (int w = 0; w < plyv::kSpecialCount; ++w) plyv::special_owned(w).set(1);
  }
  static void launch(uint8_t id) {
    plyv::special_selected.set(id);
    kit_call(0x078E, 0x054B);
  }
  static void remove(int slot) { kit_call(0x078E, 0x0C81, {static_cast<uint16_t>(slot)}); }
  static int16_t life(int i) { return plyv::specials[i].life().get(); }
  // Slots in the set get busy_life and every other slot gets 0, which marks it free.
  static void busy(const std::set<int> &slots, int16_t busy_life = 1) {
    for (int i = 0; i < plyv::kSpecialSlotCount; ++i) plyv::specials[i].life().set(slots.count(i) ? busy_life : 0);
  }
  static void expect_slot(int i, uint8_t kind, int16_t life, uint8_t sprite, int16_t x, int16_t y, int16_t dx,
                          int16_t dy, int16_t aux) {
    plyv::ProjectileSlot s = plyv::specials[i];
    EXPECT_EQ(s.kind().get(), kind) << "slot " << i;
    EXPECT_EQ(s.life().get(), life) << "slot " << i;
    EXPECT_EQ(s.sprite().get(), sprite) << "slot " << i;
    EXPECT_EQ(s.x().get(), x) << "slot " << i;
    EXPECT_EQ(s.y().get(), y) << "slot " << i;
    // fx and fy hold the position times 100, truncated to int16: x 110 expects fx 11000.
    EXPECT_EQ(s.fx().get(), static_cast<int16_t>(100 * x)) << "slot " << i;
    EXPECT_EQ(s.fy().get(), static_cast<int16_t>(100 * y)) << "slot " << i;
    EXPECT_EQ(s.dx().get(), dx) << "slot " << i;
    EXPECT_EQ(s.dy().get(), dy) << "slot " << i;
    EXPECT_EQ(s.aux().get(), aux) << "slot " << i;
  }
};

TEST_F(SpecialsTest, ShadowMissilesTakeEveryFreeSlotAndTheLiveEnemiesInOrder) {
  launch(kShadow);
  const int16_t dy[] = {600, 300, 0, -300, -600};
  // Every missile leaves at dx 1200 with dy stepping down 300 per slot, and aux 100 when no enemy
  // is left to target.
  for (int i = 0; i < 5; ++i) expect_slot(i, kShadow, 1, kMissile, 100, 80, 1200, dy[i], 100);

  busy({});
  enemy(3, 7, 0, 0);
  enemy(15, 1, 0, 0);
  // Enemies 0, 5 and 9 get lives 1200, 1210 and 1220 and are passed over, so only enemies 3 and 15
  // become targets.
  for (int e : {0, 5, 9}) enemy(e, 1200 + e % 4 * 10, 0, 0);  // 1200, 1210, 1220: exploding
  launch(kShadow);
  const int16_t aux[] = {3, 15, 100, 100, 100};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(plyv::specials[i].aux().get(), aux[i]) << "slot " << i;

  // Busy slots are skipped; the dy follows the slot, the targets the order.
  busy({1, 3});
  // The aux of a busy slot must survive the launch, as checked below.
  plyv::specials[1].aux().set(-7);
  enemy(6, 30, 0, 0);
  enemy(8, 1, 0, 0);
  launch(kShadow);
  // Free slots 0, 2 and 4 take the live enemies in index order: 3, 6, 8.
  EXPECT_EQ(plyv::specials[0].aux().get(), 3);
  EXPECT_EQ(plyv::specials[2].aux().get(), 6);
  EXPECT_EQ(plyv::specials[4].aux().get(), 8);
  EXPECT_EQ(plyv::specials[2].dy().get(), 0);
  EXPECT_EQ(plyv::specials[4].dy().get(), -600);
  EXPECT_EQ(plyv::specials[1].aux().get(), -7);
  EXPECT_EQ(life(3), 1);
}

TEST_F(SpecialsTest, FireCobraOnePerCallFromTheTop) {
  // Left-overs of earlier projectiles, which the launch overwrites.
  for (int i = 0; i < 5; ++i) {
    plyv::specials[i].dy().set(-77);
    plyv::specials[i].aux().set(55);
  }
  for (int call = 0; call < 6; ++call) {
    launch(kCobraId);
    // Call k fills slot 4 - k, and the sixth call finds no free slot and changes nothing.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(life(i), i >= 4 - call ? 100 : 0) << "call " << call << ", slot " << i;
  }
  // Half of 8Dh's 20 px ahead; 91h's 14 px per frame.
  expect_slot(4, kCobraId, 100, kCobra, 110, 80, 1400, 0, 0);
}

TEST_F(SpecialsTest, FireBallAndArrowsNeedAllFiveSlots) {
  for (uint8_t id : {kFireBallId, kSearching, kSweeper}) {
    for (int16_t busy_life : {1, 20, 1200}) {
      // Any nonzero life blocks the launch, even a life of 1200.
      busy({2}, busy_life);
      launch(id);
      for (int i : {0, 1, 3, 4}) EXPECT_EQ(life(i), 0) << int(id) << " beside a slot of life " << busy_life;
    }
  }
  busy({});
  launch(kFireBallId);
  // The fire ball takes slot 4 with aux 1 and dx 1000.
  expect_slot(4, kFireBallId, 1, kFireBall, 100, 80, 1000, 0, 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(life(i), 0);
}

TEST_F(SpecialsTest, ArrowFormationBehindTheShip) {
  for (uint8_t id : {kSearching, kSweeper}) {
    busy({});
    launch(id);
    // The arrows line up behind the ship at x 100. The middle slot has the shortest delay, and
    // each sprite is the id plus 0x1F.
    const int16_t x[] = {82, 88, 94, 88, 82}, dy[] = {800, 400, 0, -400, -800}, delay[] = {3, 2, 1, 2, 3};
    for (int i = 0; i < 5; ++i)
      expect_slot(i, id, 20, static_cast<uint8_t>(id + 0x1F), x[i], 80, 0, dy[i], delay[i]);
  }
}

TEST_F(SpecialsTest, NothingWithoutTheWeaponOrAKnownId) {
  struct Case {
    uint8_t id;
    bool owned;
  };
  const Case cases[] = {{kShadow, false}, {kCobraId, false}, {kFireBallId, false}, {kSweeper, false},
                        {0x71, true},     {0x77, true}};
  // An id out of range reads its flag from the ship's record around the
  // owned flags: make those bytes non-zero so the dispatch is reached.
  plyv::barrier.set(1);
  plyv::player_frame_count.set(1);
  for (const Case &k : cases) {
    for (int w = 0; w < plyv::kSpecialCount; ++w) plyv::special_owned(w).set(k.owned ? 1 : 0);
    plyv::special_selected.set(k.id);
    uint16_t fs = guest_seg(kFarSeg);
    // A snapshot of the whole far segment, so that any write at all would show.
    std::vector<uint8_t> before = kit_peek(fs, 0, 0x10000);
    launch(k.id);
    std::vector<uint8_t> after = kit_peek(fs, 0, 0x10000);
    EXPECT_EQ(after, before) << int(k.id);
  }
}

// The row sits in the routine's frame, below the return address.
TEST_F(SpecialsTest, DelayRowIsWrittenInTheStackFrameOnEveryCall) {
  // With the missile disowned the launch places nothing, yet the row is still written.
  plyv::special_owned(0).set(0);
  launch(kShadow);
  // The row holds the words 3, 2, 1, 2, 3 in little-endian order, ten bytes just below the four at
  // the stack top.
  std::vector<uint8_t> row = kit_peek(kKitStackSeg, kKitStackTop - 4 - 10, 10);
  EXPECT_EQ(row, (std::vector<uint8_t>{3, 0, 2, 0, 1, 0, 2, 0, 3, 0}));
}

// The keyboard handler may step the selection at any poll; each slot of an
// arrow takes the selection as it is then.
TEST_F(SpecialsTest, ArrowReadsTheSelectionForEverySlot) {
  // The hook re-arms itself on every poll and switches to the sweeper once slot 1 is live. Slots 0
  // and 1 end up searching and slots 2 to 4 sweeper.
  kit_set_poll([](CpuState *, uint32_t) {
    rt_poll_countdown = 1;
    if (plyv::specials[1].life().get() != 0) plyv::special_selected.set(kSweeper);
  });
  rt_poll_countdown = 1;
  launch(kSearching);
  for (int i = 0; i < 5; ++i) {
    uint8_t id = i < 2 ? kSearching : kSweeper;
    EXPECT_EQ(plyv::specials[i].kind().get(), id) << i;
    EXPECT_EQ(plyv::specials[i].sprite().get(), id + 0x1F) << i;
  }
}

TEST_F(SpecialsTest, RemovalFreesOnlyTheLife) {
  for (uint8_t kind : {kShadow, kCobraId, kSearching, kSweeper}) {
    special(2, kind, 20, 0x94, 50, 60, 300, -20, 4);
    // The slot record is 18 bytes long, and life is its first word.
    std::vector<uint8_t> before = kit_peek(plyv::specials[2].loc.seg(), plyv::specials[2].loc.off, 18);
    remove(2);
    std::vector<uint8_t> after = kit_peek(plyv::specials[2].loc.seg(), plyv::specials[2].loc.off, 18);
    // Only the life word may change, to zero.
    before[0] = before[1] = 0;
    EXPECT_EQ(after, before) << int(kind);
  }
  // A fire ball whose fuse is not running goes quietly too.
  special(4, kFireBallId, 1, kFireBall, 50, 60, 1000, 0, 0);
  remove(4);
  EXPECT_EQ(life(4), 0);
  EXPECT_EQ(plyv::specials[0].life().get(), 0);
}

TEST_F(SpecialsTest, FireBallBurstsIntoFiveCobrasOverWhateverTheSlotsHeld) {
  special(0, kShadow, 1, kMissile, 10, 10, 1200, 600, 3);
  special(2, kCobraId, 1200, kBlast, 30, 30);
  // The fire ball's fuse is 5, and the other slots hold a live missile and an exploding cobra.
  special(4, kFireBallId, 1, kFireBall, 200, 60, 1000, 0, 5);
  uint16_t fs = guest_seg(kFarSeg);
  std::vector<uint8_t> before = kit_peek(fs, 0, 0x10000);
  remove(4);
  // Each fragment starts at the fire ball's position (200, 60) with its own velocity.
  const int16_t dx[] = {-230, -600, -230, 424, 554}, dy[] = {554, 0, -554, -424, 230};
  for (int i = 0; i < 5; ++i) expect_slot(i, kCobraId, 100, kCobra, 200, 60, dx[i], dy[i], 0);
  std::vector<uint8_t> after = kit_peek(fs, 0, 0x10000);
  for (uint32_t off = 0; off < 0x10000; ++off)
    if (off < 0x0360 || off >= 0x0360 + 5 * 18) {
      EXPECT_EQ(after[off], before[off]) << std::hex << off;
    }
}

}  // namespace

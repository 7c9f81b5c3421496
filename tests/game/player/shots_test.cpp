#include <set>

#include "tests/game/player/weapons_kit.h"

namespace {

using namespace weapons_kit;

class ShotsTest : public WeaponsTest {
 protected:
  void SetUp() override {
    WeaponsTest::SetUp();
    ship(100, 80);
    plyv::weapon_level.set(1);
    plyv::weapon_type.set(plyv::kWeaponStraight);
  }
  static void fire() { kit_call(0x078E, 0x0080); }
  static int16_t life(int i) { return plyv::shots[i].life().get(); }
  // Every listed shot slot busy, the rest free.
  static void busy(const std::set<int> &slots) {
    for (int i = 0; i < plyv::kShotCount; ++i) plyv::shots[i].life().set(slots.count(i) ? 3 : 0);
  }
  static std::set<int> main_slots_except(const std::set<int> &free) {
    std::set<int> out;
    for (int i = 0; i < plyv::kMainShotCount; ++i)
      if (!free.count(i)) out.insert(i);
    return out;
  }
};

TEST_F(ShotsTest, PodShotsTakeTheFirstFreeSlotOfEachSide) {
  struct Case {
    const char *what;
    uint8_t pods;
    std::set<int> busy;
    std::set<int> filled;  // slots among 15..18 that receive a pod shot
  };
  const Case cases[] = {
      {"all free", 1, {}, {15, 16}},
      {"15 live", 1, {15}, {16, 17}},
      {"16 live", 1, {16}, {15, 18}},
      {"15 and 16 live", 1, {15, 16}, {17, 18}},
      {"upper side full", 1, {15, 17}, {16}},
      {"all live", 1, {15, 16, 17, 18}, {}},
      {"no pods", 0, {}, {}},
  };
  for (const Case &k : cases) {
    busy(k.busy);
    plyv::pods_on.set(k.pods);
    fire();
    for (int i = plyv::kFirstPodShot; i < plyv::kFirstBomb; ++i) {
      if (k.busy.count(i)) continue;
      EXPECT_EQ(life(i), k.filled.count(i) ? 1 : 0) << k.what << ", slot " << i;
      if (k.filled.count(i)) {
        bool upper = i == 15 || i == 17;
        EXPECT_EQ(plyv::shots[i].y().get(), upper ? 60 : 100) << k.what << ", slot " << i;
      }
    }
  }
}

TEST_F(ShotsTest, OneBombInTheFirstFreeBombSlot) {
  struct Case {
    std::set<int> busy;
    int bomb;  // -1: none
  };
  const Case cases[] = {{{}, 19}, {{19}, 20}, {{20}, 19}, {{19, 20}, -1}};
  for (const Case &k : cases) {
    busy(k.busy);
    fire();
    for (int i : {19, 20}) {
      if (k.busy.count(i)) continue;
      EXPECT_EQ(life(i), i == k.bomb ? 4 : 0) << "bomb slot " << i;
    }
    // The volley goes out whatever the bomb slots hold.
    EXPECT_EQ(life(14), 3);
    plyv::shots_in_flight.set(0);
  }
}

TEST_F(ShotsTest, VolleyNeedsRoomUnderTheCapAndThreeFreeSlots) {
  struct Case {
    const char *what;
    uint8_t level;
    uint8_t in_flight;
    std::set<int> free;
    bool volley;
  };
  const Case cases[] = {
      {"12 in flight, 3 free", 5, 12, {2, 7, 11}, true},
      {"15 in flight", 5, 15, {2, 7, 11}, false},
      {"cap at level 1", 1, 15, {0, 1, 2, 3}, false},
      {"14 in flight", 3, 14, {0, 1, 2}, true},
      {"2 free", 5, 0, {4, 9}, false},
      {"none free", 5, 0, {}, false},
  };
  for (const Case &k : cases) {
    busy(main_slots_except(k.free));
    plyv::pods_on.set(1);
    plyv::weapon_level.set(k.level);
    plyv::shots_in_flight.set(k.in_flight);
    fire();
    EXPECT_EQ(plyv::shots_in_flight.get(), k.volley ? k.in_flight + 3 : k.in_flight) << k.what;
    for (int i : k.free) EXPECT_EQ(life(i) != 0, k.volley) << k.what << ", slot " << i;
    // Pods and the bomb do not depend on the volley.
    EXPECT_EQ(life(15), 1) << k.what;
    EXPECT_EQ(life(16), 1) << k.what;
    EXPECT_EQ(life(19), 4) << k.what;
  }
}

TEST_F(ShotsTest, LaunchValues) {
  struct Shot {
    int slot;
    int16_t life;
    uint8_t sprite;
    int16_t x, y, dx, dy;
  };
  auto expect = [](const char *what, const Shot &w) {
    plyv::ProjectileSlot s = plyv::shots[w.slot];
    EXPECT_EQ(s.life().get(), w.life) << what << " " << w.slot;
    EXPECT_EQ(s.sprite().get(), w.sprite) << what << " " << w.slot;
    EXPECT_EQ(s.x().get(), w.x) << what << " " << w.slot;
    EXPECT_EQ(s.y().get(), w.y) << what << " " << w.slot;
    EXPECT_EQ(s.dx().get(), w.dx) << what << " " << w.slot;
    EXPECT_EQ(s.dy().get(), w.dy) << what << " " << w.slot;
  };
  plyv::pods_on.set(1);

  // Level 3 straight: sprite 80h, 12 wide, so 18 px per frame; the pods
  // fire the same sprite at twice the width of 7Fh, the bomb at 8Ch's width.
  busy({});
  plyv::weapon_level.set(3);
  fire();
  for (const Shot &w : {Shot{14, 4, 0x80, 100, 77, 18, 0}, Shot{13, 4, 0x80, 100, 81, 18, 0},
                        Shot{12, 4, 0x80, 100, 85, 18, 0}, Shot{15, 1, 0x80, 100, 60, 20, 0},
                        Shot{16, 1, 0x80, 100, 100, 20, 0}, Shot{19, 4, 0x93, 100, 90, 7, 1}})
    expect("straight", w);

  // Level 5 straight: 14 wide, (3 × 14) >> 1 = 21.
  busy({});
  plyv::weapon_level.set(5);
  plyv::shots_in_flight.set(0);
  fire();
  expect("level 5", Shot{14, 5, 0x81, 100, 77, 21, 0});
  expect("level 5 pod", Shot{15, 1, 0x81, 100, 60, 20, 0});

  // Spread at level 1 from a sprite 10 high: dx 10, dy -3, 0, 3.
  busy({});
  plyv::weapon_level.set(1);
  plyv::weapon_type.set(plyv::kWeaponSpread);
  plyv::shots_in_flight.set(0);
  fire();
  for (const Shot &w : {Shot{14, 3, 0x82, 100, 82, 10, -3}, Shot{13, 3, 0x82, 100, 82, 10, 0},
                        Shot{12, 3, 0x82, 100, 82, 10, 3}})
    expect("spread h 10", w);

  // A sprite 2 high puts the three on one track.
  set_sprite(0x82, 8, 2);
  busy({});
  plyv::shots_in_flight.set(0);
  fire();
  for (const Shot &w : {Shot{14, 3, 0x82, 100, 82, 2, 0}, Shot{13, 3, 0x82, 100, 82, 2, 0},
                        Shot{12, 3, 0x82, 100, 82, 2, 0}})
    expect("spread h 2", w);
}

}  // namespace

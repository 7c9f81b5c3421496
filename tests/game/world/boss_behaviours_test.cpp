// The six stages' boss behaviours, run frame by frame through the boss
// update, with the bullet spawn, the finders and the blitter recorded.
#include <vector>

#include "tests/game/world/boss_kit.h"

namespace {

// Segment of the boss routines that kit_call enters.
constexpr uint16_t kSeg = 0x05FC;
// Directions of the seven bullets in a fan, in firing order, as the fan tests expect them.
constexpr uint16_t kFan[] = {6, 5, 4, 4, 4, 3, 2};

using boss_kit::Bullet;

class BossBehaviourTest : public boss_kit::BossTest {
 protected:
  // Both rooms start at 0, so nothing is spawned unless a test grants room.
  void SetUp() override {
    BossTest::SetUp();
    set_bullet_room(0);
    set_enemy_room(0);
  }
  // The boss of a stage as the set-up leaves it; half sizes 40 and 32.
  const plyv::BossSlot &start(uint8_t stage) {
    // Runs the stage's boss set-up, then discards the spawner calls it made, so tests see only
    // calls from frames.
    flowv::stage_index.set(stage);
    kit_call(kSeg, 0x000A);
    spawner_->calls.clear();
    return worldv::boss;
  }
  // A boss of a stage put at a place and state by hand.
  const plyv::BossSlot &place(uint8_t stage, uint8_t state, int16_t x, int16_t y, int16_t dx = 0, int16_t dy = 0) {
    // The full set-up runs first, so stage-specific fields are initialised before state, position
    // and speed are overridden and the counter is zeroed.
    const plyv::BossSlot &b = start(stage);
    b.state().set(state);
    b.counter().set(0);
    b.x().set(x);
    b.y().set(y);
    b.dx().set(dx);
    b.dy().set(dy);
    return b;
  }
  void frame() { kit_call(kSeg, 0x025C); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
};

std::vector<uint16_t> repeat(uint16_t v, size_t n) { return std::vector<uint16_t>(n, v); }

// ---- Stage index 0

TEST_F(BossBehaviourTest, SkyFiresItsVolleyEverySeventhFrame) {
  const plyv::BossSlot &b = start(0);
  frames(6);
  EXPECT_TRUE(take_bullets().empty());
  frame();
  EXPECT_EQ(b.counter().get(), 0);
  // The boss moves one pixel left per frame. The volley starts at 334, the left edge 374 - 40 from
  // before the move to 373.
  EXPECT_EQ(b.x().get(), 373);
  EXPECT_EQ(b.y().get(), 93);
  const std::vector<Bullet> volley = {
      {3, 1, 1, 0x57, 334, 93, 1}, {4, 1, 1, 0x57, 334, 93, 1}, {5, 1, 1, 0x57, 334, 93, 1},
      {4, 10, 0, 0x59, 363, 123, 7}};
  EXPECT_EQ(take_bullets(), volley) << "the seeds from the left edge before the move";
  frames(6);
  EXPECT_TRUE(take_bullets().empty());
  frame();
  EXPECT_EQ(take_bullets().size(), 4u);
}

TEST_F(BossBehaviourTest, SkyHaltsOnceItsRightEdgeIsIn) {
  // Starting at 280, the move lands on 279 and dx stops. From 281 it keeps moving.
  for (int16_t x : {281, 280}) {
    const plyv::BossSlot &b = place(0, 0, x, 100, -1, 0);
    frame();
    EXPECT_EQ(b.dx().get(), x == 281 ? -1 : 0) << x;
  }
}

TEST_F(BossBehaviourTest, SkyLungesAtAShipCloseAhead) {
  struct Case {
    int16_t px, py, dy, dy_after;
  };
  // The boss stands at x 200 (left edge 160) and y 100 after a still move.
  const Case cases[] = {
      {141, 150, 0, 16}, {141, 100, 0, -16}, {300, 50, 0, -16}, {-200, 150, 0, 0},
      {140, 150, 16, 1}, {140, 150, -16, -1}, {140, 150, 1, 1},  {140, 150, -1, -1},
      {140, 150, 3, 3},  {140, 150, 32, 32},
  };
  for (const Case &k : cases) {
    plyv::player_x.set(k.px);
    plyv::player_y.set(k.py);
    // Starting at 100 - dy means the boss stands at y 100 after this frame's move.
    const plyv::BossSlot &b = place(0, 0, 200, static_cast<int16_t>(100 - k.dy), 0, k.dy);
    frame();
    EXPECT_EQ(b.dy().get(), k.dy_after) << k.px << "," << k.py << " dy " << k.dy;
  }
}

// ---- Stage index 1

TEST_F(BossBehaviourTest, StarsCallsInArmsWhenThePoolIsEmptyAndOpensWithTheSecondPair) {
  const plyv::BossSlot &b = start(1);
  struct Step {
    int room;
    bool spawns;
    uint8_t shrink, vulnerable;
  };
  // Room 16 is enough to spawn a pair and raise shrink, and 15 is not. The second pair makes the
  // boss vulnerable.
  const Step steps[] = {{15, false, 0, 0}, {16, true, 1, 0}, {2, false, 1, 0},
                        {16, true, 2, 1},  {0, false, 2, 1}, {16, true, 3, 1}};
  for (const Step &s : steps) {
    set_enemy_room(s.room);
    spawner_->calls.clear();
    frame();
    EXPECT_EQ(b.shrink().get(), s.shrink);
    EXPECT_EQ(worldv::boss_vulnerable.get(), s.vulnerable);
    ASSERT_EQ(spawner_->calls.size(), s.spawns ? 2u : 0u);
    if (s.spawns) {
      EXPECT_EQ(spawner_->calls[0].args, (std::vector<uint16_t>{0x1B, 1, 0x12}));
      EXPECT_EQ(spawner_->calls[1].args, (std::vector<uint16_t>{0x1C, 1, 0x12}));
    }
  }
}

TEST_F(BossBehaviourTest, StarsHaltsOnAnUnsignedTest) {
  struct Case {
    int16_t x;
    int16_t dx_after;
  };
  // After the move, 280 halts and 281 keeps going. -5 read as unsigned is above every on-screen
  // value, so it keeps going too.
  const Case cases[] = {{281, 0}, {282, -1}, {-4, -1}};
  for (const Case &k : cases) {
    const plyv::BossSlot &b = place(1, 1, k.x, 100, -1, 0);
    frame();
    EXPECT_EQ(b.dx().get(), k.dx_after) << k.x;
  }
}

TEST_F(BossBehaviourTest, StarsBurstsOnlyWithFewBulletsInFlight) {
  // Only room 28 bursts. The bullets start at x 210, the left edge before the move, and y 102, the
  // row after dy 2.
  for (int room : {28, 27, 0}) {
    set_bullet_room(room);
    place(1, 1, 250, 100, -1, 2);
    frame();
    std::vector<Bullet> expect;
    if (room > 27) {
      for (uint16_t d : {3, 4, 5}) expect.push_back({d, 1, 0, 0x58, 210, 102, 4});
    }
    EXPECT_EQ(take_bullets(), expect) << room;
  }
}

// ---- Stage index 2

TEST_F(BossBehaviourTest, NightApproachesFansAndRecedes) {
  const plyv::BossSlot &b = start(2);
  for (int k = 1; k <= 15; ++k) {
    frame();
    // shrink counts down from 15 to 1 while the state stays 4.
    EXPECT_EQ(b.shrink().get(), 16 - k);
    EXPECT_EQ(b.state().get(), 4);
  }
  EXPECT_EQ(worldv::boss_vulnerable.get(), 0);
  frame();
  EXPECT_EQ(b.state().get(), 0) << "the switch comes in the frame after shrink reaches 1";
  EXPECT_EQ(b.counter().get(), 0);
  EXPECT_EQ(worldv::boss_vulnerable.get(), 1);
  EXPECT_TRUE(take_bullets().empty());

  std::vector<uint16_t> draws;
  // Seven draws for each of 13 fans. Each bullet's speed argument is its draw % 5 + 2.
  for (int i = 0; i < 13 * 7; ++i) draws.push_back(static_cast<uint16_t>(i * 7));
  rand_->script(draws);
  frame();
  std::vector<Bullet> first;
  int16_t y = b.y().get();
  // The fan rows are 10 apart, centred on the boss's y.
  for (int i = 0; i < 7; ++i)
    first.push_back({kFan[i], 2, 1, 0x58, 264, static_cast<int16_t>(y + (i - 3) * 10),
                     static_cast<uint16_t>(i * 7 % 5 + 2)});
  EXPECT_EQ(take_bullets(), first);
  int fans = 1;
  // Fans come on odd counters 1..25, and counter 25 switches to state 5.
  for (int counter = 2; counter <= 25; ++counter) {
    frame();
    size_t n = take_bullets().size();
    EXPECT_EQ(n, counter % 2 ? 7u : 0u) << counter;
    fans += n ? 1 : 0;
    EXPECT_EQ(b.state().get(), counter == 25 ? 5 : 0) << counter;
  }
  EXPECT_EQ(fans, 13);
  EXPECT_EQ(rand_->left(), 0u);
  EXPECT_EQ(worldv::boss_vulnerable.get(), 0);
  EXPECT_EQ(b.shrink().get(), 1);
  // Receding raises shrink back to 16 before state 4 returns.
  for (int k = 1; k <= 15; ++k) {
    frame();
    EXPECT_EQ(b.shrink().get(), 1 + k);
    EXPECT_EQ(b.state().get(), 5);
  }
  frame();
  EXPECT_EQ(b.state().get(), 4);
  EXPECT_EQ(b.shrink().get(), 16);
  frame();
  EXPECT_EQ(b.shrink().get(), 15);
  EXPECT_EQ(b.x().get(), 264);
}

// ---- Stage index 3

TEST_F(BossBehaviourTest, CycleFiresARingOnlyWithMoreThanSixteenFree) {
  place(3, 9, 200, 100);
  set_bullet_room(17);
  std::vector<uint16_t> draws;
  for (int d = 0; d < 16; ++d) draws.push_back(static_cast<uint16_t>(d * 3 + 1));
  rand_->script(draws);
  frame();
  std::vector<Bullet> ring;
  // One bullet per direction 0..15, with speed draw % 5 + 2.
  for (uint16_t d = 0; d < 16; ++d) ring.push_back({d, 2, 0, 0x5A, 200, 100, static_cast<uint16_t>((d * 3 + 1) % 5 + 2)});
  EXPECT_EQ(take_bullets(), ring);
  set_bullet_room(16);
  frame();
  EXPECT_TRUE(take_bullets().empty());
}

TEST_F(BossBehaviourTest, CycleMakesPassesAcrossTheScreen) {
  const plyv::BossSlot &b = start(3);
  // The boss waits 20 frames in state 0, and frame 21 starts a pass at dx -4.
  frames(20);
  EXPECT_EQ(b.state().get(), 0);
  frame();
  EXPECT_EQ(b.state().get(), 1);
  EXPECT_EQ(b.dx().get(), -4);
  EXPECT_EQ(b.x().get(), 317);
  EXPECT_TRUE(take_bullets().empty());
  frames(46);  // frames 22..67
  std::vector<Bullet> shots = take_bullets();
  ASSERT_EQ(shots.size(), 23u) << "on the odd counters 23..67";
  EXPECT_EQ(shots[0], (Bullet{4, 1, 1, 0x58, 273, 146, 4})) << "from the left edge before the move, the row after it";
  EXPECT_EQ(b.state().get(), 1);
  EXPECT_EQ(b.x().get(), 133);
  // Turning puts the left edge at 160 (x 200). Ending the right pass puts the right edge at 349 (x
  // 309).
  frame();
  EXPECT_EQ(b.state().get(), 2);
  EXPECT_EQ(b.x().get(), 200) << "left edge to 160";
  EXPECT_EQ(b.dx().get(), 4);
  frames(27);
  EXPECT_EQ(b.state().get(), 2);
  EXPECT_EQ(b.x().get(), 308);
  frame();
  EXPECT_EQ(b.state().get(), 0);
  EXPECT_EQ(b.x().get(), 309) << "right edge to 349";
  EXPECT_EQ(b.dx().get(), 0);
  EXPECT_EQ(b.counter().get(), 0);
  frames(20);
  EXPECT_EQ(b.state().get(), 0);
  frame();
  EXPECT_EQ(b.state().get(), 1);
  EXPECT_TRUE(take_bullets().empty());
}

// Both turns compare strictly: the left edge on 90 and the right edge on
// x_max + 30 keep the boss in its state.
TEST_F(BossBehaviourTest, CycleTurnsOnlyPastItsEdges) {
  struct Case {
    uint8_t state;
    int16_t x;  // after the move
    uint8_t state_after;
    int16_t x_after;
  };
  const Case cases[] = {
      {1, 130, 1, 130}, {1, 129, 2, 200}, {2, 310, 2, 310}, {2, 311, 0, 309},
  };
  for (const Case &k : cases) {
    // Each case starts one pixel right of x with dx -1, so the move lands on x. For example, 129
    // has left edge 89, below 90, so it turns.
    const plyv::BossSlot &b = place(3, k.state, static_cast<int16_t>(k.x + 1), 100, -1, 0);
    frame();
    EXPECT_EQ(b.state().get(), k.state_after) << int(k.state) << " at " << k.x;
    EXPECT_EQ(b.x().get(), k.x_after) << int(k.state) << " at " << k.x;
  }
}

// ---- Stage index 4

TEST_F(BossBehaviourTest, WavePaintsItselfIntoTheBackgroundOnce) {
  sysv::draw_page.set(0xA400);
  const plyv::BossSlot &b = start(4);
  uint16_t page_at_blit = 0;
  // Records which page is current while the boss sprite is blitted.
  blit_->action = [&](CpuState *) { page_at_blit = sysv::draw_page.get(); };
  frames(13);
  EXPECT_EQ(b.state().get(), 0);
  EXPECT_TRUE(blit_->calls.empty());
  rand_->script({});
  frame();
  EXPECT_EQ(b.state().get(), 3);
  EXPECT_EQ(worldv::boss_vulnerable.get(), 1);
  EXPECT_EQ(b.dx().get(), 0);
  ASSERT_EQ(blit_->calls.size(), 1u);
  FarPtr entry = sysv::sprite_entry(0x14).ptr();
  // The sprite is blitted at the boss's x 270 and y 100, with sprite entry 14h passed as offset
  // then segment.
  EXPECT_EQ(blit_->calls[0].args, (std::vector<uint16_t>{270, 100, entry.off, entry.seg}));
  // The blit goes to page A800h, and the draw page is set back to A400h afterwards.
  EXPECT_EQ(page_at_blit, 0xA800);
  EXPECT_EQ(sysv::draw_page.get(), 0xA400);

  // The first ambush period counts on from the set-up.
  rand_->script({14});
  frame();
  const std::vector<Bullet> ambush = {
      {5, 3, 0, 0x5C, 300, 200, 3}, {6, 3, 0, 0x5C, 160, 200, 3},
      {3, 3, 0, 0x5C, 300, 0, 3},   {2, 3, 0, 0x5C, 160, 0, 3}};
  EXPECT_EQ(take_bullets(), ambush);
  rand_->script({15});
  frame();
  EXPECT_TRUE(take_bullets().empty());
  // Nine draws are used up across the frames that lead to state 1.
  rand_->script(repeat(99, 9));
  frames(8);
  EXPECT_EQ(b.state().get(), 3);
  frame();
  EXPECT_EQ(b.state().get(), 1);
  EXPECT_EQ(b.counter().get(), 0);
  EXPECT_EQ(rand_->left(), 0u);
  frames(40);
  EXPECT_EQ(blit_->calls.size(), 1u);
  EXPECT_EQ(b.x().get(), 270);
}

TEST_F(BossBehaviourTest, WaveAmbushAimsByTheShipsRow) {
  struct Case {
    int16_t px, py, x_diag;
  };
  // t = 24 * y / 10 truncated toward zero.
  const Case cases[] = {{60, 200, 540}, {60, 0, 60}, {60, -7, 44}, {10, 5, 22}};
  // These bounds become the bottom and top rows of the ambush bullets.
  sysv::clip_y_min.set(8);
  sysv::clip_y_max.set(190);
  for (const Case &k : cases) {
    plyv::player_x.set(k.px);
    plyv::player_y.set(k.py);
    place(4, 3, 270, 100);
    rand_->script({0});
    frame();
    const int16_t straight = static_cast<int16_t>(k.px + k.py);
    const std::vector<Bullet> expect = {{5, 3, 0, 0x5C, k.x_diag, 190, 3}, {6, 3, 0, 0x5C, straight, 190, 3},
                                        {3, 3, 0, 0x5C, k.x_diag, 8, 3},   {2, 3, 0, 0x5C, straight, 8, 3}};
    EXPECT_EQ(take_bullets(), expect) << k.py;
  }
}

TEST_F(BossBehaviourTest, WaveWaitsForRoomThenFansJittered) {
  const plyv::BossSlot &b = place(4, 1, 270, 100);
  // The boss waits in state 1 until room reaches 30.
  set_bullet_room(29);
  frames(3);
  EXPECT_EQ(b.state().get(), 1);
  EXPECT_EQ(b.counter().get(), 0);
  set_bullet_room(30);
  frame();
  EXPECT_EQ(b.state().get(), 2);
  EXPECT_EQ(b.counter().get(), 0);

  // Each fan bullet uses two draws: the first sets speed i % 5 + 2, and the listed jitters equal
  // the second draw modulo 17, minus 8.
  std::vector<uint16_t> draws = {0, 0, 1, 16, 2, 8, 3, 17, 4, 33, 5, 9, 6, 7};
  std::vector<uint16_t> rest = repeat(0, 12 * 14);
  draws.insert(draws.end(), rest.begin(), rest.end());
  rand_->script(draws);
  frame();
  const int16_t jitter[] = {-8, 8, 0, -8, 8, 1, -1};
  std::vector<Bullet> first;
  for (int i = 0; i < 7; ++i)
    first.push_back({kFan[i], 2, 1, 0x5B, 270, static_cast<int16_t>(100 + (i - 3) * 10 + jitter[i]),
                     static_cast<uint16_t>(i % 5 + 2)});
  EXPECT_EQ(take_bullets(), first);
  frames(23);
  EXPECT_EQ(b.state().get(), 2);
  frame();
  EXPECT_EQ(b.state().get(), 3);
  EXPECT_EQ(b.counter().get(), 0);
  // Twelve more fans follow over the 24 frames, one on every other frame.
  EXPECT_EQ(take_bullets().size(), 12u * 7);
  EXPECT_EQ(rand_->left(), 0u);
}

// ---- Stage index 5

TEST_F(BossBehaviourTest, WaterBeamsAtOneAndSevenThenDraws) {
  const plyv::BossSlot &b = start(5);
  frame();
  // Beams are fired at counters 1 and 7. The draw at counter 11 switches to state 2.
  EXPECT_EQ(take_bullets(), (std::vector<Bullet>{{4, 30, 7, 0x4E, 340, 109, 13}}));
  frames(5);
  EXPECT_TRUE(take_bullets().empty());
  frame();
  EXPECT_EQ(take_bullets().size(), 1u);
  frames(3);
  rand_->script({1});
  frame();
  EXPECT_EQ(b.state().get(), 2);
  EXPECT_EQ(b.counter().get(), 0);
  EXPECT_EQ(rand_->left(), 0u);
  EXPECT_TRUE(take_bullets().empty());
}

TEST_F(BossBehaviourTest, WaterShakesAndSpits) {
  const plyv::BossSlot &b = place(5, 1, 300, 100);
  // Positions after each of the 11 shaking frames. Every fourth frame from the first spits a
  // bullet from the previous x minus 48.
  const int16_t xs[] = {292, 288, 288, 292, 304, 312, 316, 316, 312, 300, 292};
  int16_t before = 300;
  for (int k = 1; k <= 11; ++k) {
    frame();
    EXPECT_EQ(b.x().get(), xs[k - 1]) << k;
    std::vector<Bullet> expect;
    if (k % 4 == 1) expect.push_back({4, 30, 8, 0x5D, static_cast<int16_t>(before - 48), 100, 6});
    EXPECT_EQ(take_bullets(), expect) << k;
    before = b.x().get();
  }
  EXPECT_EQ(b.state().get(), 0);
  EXPECT_EQ(b.counter().get(), 0);
  EXPECT_EQ(b.dx().get(), 0);
  EXPECT_EQ(rand_->draws(), 0u);
}

TEST_F(BossBehaviourTest, WaterHaltsOpensAndIsPushedBackWhileShaking) {
  struct Case {
    uint8_t state;
    int16_t x;
    int16_t dx_after;
    uint8_t vulnerable;
  };
  // An approaching boss (state 9) halts at 239 and opens. A shaking boss (state 1) at 219 is
  // pushed back with dx 3.
  const Case cases[] = {
      {9, 240, -1, 0}, {9, 239, 0, 1}, {1, 225, 0, 1}, {1, 220, 0, 1}, {1, 219, 3, 1},
  };
  for (const Case &k : cases) {
    const plyv::BossSlot &b = place(5, k.state, k.x, 100);
    b.dx().set(-1);
    b.x().set(static_cast<int16_t>(k.x + 1));
    frame();
    EXPECT_EQ(b.dx().get(), k.dx_after) << int(k.state) << " " << k.x;
    EXPECT_EQ(worldv::boss_vulnerable.get(), k.vulnerable) << int(k.state) << " " << k.x;
  }
  worldv::boss_vulnerable.set(1);
  place(5, 9, 300, 100);
  worldv::boss_vulnerable.set(1);
  frame();
  EXPECT_EQ(worldv::boss_vulnerable.get(), 1) << "nothing closes it again";
}

TEST_F(BossBehaviourTest, WaterWaitsForRoomThenFansDownward) {
  const plyv::BossSlot &b = place(5, 2, 300, 100);
  set_bullet_room(29);
  frame();
  EXPECT_EQ(b.state().get(), 2);
  set_bullet_room(30);
  frame();
  EXPECT_EQ(b.state().get(), 3);
  EXPECT_EQ(b.counter().get(), 0);

  std::vector<uint16_t> draws;
  // Seven draws for each of seven fans, plus one more for the frame that ends the attack.
  for (int i = 0; i < 7 * 7; ++i) draws.push_back(static_cast<uint16_t>(i));
  draws.push_back(3);
  rand_->script(draws);
  frame();
  std::vector<Bullet> first;
  for (int i = 0; i < 7; ++i)
    first.push_back({kFan[i], 2, 1, 0x58, 260, static_cast<int16_t>(100 + 10 * i), static_cast<uint16_t>(i % 5 + 2)});
  EXPECT_EQ(take_bullets(), first);
  int fans = 1;
  for (int counter = 2; counter <= 25; ++counter) {
    frame();
    size_t n = take_bullets().size();
    // Fans fall on counters 1, 5, ... 25, with rows 10 apart going down from the boss's y.
    EXPECT_EQ(n, counter % 4 == 1 ? 7u : 0u) << counter;
    fans += n ? 1 : 0;
  }
  EXPECT_EQ(fans, 7);
  EXPECT_EQ(b.state().get(), 1);
  EXPECT_EQ(b.counter().get(), 0);
  EXPECT_EQ(rand_->left(), 0u);
}

}  // namespace

// The world and status display of one frame: what is drawn, in which
// order, where and in which colour mode, and what the drawing changes.
#include <cstring>
#include <string>
#include <vector>

#include "game/player/player_vars.h"
#include "game/world/world_vars.h"
#include "runtime/blit.h"
#include "runtime/vga.h"
#include "tests/game/flow/screen_kit.h"

namespace {

using skit::Log;

// Draws one frame through routine 0000:1D38 with faked sprite and shrinking blitters, so each
// drawn object becomes a log line carrying its draw mode; the tests then check which sprites,
// marks and slots the draw left changed.
class WorldDrawTest : public skit::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Each sprite's next frame is the next id, so a step shows as +1.
    for (int id = 0; id + 1 < sysv::kSpriteCount; ++id) sysv::sprite_next_frame(id).set(static_cast<uint8_t>(id + 1));
    // The mode suffix records sysv::draw_mode at the moment of the call; this is how the tests see
    // a hit object drawn in mode 1 and the mode back at 0 afterwards.
    on(0x10A7, 0x002D, 4, [](CpuState *c) { return at(c, "sprite", 2) + mode(); });
    // Argument 2 is the shrink factor, logged as x<factor>, even when it is 0.
    on(0x10A7, 0x061C, 5, [](CpuState *c) { return at(c, "shrunk", 3) + " x" + std::to_string(farg16(c, 2)) + mode(); });
    // Items start free, so only the items a test sets up are drawn.
    for (int i = 0; i < plyv::kItemCount; ++i) plyv::items[i].type().set(plyv::kItemFree);
    flowv::game_phase.set(flowv::kPhasePlay);
    flowv::stage_index.set(0);
    // No ship unless a test gives it a shield.
    plyv::player_shield.set(0);
    plyv::player_lives.set(5);
    plyv::player_sprite.set(plyv::kShipLevel);
    // The fly-in is over, so the entry timer makes the ship neither blink nor take its flash.
    plyv::player_entry_timer.set(plyv::kEntryDone);
    plyv::special_selected.set(plyv::kSpecialFirst);
  }

  static std::string mode() { return " m" + std::to_string(sysv::draw_mode.get()); }

  void draw() {
    log.clear();
    // 0000:1D38 is the routine that the stage start logs as "world".
    kit_call(0x0000, 0x1D38);
  }

  // The log up to the first line of the status display.
  Log world() const {
    Log out;
    for (const std::string &s : log) {
      if (s.rfind("sprite 23 159,10", 0) == 0) break;
      out.push_back(s);
    }
    return out;
  }

  Log status() const { return Log(log.begin() + static_cast<long>(world().size()), log.end()); }

  static void enemy(int i, int16_t life, uint8_t sprite, int16_t x, int16_t y, uint8_t flash = 0, uint8_t lane = 0,
                    uint8_t age = 0) {
    plyv::EnemySlot e = worldv::enemies[i];
    e.life().set(life);
    e.sprite().set(sprite);
    e.x().set(x);
    e.y().set(y);
    e.flash().set(flash);
    e.lane().set(lane);
    e.age().set(age);
  }

  static void boss(int16_t life, uint8_t state, uint8_t flash, uint8_t shrink = 0) {
    // The boss's sprite and place are fixed, so a drawn boss logs as sprite 16 at 250,100, and the
    // overlay's place can be measured from that point.
    const plyv::BossSlot &b = worldv::boss;
    b.life().set(life);
    b.state().set(state);
    b.flash().set(flash);
    b.shrink().set(shrink);
    b.sprite().set(0x10);
    b.x().set(250);
    b.y().set(100);
  }

  template <class Slot>
  static void projectile(const Slot &s, int16_t life, uint8_t sprite, int16_t x, int16_t y) {
    s.life().set(life);
    s.sprite().set(sprite);
    s.x().set(x);
    s.y().set(y);
  }
};

TEST_F(WorldDrawTest, PopulatedSceneIsDrawnBackToFrontWithEachObjectsMode) {
  plyv::ItemSlot item = plyv::items[1];
  item.type().set(0x70);
  item.x().set(50);
  item.y().set(60);
  projectile(plyv::bullets[3], 1, 0x40, 10, 20);
  enemy(0, 5, 0x30, 100, 50, 1);
  // A heavy explosion is drawn once in mode 0; then its slot is freed while its sprite still
  // steps.
  enemy(2, plyv::kLifeHeavyExplosion, 0x63, 120, 70);
  // Age 7 in the intangible lane gives factor 7 / 3 = 2, hence the "x2".
  enemy(5, 9, 0x31, 140, 80, 1, worldv::kLaneIntangible, 7);
  flowv::game_phase.set(flowv::kPhaseBoss);
  boss(100, 0, 1);
  projectile(plyv::shots[0], 1, 0x7F, 70, 100);
  projectile(plyv::specials[1], 3, 0x8D, 90, 90);
  // Shield 6 gives six status cells, from x 248 to 288 in steps of 8.
  plyv::player_shield.set(6);
  // 83h is the hit bit 80h plus three charges; the barrier is drawn in mode 1, and 03h is left.
  plyv::barrier.set(0x83);
  plyv::player_frame_count.set(1);
  plyv::player_x.set(60);
  plyv::player_y.set(100);
  // The pods sit 10 left of the ship and 20 above and below it: 50,80 and 50,120.
  plyv::pods_on.set(1);
  projectile(worldv::effects[4], 1, 0x60, 30, 30);
  // 0x73 is kSpecialFirst + 1, so with owned flag 1 the icon 115 and the name FIRE COBRA appear.
  plyv::special_selected.set(0x73);
  plyv::special_owned(1).set(1);
  // The score is shown as stored with a 0 after it, so 93 reads '930'.
  flowv::score.set(93);

  draw();

  // Back to front: items, bullets, enemies, boss, shots, specials, barrier, ship, pods and
  // effects, then the status display.
  EXPECT_EQ(log, (Log{
                     "sprite 112 50,60 A400 m0",
                     "sprite 64 10,20 A400 m0",
                     "sprite 48 100,50 A400 m1",
                     "sprite 99 120,70 A400 m0",
                     "shrunk 49 140,80 A400 x2 m1",
                     "sprite 16 250,100 A400 m1",
                     "sprite 127 70,100 A400 m0",
                     "sprite 141 90,90 A400 m0",
                     "sprite 152 50,100 A400 m1",
                     "sprite 126 60,100 A400 m0",
                     "sprite 154 50,80 A400 m0",
                     "sprite 154 50,120 A400 m0",
                     "sprite 96 30,30 A400 m0",
                     "sprite 23 159,10 A400 m0",
                     "sprite 115 159,10 A400 m0",
                     "text8 119,22 c47 'FIRE COBRA' A400",
                     "text8 16,11 c47 '930' A400",
                     "text8 256,11 c47 'STAGE 1' A400",
                     "sprite 174 240,192 A400 m0",
                     "text8 248,188 c3 '~' A400",
                     "text8 256,188 c3 '~' A400",
                     "text8 264,188 c3 '~' A400",
                     "text8 272,188 c3 '~' A400",
                     "text8 280,188 c3 '~' A400",
                     "text8 288,188 c3 '~' A400",
                     "sprite 105 9,192 A400 m0",
                     "text8 24,188 c3 '5' A400",
                 }));
  // Items, shots, the boss and the ship keep their sprites; the rest step.
  EXPECT_EQ(item.type().get(), 0x70);
  // A sprite that steps takes its next frame from the table SetUp filled, so its id gains one.
  EXPECT_EQ(plyv::bullets[3].sprite().get(), 0x41);
  EXPECT_EQ(worldv::enemies[0].sprite().get(), 0x31);
  EXPECT_EQ(worldv::enemies[5].sprite().get(), 0x32);
  EXPECT_EQ(worldv::boss.sprite().get(), 0x10);
  EXPECT_EQ(plyv::shots[0].sprite().get(), 0x7F);
  EXPECT_EQ(plyv::specials[1].sprite().get(), 0x8E);
  EXPECT_EQ(worldv::effects[4].sprite().get(), 0x61);
  // The marks are used up.
  EXPECT_EQ(worldv::enemies[0].flash().get(), 0);
  EXPECT_EQ(worldv::enemies[5].flash().get(), 0);
  EXPECT_EQ(worldv::boss.flash().get(), 0);
  // The hit bit is spent and the three charges stay.
  EXPECT_EQ(plyv::barrier.get(), 0x03);
  EXPECT_EQ(sysv::draw_mode.get(), 0);
  // The heavy explosion was shown once from a slot that is now free.
  EXPECT_EQ(worldv::enemies[2].life().get(), 0);
  EXPECT_EQ(worldv::enemies[2].sprite().get(), 0x64);
  EXPECT_EQ(worldv::enemies[0].life().get(), 5);
}

TEST_F(WorldDrawTest, TheTextBufferLivesInTheRoutinesFrameAndSpIsKept) {
  uint16_t sp = g_cpu.sp;
  uint16_t text_off = 0;
  // Arguments 3 and 4 are the far address of the text buffer that the draw passes.
  on(0x116B, 0x089D, 5, [&](CpuState *c) {
    text_off = farg16(c, 3);
    EXPECT_EQ(farg16(c, 4), kKitStackSeg);
    return std::string("text");
  });
  draw();
  EXPECT_LT(text_off, sp);
  // The buffer lies within the 32 bytes below the 4-byte return address that the call pushed, that
  // is, in the routine's own stack frame.
  EXPECT_GE(text_off, sp - 4 - 32);
  EXPECT_EQ(g_cpu.sp, sp);
}

TEST_F(WorldDrawTest, IntangibleEnemyShowsFromAgeThreeShrunkByAgeOverThree) {
  struct Case {
    uint8_t age;
    const char *line;
  };
  // The factor is age / 3 rounded down: ages 0 and 2 give 0, 5 gives 1 and 200 gives 66.
  const Case cases[] = {{0, "shrunk 48 100,50 A400 x0 m1"}, {2, "shrunk 48 100,50 A400 x0 m1"},
                        {3, "shrunk 48 100,50 A400 x1 m1"}, {5, "shrunk 48 100,50 A400 x1 m1"},
                        {6, "shrunk 48 100,50 A400 x2 m1"}, {200, "shrunk 48 100,50 A400 x66 m1"}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.age);
    enemy(0, 7, 0x30, 100, 50, 1, worldv::kLaneIntangible, k.age);
    draw();
    // The factor goes to the shrinking blitter, which draws nothing for 0.
    EXPECT_EQ(world(), (Log{k.line}));
    EXPECT_EQ(worldv::enemies[0].sprite().get(), 0x31);
    EXPECT_EQ(worldv::enemies[0].flash().get(), 0);
  }
}

TEST_F(WorldDrawTest, BossIsDrawnOnlyInItsPhasesButAlwaysLosesItsFlash) {
  // Of phases 1 to 9, the boss shows only in 2, 4 and 7.
  for (uint8_t phase = 1; phase <= 9; ++phase) {
    SCOPED_TRACE(phase);
    flowv::game_phase.set(phase);
    boss(50, 0, 1);
    draw();
    bool shown = phase == 2 || phase == 4 || phase == 7;
    EXPECT_EQ(world(), shown ? Log{"sprite 16 250,100 A400 m1"} : Log{});
    EXPECT_EQ(worldv::boss.flash().get(), 0);
    EXPECT_EQ(sysv::draw_mode.get(), 0);
  }
}

TEST_F(WorldDrawTest, BossRulesFarShrunkPaintedOverlayAndAbsent) {
  struct Case {
    const char *name;
    uint8_t stage, state, flash, shrink;
    int16_t life;
    Log want;
  };
  // On stage 4 the hit overlay, sprite 22, sits at 216,96, which is 34 left of and 4 above the
  // boss's 250,100; the far states 4 and 5 go through the shrinking blitter with the boss's
  // factor.
  const Case cases[] = {
      {"far boss shrunk by its factor", 0, 4, 1, 3, 80, {"shrunk 16 250,100 A400 x3 m1"}},
      {"far boss with factor 0 goes to the blitter as 0", 0, 5, 0, 0, 80, {"shrunk 16 250,100 A400 x0 m0"}},
      {"painted boss unhit: nothing", 4, 2, 0, 0, 80, {}},
      {"painted boss hit: the overlay", 4, 1, 1, 0, 80, {"sprite 22 216,96 A400 m1"}},
      {"painted boss in state 0 is drawn itself", 4, 0, 0, 0, 80, {"sprite 16 250,100 A400 m0"}},
      {"no life: nothing", 0, 0, 1, 0, 0, {}},
      {"negative life still drawn", 0, 0, 0, 0, -3, {"sprite 16 250,100 A400 m0"}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    flowv::game_phase.set(flowv::kPhaseBoss);
    flowv::stage_index.set(k.stage);
    boss(k.life, k.state, k.flash, k.shrink);
    draw();
    EXPECT_EQ(world(), k.want);
    EXPECT_EQ(worldv::boss.flash().get(), 0);
  }
}

TEST_F(WorldDrawTest, ShipBarrierAndPodsFollowShieldBarrierAndFlyIn) {
  struct Case {
    const char *name;
    int16_t shield;
    uint8_t barrier, flash, entry;
    Log want;
    uint8_t barrier_after;
  };
  // The ship and its two pods, all in draw mode m.
  auto ship = [](int m) {
    std::string mode = " A400 m" + std::to_string(m);
    return Log{"sprite 126 60,100" + mode, "sprite 154 50,80" + mode, "sprite 154 50,120" + mode};
  };
  Log barrier_then_ship = ship(0);
  // The barrier is drawn before the ship; with frame count 2 its sprite is 151.
  barrier_then_ship.insert(barrier_then_ship.begin(), "sprite 151 50,100 A400 m0");
  // Mode 100 is the flash: it comes from player_flash when the ship is hit, and it is used for
  // even fly-in frames below 30, while odd frames take player_flash, which is 0 here. A barrier
  // without charges loses its hit bit, but with no life nothing is drawn and the bit stays.
  const Case cases[] = {
      {"no life: nothing, hit bit kept", 0, 0x82, 100, 40, {}, 0x82},
      {"falling apart still drawn, one charge", 1203, 0x01, 0, 40, barrier_then_ship, 0x01},
      {"hit bit with no charges: no barrier", 5, 0x80, 0, 40, ship(0), 0x00},
      {"hit ship in colour 1", 5, 0, 100, 40, ship(100), 0x00},
      {"fly-in even frame blinks", 5, 0, 0, 28, ship(100), 0x00},
      {"fly-in odd frame takes the flash", 5, 0, 0, 29, ship(0), 0x00},
      {"fly-in frame 0 blinks", 5, 0, 0, 0, ship(100), 0x00},
      {"fly-in done at 30", 5, 0, 0, 30, ship(0), 0x00},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    plyv::player_shield.set(k.shield);
    plyv::barrier.set(k.barrier);
    plyv::player_flash.set(k.flash);
    plyv::player_entry_timer.set(k.entry);
    plyv::player_frame_count.set(2);
    plyv::player_x.set(60);
    plyv::player_y.set(100);
    plyv::pods_on.set(1);
    draw();
    EXPECT_EQ(world(), k.want);
    EXPECT_EQ(plyv::barrier.get(), k.barrier_after);
    EXPECT_EQ(plyv::player_flash.get(), 0);
    EXPECT_EQ(sysv::draw_mode.get(), 0);
  }
}

TEST_F(WorldDrawTest, StatusShowsScoreStageCellsAndLivesAsStored) {
  struct Case {
    const char *name;
    uint32_t score;
    uint8_t stage, lives;
    int16_t shield;
    const char *score_text, *stage_text, *lives_text;
    std::vector<int> cells;
  };
  // 4294967295 shows as '42949672950', and stage index 0FFh shows as 'STAGE 256', so the number is
  // computed wider than a byte. There is one cell per shield point, at most nine, and none for 0,
  // for a negative shield, or from 1200 up.
  const Case cases[] = {
      {"zero score", 0, 0, 5, 3, "00", "STAGE 1", "5", {248, 256, 264}},
      {"item score", 93, 5, 0, 9, "930", "STAGE 6", "0", {248, 256, 264, 272, 280, 288, 296, 304, 312}},
      {"before the first stage", 4294967295u, 0xFF, 7, 0, "42949672950", "STAGE 256", "7", {}},
      {"falling apart shows no cell", 12, 2, 1, 1203, "120", "STAGE 3", "1", {}},
      {"the first falling value shows no cell", 12, 2, 1, 1200, "120", "STAGE 3", "1", {}},
      {"negative shield shows no cell", 12, 2, 1, -1, "120", "STAGE 3", "1", {}},
      {"above nine stops at nine", 1, 1, 2, 1199, "10", "STAGE 2", "2", {248, 256, 264, 272, 280, 288, 296, 304, 312}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    flowv::score.set(k.score);
    flowv::stage_index.set(k.stage);
    plyv::player_lives.set(k.lives);
    plyv::player_shield.set(k.shield);
    plyv::player_entry_timer.set(plyv::kEntryDone);
    draw();
    Log want{"sprite 23 159,10 A400 m0", std::string("text8 16,11 c47 '") + k.score_text + "' A400",
             std::string("text8 256,11 c47 '") + k.stage_text + "' A400", "sprite 174 240,192 A400 m0"};
    // Cell i sits at x 248 + 8 * i and is drawn as '~' in colour 3.
    for (int x : k.cells) want.push_back("text8 " + std::to_string(x) + ",188 c3 '~' A400");
    want.push_back("sprite 105 9,192 A400 m0");
    want.push_back(std::string("text8 24,188 c3 '") + k.lives_text + "' A400");
    EXPECT_EQ(status(), want);
  }
}

TEST_F(WorldDrawTest, WeaponIconAndNameOnlyForAnOwnedSelection) {
  // The names in weapon order, each with the x at which its text is expected.
  const char *names[] = {"SHADOW MISSILE", "FIRE COBRA", "FIRE BALL", "SEARCHING MISSILE", "SWEEPER"};
  const int xs[] = {103, 119, 123, 99, 131};
  draw();
  // Without the weapon, the score is the second status line.
  EXPECT_EQ(status()[1], "text8 16,11 c47 '00' A400") << "no icon and no name without the weapon";
  for (int k = 0; k < plyv::kSpecialCount; ++k) {
    SCOPED_TRACE(k);
    plyv::special_selected.set(static_cast<uint8_t>(plyv::kSpecialFirst + k));
    plyv::special_owned(k).set(1);
    draw();
    // The icon is the sprite whose id equals the selection.
    EXPECT_EQ(status()[1], "sprite " + std::to_string(plyv::kSpecialFirst + k) + " 159,10 A400 m0");
    EXPECT_EQ(status()[2], "text8 " + std::to_string(xs[k]) + ",22 c47 '" + names[k] + "' A400");
  }
}

// The real blitter on the page: a hit keeps bits 44h of each pixel, the
// ship's flash paints colour 1.
class WorldDrawOnPage : public testing::Test {
 protected:
  // Segment of the page drawn on; px reads it back from the VGA planes.
  static constexpr uint16_t kPage = 0xA400;
  static constexpr uint16_t kPixelSeg = 0x6000;

  void SetUp() override {
    kit_load_all();
    blit_10a7_register();
    kit_intercept(0x116B, 0x089D, 5);
    vga_kez_set_mode_y(&g_vga);
    // Every plane byte is 0EEh, so any pixel the draw leaves alone, including those under the
    // sprite's transparent 0, reads 0EEh.
    std::memset(g_vga.planes, 0xEE, sizeof g_vga.planes);
    sysv::draw_page.set(kPage);
    for (int i = 0; i < plyv::kItemCount; ++i) plyv::items[i].type().set(plyv::kItemFree);
    // One 4x1 sprite of pixels 0, FFh, 47h, 13h; every other sprite is empty.
    kit_sprite_size(kSprite, 4, 1);
    sysv::sprite_pixels(kSprite).set(FarPtr{0, kPixelSeg});
    // The next frame is the sprite itself, so the stepping after the draw keeps every slot on this
    // sprite.
    sysv::sprite_next_frame(kSprite).set(kSprite);
    kit_poke(kPixelSeg, 0, {0x00, 0xFF, 0x47, 0x13});
  }

  static uint8_t px(int x, int y) {
    // Mode Y layout: plane x & 3 at offset (page - A000h) * 16 + y * 80 + x / 4, so x 100, y 50 is
    // plane 0 at 16384 + 4000 + 25 = 20409.
    return g_vga.planes[x & 3][static_cast<uint16_t>(((kPage - 0xA000) << 4) + y * 80 + (x >> 2))];
  }
  // Starts at x - 2, where the 4-wide sprite's left edge lands, so its transparent first pixel
  // reads 0EEh.
  std::vector<uint8_t> row(int x, int y) { return {px(x - 2, y), px(x - 1, y), px(x, y), px(x + 1, y)}; }

  static constexpr int kSprite = 0x30;
};

TEST_F(WorldDrawOnPage, HitEnemyKeepsBits44AndFlashedShipIsColourOne) {
  plyv::EnemySlot hit = worldv::enemies[0];
  hit.life().set(5);
  hit.sprite().set(kSprite);
  hit.x().set(100);
  hit.y().set(50);
  hit.flash().set(1);
  plyv::EnemySlot calm = worldv::enemies[1];
  calm.life().set(5);
  calm.sprite().set(kSprite);
  calm.x().set(100);
  calm.y().set(60);
  plyv::player_shield.set(3);
  plyv::player_sprite.set(kSprite);
  plyv::player_flash.set(100);
  // An entry timer of 40 is past the fly-in, so only the flash decides the ship's colour.
  plyv::player_entry_timer.set(40);
  plyv::player_x.set(200);
  plyv::player_y.set(100);
  kit_call(0x0000, 0x1D38);
  // Hit: each pixel is ANDed with 44h, so FFh and 47h give 44h, and 13h gives 00h, which is still
  // written.
  EXPECT_EQ(row(100, 50), (std::vector<uint8_t>{0xEE, 0x44, 0x44, 0x00}));
  EXPECT_EQ(row(100, 60), (std::vector<uint8_t>{0xEE, 0xFF, 0x47, 0x13}));
  // Flashed ship: every pixel that is not transparent becomes colour 1.
  EXPECT_EQ(row(200, 100), (std::vector<uint8_t>{0xEE, 1, 1, 1}));
  EXPECT_EQ(sysv::draw_mode.get(), 0);
}

}  // namespace

// Shared fixture of the weapon tests: a machine with every routine and the
// library natives, sprites of known sizes whose pixels are all opaque, and
// recording stand-ins for the enemy kill and the boss's hit response.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/flow/flow_vars.h"
#include "game/player/player_vars.h"
#include "game/system/system_vars.h"
#include "game/world/world_vars.h"
#include "runtime/crt.h"
#include "tests/support/testkit.h"

namespace weapons_kit {

// Segment filled with byte 1 and used as every sprite's pixels, so pixel contact finds every pixel
// opaque.
constexpr uint16_t kPixelSeg = 0x4000;

// Sprites the tests place; every other id is 8 × 8.
constexpr uint8_t kBossSprite = 0x10, kEnemySprite = 0x20, kThinEnemySprite = 0x21, kBulletSprite = 0x30;
// Sprite an exploded shot shows, sized 16 × 16 below.
constexpr uint8_t kBlast = 0x64;
constexpr uint8_t kCobra = 0x8D, kCobraLast = 0x91, kFireBall = 0x92, kMissile = 0x8B;

// Writes every field a shot test reads into shots[i] and returns the slot view, so the test can
// read it back after update().
inline plyv::ProjectileSlot shot(int i, int16_t life, uint8_t sprite, int16_t x, int16_t y, int16_t dx = 0,
                                 int16_t dy = 0) {
  plyv::ProjectileSlot s = plyv::shots[i];
  s.life().set(life);
  s.sprite().set(sprite);
  s.x().set(x);
  s.y().set(y);
  s.dx().set(dx);
  s.dy().set(dy);
  return s;
}

inline plyv::ProjectileSlot special(int i, uint8_t kind, int16_t life, uint8_t sprite, int16_t x, int16_t y,
                                    int16_t dx = 0, int16_t dy = 0, int16_t aux = 0) {
  plyv::ProjectileSlot s = plyv::specials[i];
  s.kind().set(kind);
  s.life().set(life);
  s.sprite().set(sprite);
  s.x().set(x);
  s.y().set(y);
  // fx and fy hold 100 × x and 100 × y in 16 bits, so the ratio holds only for x and y within
  // ±327.
  s.fx().set(static_cast<int16_t>(100 * x));
  s.fy().set(static_cast<int16_t>(100 * y));
  s.dx().set(dx);
  s.dy().set(dy);
  s.aux().set(aux);
  return s;
}

inline plyv::EnemySlot enemy(int e, int16_t life, int16_t x, int16_t y, uint8_t sprite = kEnemySprite,
                             uint8_t type = 1, uint8_t lane = 0) {
  plyv::EnemySlot en = worldv::enemies[e];
  en.life().set(life);
  en.sprite().set(sprite);
  en.x().set(x);
  en.y().set(y);
  en.type().set(type);
  en.lane().set(lane);
  // Flash is cleared so a flash from an earlier case cannot show in the next.
  en.flash().set(0);
  return en;
}

inline plyv::ProjectileSlot bullet(int j, int16_t life, int16_t x, int16_t y) {
  plyv::ProjectileSlot b = plyv::bullets[j];
  b.life().set(life);
  b.sprite().set(kBulletSprite);
  b.x().set(x);
  b.y().set(y);
  return b;
}

// State and shrink default to 0; every field is written, so each call replaces the boss of an
// earlier case.
inline void boss(int16_t life, int16_t x, int16_t y, uint8_t state = 0, uint8_t shrink = 0) {
  plyv::BossSlot b = worldv::boss;
  b.life().set(life);
  b.sprite().set(kBossSprite);
  b.x().set(x);
  b.y().set(y);
  b.state().set(state);
  b.shrink().set(shrink);
}

inline void ship(int16_t x, int16_t y) {
  plyv::player_x.set(x);
  plyv::player_y.set(y);
}

class WeaponsTest : public testing::Test {
 protected:
  KitFake *kill = nullptr;
  KitFake *boss_hit = nullptr;

  void SetUp() override {
    kit_load_all();
    for (uint32_t o = 0; o < 0x10000; ++o) wr8(kPixelSeg, static_cast<uint16_t>(o), 1);
    // All 208 ids get 8 × 8 and opaque pixels first; the sizes below override some of them, so
    // they must follow this loop.
    for (int id = 0; id < 208; ++id) {
      kit_sprite_size(id, 8, 8);
      sysv::sprite_pixels(id).set(FarPtr{0, kPixelSeg});
    }
    kit_sprite_size(kBossSprite, 40, 30);
    kit_sprite_size(kEnemySprite, 16, 16);
    kit_sprite_size(kThinEnemySprite, 4, 16);
    kit_sprite_size(kBulletSprite, 6, 6);
    kit_sprite_size(kBlast, 16, 16);
    kit_sprite_size(0x7F, 10, 4);
    kit_sprite_size(0x80, 12, 4);
    kit_sprite_size(0x81, 14, 6);
    kit_sprite_size(0x82, 8, 10);
    kit_sprite_size(0x83, 8, 6);
    kit_sprite_size(0x84, 8, 12);
    kit_sprite_size(0x8C, 7, 12);
    kit_sprite_size(0x93, 6, 6);
    for (int id = 0x85; id < 0x8C; ++id) kit_sprite_size(id, 12, 12);
    // Ids 0x8D–0x90 are 20 × 10; kCobraLast, 0x91, is 14 × 10.
    for (int id = kCobra; id < kCobraLast; ++id) kit_sprite_size(id, 20, 10);
    kit_sprite_size(kCobraLast, 14, 10);
    kit_sprite_size(kFireBall, 10, 10);
    // Stand-ins with the effect the game's routines have on what these
    // tests look at: a killed enemy starts exploding and is hit no more.
    kill = &kit_intercept(0x0A90, 0x1CD6, 1);
    kill->action = [](CpuState *c) {
      plyv::EnemySlot e = worldv::enemies[static_cast<int16_t>(farg16(c, 0))];
      e.life().set(plyv::kLifeKilled);
      e.sprite().set(0x60);
      e.flash().set(0);
    };
    // Records boss hits with no arguments; tests count the calls and read state from inside the
    // action.
    boss_hit = &kit_intercept(0x05FC, 0x156C, 0);
    // Tests run in the play phase unless they switch it.
    flowv::game_phase.set(flowv::kPhasePlay);
  }

  // Enemy indices of the kill calls, in call order; the record grows across updates until
  // kill->calls is cleared.
  std::vector<int> killed() const {
    std::vector<int> out;
    for (const KitCall &k : kill->calls) out.push_back(k.args[0]);
    return out;
  }

  // One frame of the shot loop, the routine at 0x0E6F of segment 0x078E.
  static void update() { kit_call(0x078E, 0x0E6F); }
};

}  // namespace weapons_kit

// Shared set-up of the boss tests: the playfield, the ship, the boss
// sprites' sizes and recording fakes for every routine the boss calls.
#pragma once
#include <vector>

#include "game/flow/flow_vars.h"
#include "game/sound/sound_vars.h"
#include "tests/game/world/world_kit.h"

namespace boss_kit {

// The ship sprite is 30 wide, and the stage end moves the ship left of the playfield by this
// width.
constexpr uint8_t kShipSprite = 0x7E;
// This is the size of each boss sprite 0x10 to 0x15, one per stage index 0 to 5. The tests use
// half of the height, 32, for the bounce band and for the row tests.
constexpr uint16_t kBossW = 80, kBossH = 64;

// One recorded bullet: the spawn's seven words.
struct Bullet {
  uint16_t dir, life, kind, sprite;
  int16_t x, y;
  uint16_t speed;
};

// Field-by-field equality and a printer let gtest compare and show vectors of Bullet.
inline bool operator==(const Bullet &a, const Bullet &b) {
  return a.dir == b.dir && a.life == b.life && a.kind == b.kind && a.sprite == b.sprite && a.x == b.x &&
         a.y == b.y && a.speed == b.speed;
}

inline std::ostream &operator<<(std::ostream &o, const Bullet &b) {
  return o << "{dir " << b.dir << " life " << b.life << " kind " << b.kind << " sprite " << b.sprite << " at "
           << b.x << "," << b.y << " speed " << b.speed << "}";
}

class BossTest : public world_kit::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    world_kit::set_play_field();
    for (int id = 0x10; id <= 0x15; ++id) kit_sprite_size(id, kBossW, kBossH);
    kit_sprite_size(kShipSprite, 30, 16);
    // Each fake records its calls' argument words in calls, and tests read them back as args. The
    // effect fake's three words are x, y and sprite.
    spawner_ = &kit_intercept(0x0A90, 0x11DC, 3);
    bullets_ = &kit_intercept(0x078E, 0x2B20, 7);
    bullet_finder_ = &kit_intercept(0x078E, 0x2592, 0);
    enemy_finder_ = &kit_intercept(0x0A90, 0x1B4E, 0);
    collide_ = &kit_intercept(0x0000, 0x2BB0, 7);
    ship_hit_ = &kit_intercept(0x0D81, 0x0562, 0);
    blit_ = &kit_intercept(0x10A7, 0x002D, 4);
    effect_ = &kit_intercept(0x05FC, 0x1492, 3);
    song_ = &kit_intercept(0x030C, 0x002C, 0);
    columns_ = &kit_intercept(0x0E39, 0x0BF6, 0);
    // Both pools start with room, so no spawn or bullet is dropped for a full pool unless a test
    // sets that up.
    set_bullet_room(32);
    set_enemy_room(16);
    // By default the collision fake answers 0, meaning no touch; the ram tests set ax to 1 for a
    // touch.
    collide_->set_ax = true;
    collide_->ax = 0;
    plyv::player_sprite.set(kShipSprite);
    // The ship sits at (60, 100) with a shield of 5, inside the range the ram test accepts.
    plyv::player_x.set(60);
    plyv::player_y.set(100);
    plyv::player_shield.set(5);
    flowv::score.set(0);
    flowv::game_phase.set(flowv::kPhaseBoss);
    flowv::stage_index.set(0);
    worldv::boss.bullet_kind().set(0);
  }

  // The finders' answers: 200 for a full pool, else count << 8 | slot.
  static void set_room(KitFake *f, int free) {
    f->set_ax = true;
    f->ax = free == 0 ? 200 : static_cast<uint16_t>(free << 8 | (free - 1));
  }
  void set_bullet_room(int free) { set_room(bullet_finder_, free); }
  void set_enemy_room(int free) { set_room(enemy_finder_, free); }

  // Each recorded bullet spawn is turned into a Bullet, and the record is cleared so the next take
  // sees only later spawns.
  std::vector<Bullet> take_bullets() {
    std::vector<Bullet> out;
    for (const KitCall &k : bullets_->calls)
      out.push_back({k.args[0], k.args[1], k.args[2], k.args[3], static_cast<int16_t>(k.args[4]),
                     static_cast<int16_t>(k.args[5]), k.args[6]});
    bullets_->calls.clear();
    return out;
  }

  KitFake *spawner_ = nullptr;
  KitFake *bullets_ = nullptr;
  KitFake *bullet_finder_ = nullptr;
  KitFake *enemy_finder_ = nullptr;
  KitFake *collide_ = nullptr;
  KitFake *ship_hit_ = nullptr;
  KitFake *blit_ = nullptr;
  KitFake *effect_ = nullptr;
  KitFake *song_ = nullptr;
  KitFake *columns_ = nullptr;
};

}  // namespace boss_kit

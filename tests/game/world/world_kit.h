// Shared set-up of the stage world's tests: a loaded machine with every
// routine registered, a scripted random generator, sprite sizes and the
// enemy slots.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <memory>
#include <vector>

#include "game/flow/flow_vars.h"
#include "game/player/player_vars.h"
#include "game/system/system_vars.h"
#include "game/world/world_vars.h"
#include "runtime/crt.h"
#include "runtime/loader.h"
#include "tests/support/testkit.h"

namespace world_kit {

// The generator's next answers; a draw beyond the script fails the test.
class ScriptedRand {
 public:
  ScriptedRand() : fake_(&kit_intercept(kCrtCodeSeg, crt_entry::kRand, 0)) {
    fake_->action = [this](CpuState *c) {
      if (values_.empty()) {
        ADD_FAILURE() << "unscripted random draw";
        c->ax = 0;
        return;
      }
      c->ax = values_.front();
      values_.pop_front();
    };
  }
  void script(std::initializer_list<uint16_t> values) {
    values_.assign(values);
    fake_->calls.clear();
  }
  void script(const std::vector<uint16_t> &values) {
    values_.assign(values.begin(), values.end());
    fake_->calls.clear();
  }
  size_t draws() const { return fake_->calls.size(); }
  size_t left() const { return values_.size(); }

 private:
  KitFake *fake_;
  std::deque<uint16_t> values_;
};

inline void fill_enemies(int16_t life) {
  for (int i = 0; i < worldv::kEnemyCount; ++i) worldv::enemies[i].life().set(life);
}

// An enemy slot's fields, with a live, still enemy as the default.
struct EnemyInit {
  int16_t life = 5;
  uint16_t move = 0;
  int16_t x = 160, y = 100, dx = 0, dy = 0;
  uint8_t type = 0, sprite = 0x34, lane = 0, age = 0, pattern = 0;
};

inline plyv::EnemySlot make_enemy(int i, const EnemyInit &s) {
  plyv::EnemySlot e = worldv::enemies[i];
  e.life().set(s.life);
  e.move().set(s.move);
  e.x().set(s.x);
  e.y().set(s.y);
  e.dx().set(s.dx);
  e.dy().set(s.dy);
  e.type().set(s.type);
  e.sprite().set(s.sprite);
  e.flash().set(0);
  e.lane().set(s.lane);
  e.age().set(s.age);
  e.fire_pattern().set(s.pattern);
  return e;
}

// The playfield of play and an empty enemy pool.
inline void set_play_field() {
  sysv::clip_x_min.set(0);
  sysv::clip_x_max.set(320);
  sysv::clip_y_min.set(0);
  sysv::clip_y_max.set(200);
  fill_enemies(0);
}

class WorldTest : public testing::Test {
 protected:
  void SetUp() override {
    kit_load_all();
    rand_ = std::make_unique<ScriptedRand>();
    rand_->script({});
  }
  std::unique_ptr<ScriptedRand> rand_;
};

// The enemies update with the routines of the ship and its weapons that it
// calls recorded: the item drop, the fire patterns and the ship's hit.
class EnemyUpdateTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    item_drop_ = &kit_intercept(0x0D24, 0x0037, 1);
    fire_ = &kit_intercept(0x078E, 0x21A2, 1);
    ship_hit_ = &kit_intercept(0x0D81, 0x0562, 0);
    set_play_field();
    plyv::barrier.set(0);
    plyv::pods_on.set(0);
    flowv::option_level.set(flowv::kLevelNormal);
    flowv::stage_index.set(0);
  }
  void update() { kit_call(0x0A90, 0x003C); }

  KitFake *item_drop_ = nullptr;
  KitFake *fire_ = nullptr;
  KitFake *ship_hit_ = nullptr;
};

}  // namespace world_kit

// Shared set-up of the stage world's tests: a loaded machine with every
// routine registered, a scripted random generator, sprite sizes and the
// enemy slots.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <memory>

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
  size_t draws() const { return fake_->calls.size(); }
  size_t left() const { return values_.size(); }

 private:
  KitFake *fake_;
  std::deque<uint16_t> values_;
};

inline void set_sprite_size(int id, uint16_t w, uint16_t h) {
  GuestLoc e = sysv::sprite_entry(id);
  wr16(e.seg(), e.off, w);
  wr16(e.seg(), e.at(2).off, h);
}

inline void fill_enemies(int16_t life) {
  for (int i = 0; i < worldv::kEnemyCount; ++i) worldv::enemies[i].life().set(life);
}

class WorldTest : public testing::Test {
 protected:
  void SetUp() override {
    kit_reset();
    ASSERT_EQ(mz_load(nullptr, 0x0800, nullptr, nullptr), 0);
    crt_register();
    recomp_register_all();
    rand_ = std::make_unique<ScriptedRand>();
    rand_->script({});
  }
  std::unique_ptr<ScriptedRand> rand_;
};

}  // namespace world_kit

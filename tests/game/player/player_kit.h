// Shared set-up of the player ship's and weapons' tests: a loaded machine
// with every routine and the run-time library registered, sprite sizes and
// the playfield of play.
#pragma once
#include <gtest/gtest.h>

#include "game/system/system_vars.h"
#include "runtime/crt.h"
#include "runtime/loader.h"
#include "tests/support/testkit.h"

namespace player_kit {

inline void set_sprite_size(int id, uint16_t w, uint16_t h) {
  GuestLoc e = sysv::sprite_entry(id);
  wr16(e.seg(), e.off, w);
  wr16(e.seg(), e.at(2).off, h);
}

inline void set_play_field() {
  sysv::clip_x_min.set(0);
  sysv::clip_x_max.set(320);
  sysv::clip_y_min.set(0);
  sysv::clip_y_max.set(200);
}

class PlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    kit_reset();
    ASSERT_EQ(mz_load(nullptr, 0x0800, nullptr, nullptr), 0);
    crt_register();
    recomp_register_all();
  }
};

}  // namespace player_kit

// Shared set-up of the player ship's and weapons' tests: a loaded machine
// with every routine and the run-time library registered, and the playfield
// of play.
#pragma once
#include <gtest/gtest.h>

#include "game/system/system_vars.h"
#include "runtime/crt.h"
#include "tests/support/testkit.h"

namespace player_kit {

inline void set_play_field() {
  sysv::clip_x_min.set(0);
  sysv::clip_x_max.set(320);
  sysv::clip_y_min.set(0);
  sysv::clip_y_max.set(200);
}

class PlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    kit_load_all();
  }
};

}  // namespace player_kit

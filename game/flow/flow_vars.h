// Guest variables of the game flow.
#pragma once
#include "game/guest.h"

namespace flowv {

// 0 play, 1 options, 2 title, 3 menu, 4 high scores.
constexpr GuestU8 screen_state{{kDataSeg, 0x0044}};
// Timer ticks per game frame.
constexpr GuestU16 frame_period{{kDataSeg, 0x0042}};

constexpr uint8_t kScreenPlay = 0, kScreenOptions = 1, kScreenTitle = 2, kScreenMenu = 3, kScreenHighScores = 4;

}  // namespace flowv

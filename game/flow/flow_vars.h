// Guest variables of the game flow.
#pragma once
#include "game/guest.h"

namespace flowv {

// 0 play, 1 options, 2 title, 3 menu, 4 high scores.
constexpr GuestU8 screen_state{{kDataSeg, 0x0044}};
// Timer ticks per game frame.
constexpr GuestU16 frame_period{{kDataSeg, 0x0042}};
// The ship's shield at the start of each life: 3, 6 or 9.
constexpr GuestU8 option_shield{{kDataSeg, 0x0047}};

// 1 play, 2 boss fight, 3 stage clear, 4 game over, 5 next stage, 6 and 7
// paused from 1 and 2, 8 leave, 9 boss Warning.
constexpr GuestU8 game_phase{{kFarSeg, 0x4324}};
constexpr uint8_t kPhasePlay = 1, kPhaseBoss = 2, kPhasePausedPlay = 6, kPhasePausedBoss = 7;

constexpr uint8_t kScreenPlay = 0, kScreenOptions = 1, kScreenTitle = 2, kScreenMenu = 3, kScreenHighScores = 4;

}  // namespace flowv

// Guest variables of the game flow: screens, options, the play state that
// the frame loop keeps, the stage script and the status display's texts.
#pragma once
#include "game/guest.h"

namespace flowv {

// 0 play, 1 options, 2 title, 3 menu, 4 high scores, 5 quit.
constexpr GuestU8 screen_state{{kDataSeg, 0x0044}};
constexpr uint8_t kScreenPlay = 0, kScreenOptions = 1, kScreenTitle = 2, kScreenMenu = 3, kScreenHighScores = 4;
// Timer ticks per game frame.
constexpr GuestU16 frame_period{{kDataSeg, 0x0042}};

// The options: lives per game (3 HARD, 5 NORMAL, 7 EASY) and the ship's
// shield at the start of each life (3, 6 or 9).
constexpr GuestU8 option_level{{kDataSeg, 0x0046}};
constexpr GuestU8 option_shield{{kDataSeg, 0x0047}};
constexpr uint8_t kLevelHard = 3, kLevelNormal = 5, kLevelEasy = 7;

// The phase of play.
constexpr GuestU8 game_phase{{kFarSeg, 0x4324}};
constexpr uint8_t kPhasePlay = 1, kPhaseBoss = 2, kPhaseStageClear = 3, kPhaseGameOver = 4, kPhaseNextStage = 5;
constexpr uint8_t kPhasePausedPlay = 6, kPhasePausedBoss = 7, kPhaseLeave = 8, kPhaseWarning = 9;

// The stage 0-5; kStageNone before a game's first stage, kStageCount after
// its last.
constexpr GuestU8 stage_index{{kFarSeg, 0x245B}};
constexpr uint8_t kStageNone = 0xFF;
constexpr uint8_t kStageCount = 6;
// In tens of points: the display adds a trailing 0.
constexpr GuestU32 score{{kFarSeg, 0x456C}};
constexpr GuestU8 continues_left{{kFarSeg, 0x2FC7}};
// The ship's fly-off speed during the stage clear.
constexpr GuestU8 clear_speed{{kFarSeg, 0x2D73}};

// Sound effects asked for in this frame; the frame loop plays and clears
// them after the page is shown.
constexpr GuestU8 sfx_shot_flag{{kFarSeg, 0x45CC}};
constexpr GuestU8 sfx_hit_flag{{kFarSeg, 0x45CD}};
constexpr GuestU8 sfx_pickup_flag{{kFarSeg, 0x45CE}};
constexpr uint8_t kSfxShot = 0, kSfxHit = 1, kSfxPickup = 2;

// The stage's spawn script: 8 lanes × 256 steps of two-byte cells (enemy
// type, move byte), lane-major.
constexpr int kScriptLanes = 8, kScriptSteps = 256;
constexpr uint16_t kStageScriptBytes = 4096;
constexpr GuestLoc stage_script{kFarSeg, 0x1444};
inline GuestU8 script_cell_type(int lane, int step) {
  return GuestU8{stage_script.at(static_cast<uint32_t>(lane * 512 + step * 2))};
}
inline GuestU8 script_cell_move(int lane, int step) {
  return GuestU8{stage_script.at(static_cast<uint32_t>(lane * 512 + step * 2 + 1))};
}
// The next step to run, 0-256, compared signed.
constexpr GuestS16 script_step{{kFarSeg, 0x2FBE}};
// Frames since the last step; a stage start leaves it as it is.
constexpr GuestU8 spawn_tick{{kDataSeg, 0x0045}};

// The status display: the x of each special weapon's name and the names,
// indexed by weapon id - 72h.
constexpr GuestLoc weapon_name_x{kDataSeg, 0x004A};
constexpr uint16_t kWeaponNameBytes = 18;
constexpr GuestTable weapon_names{{kDataSeg, 0x0050}, kWeaponNameBytes};
// Its format texts: the score ("%lu0"), the stage ("STAGE %d"), one shield
// cell ("~") and the lives ("%d").
constexpr GuestLoc text_score_format{kDataSeg, 0x16D8};
constexpr GuestLoc text_stage_format{kDataSeg, 0x16E0};
constexpr GuestLoc text_shield_cell{kDataSeg, 0x16EC};
constexpr GuestLoc text_lives_format{kDataSeg, 0x16EE};

}  // namespace flowv

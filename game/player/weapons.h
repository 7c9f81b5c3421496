// What the player's weapons share inside this folder: the special weapon
// ids and sprites.
#pragma once
#include "game/player/player_vars.h"

namespace weapons {

constexpr uint16_t kSeg = 0x078E;

inline int16_t add16(int a, int b) { return static_cast<int16_t>(a + b); }

// The special weapons; the fire ball's fragments fly as cobras.
constexpr uint8_t kShadowMissile = 0x72, kFireCobra = 0x73, kFireBall = 0x74, kSearchingMissile = 0x75,
                  kSweeper = 0x76;
// The cobra's animation runs within these frames.
constexpr uint8_t kCobraSprite = 0x8D, kCobraLastSprite = 0x91;
constexpr int16_t kCobraPower = 100;
// Specials keep their position in 1/100 pixel.
constexpr int16_t kFixedPoint = 100;
inline int16_t fixed(int16_t pixels) { return static_cast<int16_t>(kFixedPoint * pixels); }
// A shadow missile's aux when no enemy was left to follow.
constexpr int16_t kNoTarget = 100;

// Free enemies and exploding ones are passed over.
inline bool enemy_in_reach(int16_t life) { return life != plyv::kLifeFree && life < plyv::kLifeExploding; }

}  // namespace weapons

// What the player's weapons share inside this folder: the special weapon
// ids and sprites, and for the shot and special loops the contact test, the
// explosion, the kill, the boss's weak point and the playfield bounds. The
// ship and the items take their sprite's half size from here as well.
#pragma once
#include "game/player/player_vars.h"

namespace weapons {

constexpr uint16_t kSeg = 0x078E;


// The special weapons; the fire ball's fragments fly as cobras.
constexpr uint8_t kShadowMissile = 0x72, kFireCobra = 0x73, kFireBall = 0x74, kSearchingMissile = 0x75,
                  kSweeper = 0x76;
// The cobra's animation runs within these frames.
constexpr uint8_t kCobraSprite = 0x8D, kCobraLastSprite = 0x91;
constexpr int16_t kCobraPower = 100;
// Bullets and specials keep their position in 1/100 pixel; the whole
// pixels follow it, truncated toward zero.
constexpr int16_t kFixedPoint = 100;
inline int16_t fixed(int16_t pixels) { return static_cast<int16_t>(kFixedPoint * pixels); }
inline void fixed_move(plyv::ProjectileSlot p) {
  p.fx().set(s16_sum(p.fx().get(), p.dx().get()));
  p.fy().set(s16_sum(p.fy().get(), p.dy().get()));
  p.x().set(static_cast<int16_t>(p.fx().get() / kFixedPoint));
  p.y().set(static_cast<int16_t>(p.fy().get() / kFixedPoint));
}
// A shadow missile's aux when no enemy was left to follow.
constexpr int16_t kNoTarget = 100;

// Half a sprite's width and height, remainders dropped. A projectile takes
// it before it moves and keeps it for the rest of its update whatever
// sprite it takes meanwhile.
struct HalfSize {
  uint16_t w, h;
};
HalfSize half_size(uint8_t sprite);

// A projectile can still hit while its power is 1..1199.
inline bool armed(int16_t life) { return life > plyv::kLifeFree && life < plyv::kLifeExploding; }
// Free enemies and exploding ones are passed over.
inline bool enemy_in_reach(int16_t life) { return life != plyv::kLifeFree && life < plyv::kLifeExploding; }

// The sprite collision test, the projectile always as sprite A.
bool touches(CpuState *c, uint8_t a, uint8_t b, int16_t xa, int16_t ya, int16_t xb, int16_t yb, uint16_t exact);
// Enemies in pool order while the projectile is armed; `meet` decides
// what a contact does.
void meet_enemies(CpuState *c, plyv::ProjectileSlot p, void (*meet)(CpuState *, plyv::ProjectileSlot, int));
// Shown once as the blast, freed by the next update.
void explode(plyv::ProjectileSlot p);
void kill_enemy(CpuState *c, int e);
// During the boss fight: the weak point takes `damage` and the boss's body
// stops the projectile unless it is far off and drawn scaled down.
void hit_boss(CpuState *c, plyv::ProjectileSlot p, HalfSize half, int16_t damage);
// The box no longer touches the playfield; a box just on a bound stays.
bool off_playfield(plyv::ProjectileSlot p, HalfSize half);

// The special loop, run after the shots in the same update.
void fly_specials(CpuState *c);

}  // namespace weapons

// Translated routines of the stage world.
#pragma once
#include "runtime/cpu.h"

int f_04A4_0104(CpuState *c);  // draw the stage background
int f_05FC_000A(CpuState *c);  // boss set-up for the stage
int f_05FC_025C(CpuState *c);  // boss update
int f_05FC_0F08(CpuState *c);  // one step of the dying boss
int f_05FC_1360(CpuState *c);  // move the effects, free the spent ones
int f_05FC_141F(CpuState *c);  // free every effect
int f_05FC_1451(CpuState *c);  // lowest free effect slot
int f_05FC_1492(CpuState *c);  // start an effect
int f_05FC_156C(CpuState *c);  // a hit on the boss
int f_0A90_000A(CpuState *c);  // free every enemy
int f_0A90_003C(CpuState *c);  // enemies update
int f_0A90_11DC(CpuState *c);  // enemy spawner
int f_0A90_1B4E(CpuState *c);  // free enemy slot
int f_0A90_1BD5(CpuState *c);  // enemy explosion done
int f_0A90_1C6A(CpuState *c);  // one hit on an enemy
int f_0A90_1CD6(CpuState *c);  // kill an enemy
int f_0E39_000C(CpuState *c);  // build the stage scenery
int f_0E39_090F(CpuState *c);  // move the scenery
int f_0E39_0BF6(CpuState *c);  // repair the right part of the wave page

// Stars in the scenery records, shared by the star stage and the ending's
// star field. A random star takes its kind (0..kinds-1, speed -1 - 2 x kind),
// then its column and row anywhere in the clip, both edges included; the
// row is also its home row.
void scenery_random_star(CpuState *c, int i, uint16_t kinds, uint32_t at);
// A star past the clip's left edge, or off its rows, comes back at the
// right edge on its home row.
void scenery_wrap_star(int i);
// A plus of five pixels, centre first, then up, down, left, right; none is
// clipped, so an arm past a row's end lands on the neighbouring row.
void scenery_draw_star(CpuState *c, int i);

// The enemies update's stage after the movement, for the live, tangible
// enemy in slot e: fire, mine, barrier, ship and pod contact.
void enemy_engage(CpuState *c, int e);

// A new pair of boss arms, the upper one first.
void boss_arms(CpuState *c);

// What the boss update hands the stage's behaviour: the sprite's half
// sizes, the left edge from before this frame's move (several volleys
// start there) and the page that was being drawn.
struct BossFrame {
  int16_t hw, hh, left;
  uint16_t page;
};
// The behaviour of the current stage's boss, after its move.
void boss_behave(CpuState *c, const BossFrame &f);

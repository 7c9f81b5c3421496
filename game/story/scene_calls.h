// The calls every story sequence makes: the blitter's sprite entries, the
// page and palette routines and the delay, each as one far call.
#pragma once
#include "game/guest.h"

namespace story {

// Blitter entries in segment 10A7 that draw a sprite.
constexpr uint16_t kBlitSprite = 0x002D;        // centred, clipped, pixel 0 clear
constexpr uint16_t kBlitSpriteMono = 0x01A7;    // the same in the colour of draw_mode
constexpr uint16_t kBlitSpriteOpaque = 0x030D;  // top-left corner, every pixel
constexpr uint16_t kBlitSpriteShrunk = 0x061C;  // centred, every factor-th pixel

// The background page that holds a scene's picture; never shown.
constexpr uint16_t kBackdropPage = 0xA800;

// Delay units: n units wait n / 18 ticks of the 72.8 Hz game clock.
constexpr uint16_t kPauseCharacter = 200;
constexpr uint16_t kPauseOpen = 1000;
constexpr uint16_t kPauseClose = 2000;
constexpr uint16_t kPauseLong = 3000;

// Points draw_page at the backdrop page; returns the page to put back.
uint16_t point_at_backdrop();

void draw_sprite(CpuState *c, uint16_t entry, int16_t x, int16_t y, FarPtr sprite);
void draw_sprite_id(CpuState *c, uint16_t entry, int16_t x, int16_t y, int id);
void draw_sprite_shrunk(CpuState *c, int16_t x, int16_t y, uint16_t factor, int id);
void show_page(CpuState *c);
void swap_pages(CpuState *c);
void clear_page(CpuState *c);
void copy_backdrop(CpuState *c);
void fade_in(CpuState *c);
void fade_out(CpuState *c);
// 1 when a key ended the pause early.
uint16_t pause(CpuState *c, uint16_t units);
void scene_close(CpuState *c);
void scene_open(CpuState *c);

int16_t half_width(int id);
int16_t half_height(int id);

}  // namespace story

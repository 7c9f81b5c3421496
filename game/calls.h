// The guest calls every subsystem makes into the page, palette, sprite,
// text and music routines: each helper is one far call with the words the
// callee takes, pushed in the order the DOS code pushed them.
#pragma once
#include <initializer_list>

#include "game/guest.h"

// The page that holds a screen's or scene's picture; never shown.
constexpr uint16_t kBackgroundPage = 0xA800;
constexpr uint16_t kFadeIn = 0, kFadeOut = 1;
constexpr uint16_t kBlack = 0;

// Pages and the VGA registers the latch copies need.
void page_copy(CpuState *c, uint16_t from_seg);
void page_copy_background(CpuState *c);
void page_copy_rect(CpuState *c, uint16_t from_seg, int sx, int sy, int dx, int dy, int w, int h);
void page_show(CpuState *c);
void page_swap(CpuState *c);
void page_clear(CpuState *c, uint16_t colour);
void page_put_pixel(CpuState *c, int x, int y, uint8_t colour);
void page_map_mask(CpuState *c, uint8_t mask);
void page_write_mode(CpuState *c, uint16_t mode);
void page_wait_retrace(CpuState *c);
// Points the drawing at the background page; returns the page drawn before.
uint16_t page_draw_on_background();

void palette_fade(CpuState *c, uint16_t direction);
void palette_load(CpuState *c, FarPtr colours, uint16_t first, uint16_t count);

// The blitter's entries take their words straight from the stack.
void blitter_call(CpuState *c, uint16_t entry, std::initializer_list<uint16_t> args);
// The sprite's directory entry, as the blitter takes it.
FarPtr sprite_ptr(int id);
void sprite_blit(CpuState *c, uint16_t entry, int16_t x, int16_t y, FarPtr sprite);
void sprite_blit_id(CpuState *c, uint16_t entry, int16_t x, int16_t y, int id);
void sprite_draw(CpuState *c, int16_t x, int16_t y, FarPtr sprite);
void sprite_draw_opaque(CpuState *c, int16_t x, int16_t y, FarPtr sprite);
void sprite_draw_shrunk(CpuState *c, int16_t x, int16_t y, uint16_t factor, FarPtr sprite);
void sprite_draw_shrunk_id(CpuState *c, int16_t x, int16_t y, uint16_t factor, int id);

void text_draw8(CpuState *c, uint16_t x, uint16_t y, uint16_t colour, FarPtr text);
void text_draw16(CpuState *c, uint16_t x, uint16_t y, uint16_t colour, FarPtr text);

// Sprites and songs: the callers flag what they need, then load it.
void assets_free_all(CpuState *c);
void sprites_free(CpuState *c);
void songs_free(CpuState *c);
void sprite_want(int id);
void sprites_want(CpuState *c, int first, uint16_t count);
void song_want(int n);
void sprites_load(CpuState *c);
void songs_load(CpuState *c);

// Starts the song in music_song.
void song_play(CpuState *c);
void song_play_number(CpuState *c, uint8_t n);
void song_play_next(CpuState *c);
void music_stop(CpuState *c);

// The quit routine: status 0, high scores written.
void quit_normally(CpuState *c);

// The key-down bit the keyboard handler sets and the screens clear.
bool key_down();
void key_down_clear();
void key_down_set();

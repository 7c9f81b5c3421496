// Steps the title, menu, options and high-score screens share: the calls
// into the page, palette, text, sprite and music routines, and the key
// state they read.
#pragma once
#include "game/guest.h"

constexpr uint16_t kBackgroundPage = 0xA800;
constexpr uint16_t kFadeIn = 0, kFadeOut = 1;

// Make codes the screens act on.
constexpr uint8_t kScanEsc = 0x01, kScanEnter = 0x1C, kScanSpace = 0x39, kScanY = 0x15, kScanN = 0x31,
                  kScanF10 = 0x44;
constexpr uint8_t kScanUp = 0x48, kScanLeft = 0x4B, kScanRight = 0x4D, kScanDown = 0x50;

void screen_fade(CpuState *c, uint16_t direction);
void screen_copy_background(CpuState *c);
void screen_show(CpuState *c);
void screen_swap(CpuState *c);
void screen_clear(CpuState *c, uint8_t colour);

// The sprite's directory entry, as the blitter takes it.
FarPtr screen_sprite_entry(int id);
void screen_sprite(CpuState *c, uint16_t x, uint16_t y, FarPtr entry);
void screen_sprite_opaque(CpuState *c, uint16_t x, uint16_t y, FarPtr entry);
void screen_sprite_shrunk(CpuState *c, uint16_t x, uint16_t y, uint16_t factor, FarPtr entry);
void screen_text8(CpuState *c, uint16_t x, uint16_t y, uint16_t colour, FarPtr text);
void screen_text16(CpuState *c, uint16_t x, uint16_t y, uint16_t colour, FarPtr text);

// Frees every sprite and song; the callers then flag what they need.
void screen_free_all(CpuState *c);
void screen_load_sprites(CpuState *c);
void screen_load_songs(CpuState *c);
void screen_play_song(CpuState *c);
void screen_stop_music(CpuState *c);

// Points the drawing at the background page; returns the page drawn before.
uint16_t screen_draw_on_background();

bool screen_key_down();
void screen_clear_key_down();
void screen_set_key_down();

// A buffer of `bytes` in the routine's stack frame; the caller restores SP.
FarPtr screen_stack_buffer(CpuState *c, uint16_t bytes);

// Texts in fixed-size cells, back to back in the routine's stack frame as
// the game builds its tables; the caller restores SP. The texts have no
// known place in the data segment to copy them from, so they are written
// into the cells directly.
FarPtr screen_stack_table(CpuState *c, const char *const *texts, int count, uint16_t cell);
inline FarPtr screen_table_cell(FarPtr table, int index, uint16_t cell) {
  return far_add(table, static_cast<uint16_t>(index * cell));
}

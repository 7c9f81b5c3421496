// The calls every story sequence makes: the blitter's sprite entries, the
// page and palette routines and the delay, each as one far call.
#pragma once
#include "game/guest.h"
#include "runtime/blit.h"

namespace story {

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
// Paints the picture on the backdrop page, closes the scene and opens it
// on the picture, centred on the screen; the draw page is then the hidden one.
void picture_scene(CpuState *c, int id);
// Shows the finished hidden page, draws into the other one next and waits
// for the game clock to release the next frame.
void end_frame(CpuState *c, uint32_t at);

// The text colour of every story text: white, clear glyph background.
constexpr uint16_t kTextColour = 0x001F;
// Types a text from (x, y), x also the left margin; 1 when the viewer cut
// the text short.
uint16_t type_text(CpuState *c, int16_t x, int16_t y, FarPtr text);
// The left margin that centres a one-line text of 8-pixel characters.
int16_t centred_x(CpuState *c, FarPtr text);

// Sprites and songs: everything loaded is freed and every request cleared;
// then the requested ones are loaded.
void release_all(CpuState *c);
void release_sprites(CpuState *c);
void want_song(int n);
void want_sprite(int id);
void want_sprites(CpuState *c, int first, uint16_t count);
void load_songs(CpuState *c);
void load_sprites(CpuState *c);
// Starts the song in music_song, after setting it to n.
void play_song(CpuState *c, uint8_t n);
void play_next_song(CpuState *c);

int16_t half_width(int id);
int16_t half_height(int id);

}  // namespace story

#include "game/story/scene_calls.h"

#include "game/crt_calls.h"
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "game/story/story.h"
#include "game/system/system.h"
#include "game/system/system_vars.h"

namespace story {

namespace {

constexpr uint16_t kPagesSeg = 0x04A4;
constexpr uint16_t kFadeUp = 0, kFadeDown = 1;
constexpr uint16_t kBlack = 0;
constexpr int16_t kScreenCentreX = 160, kScreenCentreY = 100;
constexpr int16_t kCharsPerLine = 40, kHalfCharWidth = 4;

uint16_t u16(int16_t v) { return static_cast<uint16_t>(v); }

}  // namespace

uint16_t point_at_backdrop() {
  uint16_t page = sysv::draw_page.get();
  sysv::draw_page.set(kBackdropPage);
  return page;
}

void draw_sprite(CpuState *c, uint16_t entry, int16_t x, int16_t y, FarPtr sprite) {
  game_call(c, nullptr, kBlitSeg, entry, {u16(x), u16(y), sprite.off, sprite.seg});
}

void draw_sprite_id(CpuState *c, uint16_t entry, int16_t x, int16_t y, int id) {
  draw_sprite(c, entry, x, y, sysv::sprite_entry(id).ptr());
}

void draw_sprite_shrunk(CpuState *c, int16_t x, int16_t y, uint16_t factor, int id) {
  FarPtr sprite = sysv::sprite_entry(id).ptr();
  game_call(c, nullptr, kBlitSeg, kBlitSpriteShrunk, {u16(x), u16(y), factor, sprite.off, sprite.seg});
}

void show_page(CpuState *c) { game_call(c, nullptr, kBlitSeg, kBlitShowPage); }
void swap_pages(CpuState *c) { game_call(c, f_04A4_1107, kPagesSeg, 0x1107); }
void clear_page(CpuState *c) { game_call(c, f_04A4_10D2, kPagesSeg, 0x10D2, {kBlack}); }
void copy_backdrop(CpuState *c) { game_call(c, f_04A4_1121, kPagesSeg, 0x1121, {kBackdropPage}); }
void fade_in(CpuState *c) { game_call(c, f_04A4_0CCA, kPagesSeg, 0x0CCA, {kFadeUp}); }
void fade_out(CpuState *c) { game_call(c, f_04A4_0CCA, kPagesSeg, 0x0CCA, {kFadeDown}); }

uint16_t pause(CpuState *c, uint16_t units) {
  game_call(c, f_0E0C_0261, 0x0E0C, 0x0261, {units});
  return c->ax;
}

void scene_close(CpuState *c) { game_call(c, f_0FD8_0C1B, 0x0FD8, 0x0C1B); }
void scene_open(CpuState *c) { game_call(c, f_0FD8_0C4E, 0x0FD8, 0x0C4E); }

void picture_scene(CpuState *c, int id) {
  game_call(c, f_0EFF_0C27, 0x0EFF, 0x0C27, {u16(kScreenCentreX), u16(kScreenCentreY), static_cast<uint16_t>(id)});
}

void end_frame(CpuState *c, uint32_t at) {
  show_page(c);
  swap_pages(c);
  timer_frame_wait(c, at);
}

uint16_t type_text(CpuState *c, int16_t x, int16_t y, FarPtr text) {
  game_call(c, f_0FD8_0960, 0x0FD8, 0x0960, {u16(x), u16(y), kTextColour, text.off, text.seg});
  return c->ax;
}

int16_t centred_x(CpuState *c, FarPtr text) {
  return static_cast<int16_t>((kCharsPerLine - crt_fstrlen(c, text)) * kHalfCharWidth);
}

void release_all(CpuState *c) { game_call(c, f_04A4_11C6, 0x04A4, 0x11C6); }
void release_sprites(CpuState *c) { game_call(c, f_04A4_11DF, 0x04A4, 0x11DF); }
void load_sprites(CpuState *c) { game_call(c, f_116B_05F9, 0x116B, 0x05F9); }
void load_songs(CpuState *c) { game_call(c, f_030C_16AA, kMusicCodeSeg, 0x16AA); }

void want_song(int n) { GuestU8{sndv::song_wanted.at(static_cast<uint32_t>(n))}.set(1); }
void want_sprite(int id) { sysv::sprite_wanted_flag(id).set(1); }
void want_sprites(CpuState *c, int first, uint16_t count) {
  crt_fmemset(c, sysv::sprite_wanted.at(static_cast<uint32_t>(first)).ptr(), 1, count);
}

void play_song(CpuState *c, uint8_t n) {
  sndv::music_song.set(n);
  game_call(c, f_030C_002C, kMusicCodeSeg, 0x002C);
}
void play_next_song(CpuState *c) { play_song(c, static_cast<uint8_t>(sndv::music_song.get() + 1)); }

int16_t half_width(int id) { return static_cast<int16_t>(sysv::sprite_width(id) >> 1); }
int16_t half_height(int id) { return static_cast<int16_t>(sysv::sprite_height(id) >> 1); }

}  // namespace story

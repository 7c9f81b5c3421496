/*
 * Gives the rest of the game short named calls into the game's translated routines: most forward
 * to game_call with the routine's function, segment and offset, or to blitter_call with a blitter
 * entry, passing their arguments as a list of 16-bit words. A few touch game variables directly
 * and call nothing: the sprite and song wanted flags, the draw page and the key-down input bit.
 * Sprite drawing goes through sprite_blit, which always passes x, y, then the sprite's offset and
 * segment.
 */
#include "game/calls.h"

#include "game/crt_calls.h"
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "game/system/system.h"
#include "game/system/system_vars.h"
#include "runtime/blit.h"

namespace {

constexpr uint16_t kPagesSeg = 0x04A4;
constexpr uint16_t kLoaderSeg = 0x116B;


}  // namespace

void page_copy(CpuState *c, uint16_t from_seg) { game_call(c, f_04A4_1121, kPagesSeg, 0x1121, {from_seg}); }
void page_copy_background(CpuState *c) { page_copy(c, kBackgroundPage); }

void page_copy_rect(CpuState *c, uint16_t from_seg, int sx, int sy, int dx, int dy, int w, int h) {
  // The word list goes in the order source page, source x and y, destination x and y, width,
  // height.
  game_call(c, f_04A4_12D6, kPagesSeg, 0x12D6, {from_seg, w16(sx), w16(sy), w16(dx), w16(dy), w16(w), w16(h)});
}

// Unlike the other page calls, showing a page goes to the blitter, with no arguments.
void page_show(CpuState *c) { blitter_call(c, kBlitShowPage, {}); }
void page_swap(CpuState *c) { game_call(c, f_04A4_1107, kPagesSeg, 0x1107); }
void page_clear(CpuState *c, uint16_t colour) { game_call(c, f_04A4_10D2, kPagesSeg, 0x10D2, {colour}); }

void page_put_pixel(CpuState *c, int x, int y, uint8_t colour) {
  game_call(c, f_04A4_107D, kPagesSeg, 0x107D, {w16(x), w16(y), colour});
}

void page_map_mask(CpuState *c, uint8_t mask) { game_call(c, f_04A4_1189, kPagesSeg, 0x1189, {mask}); }
void page_write_mode(CpuState *c, uint16_t mode) { game_call(c, f_04A4_116C, kPagesSeg, 0x116C, {mode}); }
void page_wait_retrace(CpuState *c) { game_call(c, f_04A4_11A1, kPagesSeg, 0x11A1); }

// Calls no routine; the caller restores drawing by setting sysv::draw_page back to the returned
// value.
uint16_t page_draw_on_background() {
  uint16_t kept = sysv::draw_page.get();
  sysv::draw_page.set(kBackgroundPage);
  return kept;
}

void palette_fade(CpuState *c, uint16_t direction) { game_call(c, f_04A4_0CCA, kPagesSeg, 0x0CCA, {direction}); }

void palette_load(CpuState *c, FarPtr colours, uint16_t first, uint16_t count) {
  // Offset before segment, the same order sprite_blit uses for a far pointer.
  game_call(c, f_04A4_0B74, kPagesSeg, 0x0B74, {colours.off, colours.seg, first, count});
}

void blitter_call(CpuState *c, uint16_t entry, std::initializer_list<uint16_t> args) {
  // No routine pointer is given, only kBlitSeg and the entry offset.
  game_call(c, nullptr, kBlitSeg, entry, args);
}

// The far pointer held in the sprite table's entry for id.
FarPtr sprite_ptr(int id) { return sysv::sprite_entry(id).ptr(); }

void sprite_blit(CpuState *c, uint16_t entry, int16_t x, int16_t y, FarPtr sprite) {
  blitter_call(c, entry, {w16(x), w16(y), sprite.off, sprite.seg});
}

void sprite_blit_id(CpuState *c, uint16_t entry, int16_t x, int16_t y, int id) {
  sprite_blit(c, entry, x, y, sprite_ptr(id));
}

void sprite_draw(CpuState *c, int16_t x, int16_t y, FarPtr sprite) { sprite_blit(c, kBlitSprite, x, y, sprite); }

void sprite_draw_opaque(CpuState *c, int16_t x, int16_t y, FarPtr sprite) {
  sprite_blit(c, kBlitSpriteOpaque, x, y, sprite);
}

void sprite_draw_shrunk(CpuState *c, int16_t x, int16_t y, uint16_t factor, FarPtr sprite) {
  // The shrink factor sits between the position and the far pointer.
  blitter_call(c, kBlitSpriteShrunk, {w16(x), w16(y), factor, sprite.off, sprite.seg});
}

void sprite_draw_shrunk_id(CpuState *c, int16_t x, int16_t y, uint16_t factor, int id) {
  sprite_draw_shrunk(c, x, y, factor, sprite_ptr(id));
}

void text_draw8(CpuState *c, uint16_t x, uint16_t y, uint16_t colour, FarPtr text) {
  game_call(c, f_116B_089D, kLoaderSeg, 0x089D, {x, y, colour, text.off, text.seg});
}

void text_draw16(CpuState *c, uint16_t x, uint16_t y, uint16_t colour, FarPtr text) {
  game_call(c, f_116B_091E, kLoaderSeg, 0x091E, {x, y, colour, text.off, text.seg});
}

void assets_free_all(CpuState *c) { game_call(c, f_04A4_11C6, kPagesSeg, 0x11C6); }
void sprites_free(CpuState *c) { game_call(c, f_04A4_11DF, kPagesSeg, 0x11DF); }
void songs_free(CpuState *c) { game_call(c, f_04A4_125E, kPagesSeg, 0x125E); }

// Only sets the flag; nothing is loaded until sprites_load runs.
void sprite_want(int id) { sysv::sprite_wanted_flag(id).set(1); }

void sprites_want(CpuState *c, int first, uint16_t count) {
  // Sets count flag bytes to 1 from first's flag on, so first = 10 and count = 3 set the flags of
  // sprites 10, 11 and 12.
  crt_fmemset(c, sysv::sprite_wanted.at(static_cast<uint32_t>(first)).ptr(), 1, count);
}

void song_want(int n) { GuestU8{sndv::song_wanted.at(static_cast<uint32_t>(n))}.set(1); }

void sprites_load(CpuState *c) { game_call(c, f_116B_05F9, kLoaderSeg, 0x05F9); }
void songs_load(CpuState *c) { game_call(c, f_030C_16AA, kMusicCodeSeg, 0x16AA); }

void song_play(CpuState *c) { game_call(c, f_030C_002C, kMusicCodeSeg, 0x002C); }

void song_play_number(CpuState *c, uint8_t n) {
  // song_play takes no arguments, so the number is stored in sndv::music_song before the call.
  sndv::music_song.set(n);
  song_play(c);
}

// The byte cast wraps, so after song 255 comes song 0.
void song_play_next(CpuState *c) { song_play_number(c, static_cast<uint8_t>(sndv::music_song.get() + 1)); }
void music_stop(CpuState *c) { game_call(c, f_030C_0475, kMusicCodeSeg, 0x0475); }

void quit_normally(CpuState *c) { game_call(c, f_04A4_0C33, kPagesSeg, 0x0C33); }

bool key_down() { return (sysv::input_bits.get() & sysv::kInputKeyDown) != 0; }

void key_down_clear() {
  // Clears only the key-down bit, keeping the other input bits.
  sysv::input_bits.set(static_cast<uint16_t>(sysv::input_bits.get() & ~sysv::kInputKeyDown));
}

void key_down_set() { sysv::input_bits.set(static_cast<uint16_t>(sysv::input_bits.get() | sysv::kInputKeyDown)); }

#include "game/flow/screens.h"

#include <cstring>

#include "game/sound/sound.h"
#include "game/system/system.h"
#include "game/system/system_vars.h"
#include "runtime/blit.h"

namespace {

void blit(CpuState *c, uint16_t entry, std::initializer_list<uint16_t> args) {
  game_call(c, nullptr, kBlitSeg, entry, args);
}

}  // namespace

void screen_fade(CpuState *c, uint16_t direction) { game_call(c, f_04A4_0CCA, 0x04A4, 0x0CCA, {direction}); }
void screen_copy_background(CpuState *c) { game_call(c, f_04A4_1121, 0x04A4, 0x1121, {kBackgroundPage}); }
void screen_show(CpuState *c) { blit(c, kBlitShowPage, {}); }
void screen_swap(CpuState *c) { game_call(c, f_04A4_1107, 0x04A4, 0x1107); }
void screen_clear(CpuState *c, uint8_t colour) { game_call(c, f_04A4_10D2, 0x04A4, 0x10D2, {colour}); }

FarPtr screen_sprite_entry(int id) { return sysv::sprite_entry(id).ptr(); }

void screen_sprite(CpuState *c, uint16_t x, uint16_t y, FarPtr entry) { blit(c, kBlitSprite, {x, y, entry.off, entry.seg}); }

void screen_sprite_opaque(CpuState *c, uint16_t x, uint16_t y, FarPtr entry) {
  blit(c, kBlitSpriteOpaque, {x, y, entry.off, entry.seg});
}

void screen_sprite_shrunk(CpuState *c, uint16_t x, uint16_t y, uint16_t factor, FarPtr entry) {
  blit(c, kBlitSpriteShrunk, {x, y, factor, entry.off, entry.seg});
}

void screen_text8(CpuState *c, uint16_t x, uint16_t y, uint16_t colour, FarPtr text) {
  game_call(c, f_116B_089D, 0x116B, 0x089D, {x, y, colour, text.off, text.seg});
}

void screen_text16(CpuState *c, uint16_t x, uint16_t y, uint16_t colour, FarPtr text) {
  game_call(c, f_116B_091E, 0x116B, 0x091E, {x, y, colour, text.off, text.seg});
}

void screen_free_all(CpuState *c) { game_call(c, f_04A4_11C6, 0x04A4, 0x11C6); }
void screen_load_sprites(CpuState *c) { game_call(c, f_116B_05F9, 0x116B, 0x05F9); }
void screen_load_songs(CpuState *c) { game_call(c, f_030C_16AA, 0x030C, 0x16AA); }
void screen_play_song(CpuState *c) { game_call(c, f_030C_002C, 0x030C, 0x002C); }
void screen_stop_music(CpuState *c) { game_call(c, f_030C_0475, 0x030C, 0x0475); }

uint16_t screen_draw_on_background() {
  uint16_t kept = sysv::draw_page.get();
  sysv::draw_page.set(kBackgroundPage);
  return kept;
}

bool screen_key_down() { return (sysv::input_bits.get() & sysv::kInputKeyDown) != 0; }

void screen_clear_key_down() {
  sysv::input_bits.set(static_cast<uint16_t>(sysv::input_bits.get() & ~sysv::kInputKeyDown));
}

void screen_set_key_down() { sysv::input_bits.set(static_cast<uint16_t>(sysv::input_bits.get() | sysv::kInputKeyDown)); }

FarPtr screen_stack_buffer(CpuState *c, uint16_t bytes) {
  c->sp = static_cast<uint16_t>(c->sp - ((bytes + 1u) & ~1u));
  return FarPtr{c->sp, c->ss};
}

FarPtr screen_stack_table(CpuState *c, const char *const *texts, int count, uint16_t cell) {
  FarPtr table = screen_stack_buffer(c, static_cast<uint16_t>(count * cell));
  for (int i = 0; i < count; ++i) {
    size_t n = std::strlen(texts[i]);
    for (uint16_t k = 0; k < cell; ++k) {
      uint8_t b = (k < n && k + 1 < cell) ? static_cast<uint8_t>(texts[i][k]) : 0;
      wr8(table.seg, static_cast<uint16_t>(table.off + i * cell + k), b);
    }
  }
  return table;
}

// The screen the VGA shows, and what the tests on the demo data set expect
// on it: sprites from the loaded directory and text in the loaded fonts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/system/system_vars.h"
#include "runtime/vga.h"
#include "tests/support/demo_folder.h"
#include "tests/support/testkit.h"

namespace demo_screen {

constexpr int kW = 320, kH = 200;

using Screen = std::vector<uint8_t>;

// The game started on the folder with its data, sprite directory, fonts
// and high scores loaded, drawing on page A400h in the unchained mode.
inline void start_on_demo_data(const DemoFolder &folder) {
  kit_start_game(folder);
  kit_call(0x116B, 0x0004);
  vga_kez_set_mode_y(&g_vga);
  sysv::draw_page.set(0xA400);
}

inline Screen shown_screen() {
  Screen s(kW * kH);
  vga_render_indexed(&g_vga, s.data(), kW, kW, kH);
  return s;
}

struct Picture {
  Screen px = Screen(kW * kH, 0);
  // Sprite `id` with its top-left corner at (x, y) above row `bottom`;
  // pixel 0 left out unless opaque, every other pixel `mono` when given.
  void sprite(int id, int x, int y, bool opaque, int mono = -1, int bottom = kH) {
    FarPtr p = sysv::sprite_pixels(id).get();
    int w = sysv::sprite_width(id), h = sysv::sprite_height(id);
    for (int r = 0; r < h; ++r)
      for (int k = 0; k < w; ++k) {
        uint8_t v = rd8(p.seg, static_cast<uint16_t>(p.off + r * w + k));
        if (!(v || opaque) || x + k < 0 || x + k >= kW || y + r < 0 || y + r >= bottom) continue;
        px[(y + r) * kW + x + k] = mono < 0 ? v : uint8_t(mono);
      }
  }
  void centred(int id, int x, int y, int mono = -1, int bottom = kH) {
    sprite(id, x - sysv::sprite_width(id) / 2, y - sysv::sprite_height(id) / 2, false, mono, bottom);
  }
};

// Calls lit(x, y) for every screen pixel a set bit of the text's glyphs
// covers, the text starting at (x, y) in the small or the large font.
template <typename Lit>
void for_each_glyph_bit(int x, int y, const std::string &text, bool large, Lit lit) {
  int rows = large ? 16 : 8;
  FarPtr font = (large ? sysv::font_large : sysv::font_small).get();
  for (size_t i = 0; i < text.size(); ++i)
    for (int r = 0; r < rows; ++r) {
      uint8_t bits = rd8(font.seg, static_cast<uint16_t>(font.off + rows * (text[i] - 0x20) + r));
      for (int k = 0; k < 8; ++k)
        if (bits & (0x80 >> k)) lit(x + 8 * static_cast<int>(i) + k, y + r);
    }
}

// Whether every set bit of the text's glyphs shows `colour` at (x, y).
inline bool text_shown(const Screen &s, int x, int y, const std::string &text, uint8_t colour, bool large = false) {
  bool shown = true;
  for_each_glyph_bit(x, y, text, large, [&](int px, int py) { shown = shown && s[py * kW + px] == colour; });
  return shown;
}

}  // namespace demo_screen

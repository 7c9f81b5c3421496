// Drawing into the launcher's pixel buffer: 32-bit 0xAARRGGBB pixels in
// rows of `width`, stored as given (no blending), clipped to the buffer.
#pragma once
#include <cstdint>

constexpr int kRetroFontGlyphs = 95;
constexpr int kRetroGlyphRows = 16;
constexpr int kRetroGlyphWidth = 8;
extern const uint8_t g_retro_font_ascii[kRetroFontGlyphs * kRetroGlyphRows];

// One glyph, drawn whole or not at all; bg 0 leaves the cell's paper alone.
void retro_draw_char(uint32_t *buf, int width, int height, int x, int y, int ch, uint32_t fg,
                     uint32_t bg);
// A string, 8 pixels a character; a line feed goes 18 pixels down.
void retro_draw_text(uint32_t *buf, int width, int height, int x, int y, const char *text,
                     uint32_t fg, uint32_t bg);
// Transparent text over its shadow one pixel right and down.
void retro_draw_text_shadow(uint32_t *buf, int width, int height, int x, int y, const char *text,
                            uint32_t colour, uint32_t shadow);
// Double-size transparent text; shadow 0 draws none, else two pixels off.
void retro_draw_text_2x(uint32_t *buf, int width, int height, int x, int y, const char *text,
                        uint32_t colour, uint32_t shadow);
void retro_fill_rect(uint32_t *buf, int width, int height, int x, int y, int w, int h,
                     uint32_t colour);
// A filled rectangle with a one-pixel frame on its outermost pixels.
void retro_draw_panel(uint32_t *buf, int width, int height, int x, int y, int w, int h,
                      uint32_t frame, uint32_t fill);
// A framed button with its label centred; selected wins over hovered.
void retro_draw_button(uint32_t *buf, int width, int height, int x, int y, int w, int h,
                       const char *label, int hovered, int selected);

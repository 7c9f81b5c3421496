// The game's blitter: its variables in image segment 10A7 and the native
// routines that stand at its ten entry points, drawing into the emulated VGA
// in unchained 320x200 as the DOS code did (map mask per pixel, stores
// through the memory rule).
#pragma once
#include <cstdint>

#include "runtime/memory.h"

constexpr uint16_t kBlitImageSeg = 0x10A7;

// Where the blitter variables live in their segment.
constexpr uint16_t kBlitDrawPageOff = 0x000A;
constexpr uint16_t kBlitXMinOff = 0x000C;
constexpr uint16_t kBlitXMaxOff = 0x000E;
constexpr uint16_t kBlitYMinOff = 0x0010;
constexpr uint16_t kBlitYMaxOff = 0x0012;
constexpr uint16_t kBlitDrawModeOff = 0x0014;

// draw_mode values with a colour rule of their own; any other non-zero
// value keeps only bits 44h of each pixel.
constexpr uint8_t kDrawModeStored = 0;
constexpr uint8_t kDrawModeFlash = 100;

// blit_clip: minima inclusive, maxima exclusive.
struct BlitClip {
  int16_t x_min, x_max, y_min, y_max;
};

inline uint16_t blit_var_seg() { return static_cast<uint16_t>(g_load_seg + kBlitImageSeg); }

inline uint16_t blit_draw_page() { return rd16(blit_var_seg(), kBlitDrawPageOff); }
inline void blit_set_draw_page(uint16_t seg) { wr16(blit_var_seg(), kBlitDrawPageOff, seg); }
inline uint8_t blit_draw_mode() { return rd8(blit_var_seg(), kBlitDrawModeOff); }
inline void blit_set_draw_mode(uint8_t mode) { wr8(blit_var_seg(), kBlitDrawModeOff, mode); }

BlitClip blit_clip();
void blit_set_clip(const BlitClip &clip);

// Host routines: 16-bit values as unsigned ints, far pointers as
// segment * 65536 + offset; sprites are far pointers to SpriteEntry records.
void blit_sprite(unsigned x, unsigned y, uint32_t sprite);
void blit_sprite_mono(unsigned x, unsigned y, uint32_t sprite);
void blit_sprite_opaque(unsigned x, unsigned y, uint32_t sprite);
void blit_sprite_shrunk(unsigned x, unsigned y, unsigned factor, uint32_t sprite);
void blit_glyph16(unsigned x, unsigned y, unsigned colour, uint32_t glyph);
void blit_glyph8x16(unsigned x, unsigned y, unsigned colour, uint32_t glyph);
void blit_glyph8x8(unsigned x, unsigned y, unsigned colour, uint32_t glyph);
void blit_scroll_strip(unsigned y, unsigned rows, unsigned w, unsigned buffer_seg);
void blit_scale_sprite(unsigned dw, unsigned dh, uint32_t sprite, uint32_t dest);
void blit_show_page();

// The ten guest entry points of segment 10A7, as the game far-calls them.
constexpr uint16_t kBlitSprite = 0x002D;        // centred, clipped, pixel 0 clear
constexpr uint16_t kBlitSpriteMono = 0x01A7;    // the same in the colour of draw_mode
constexpr uint16_t kBlitSpriteOpaque = 0x030D;  // top-left corner, every pixel
constexpr uint16_t kBlitGlyph16 = 0x0390;
constexpr uint16_t kBlitGlyph8x16 = 0x0466;
constexpr uint16_t kBlitGlyph8x8 = 0x056C;
constexpr uint16_t kBlitSpriteShrunk = 0x061C;  // centred, every factor-th pixel
constexpr uint16_t kBlitShowPage = 0x070C;
constexpr uint16_t kBlitScrollStrip = 0x0721;
constexpr uint16_t kBlitScaleSprite = 0x07AE;

// Registers the ten guest entry points of segment 10A7.
void blit_10a7_register();

// The calls only the story sequences make: the delay, the scene wipes and
// the typed texts, each as one far call.
#pragma once
#include "game/guest.h"
#include "runtime/blit.h"

namespace story {

// Delay units: n units wait n / 18 ticks of the 72.8 Hz game clock.
constexpr uint16_t kPauseCharacter = 200;
constexpr uint16_t kPauseOpen = 1000;
constexpr uint16_t kPauseClose = 2000;
constexpr uint16_t kPauseLong = 3000;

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

}  // namespace story

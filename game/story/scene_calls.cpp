/*
 * Turns each story helper into one far call into the guest routines, passing its arguments as
 * words and, for pause and type_text, handing back the ax the callee leaves.
 */
#include "game/story/scene_calls.h"

#include "game/calls.h"
#include "game/crt_calls.h"
#include "game/story/story.h"
#include "game/system/system.h"

namespace story {

namespace {

constexpr int16_t kScreenCentreX = 160, kScreenCentreY = 100;
constexpr int16_t kCharsPerLine = 40, kHalfCharWidth = 4;


}  // namespace

uint16_t pause(CpuState *c, uint16_t units) {
  game_call(c, f_0E0C_0261, 0x0E0C, 0x0261, {units});
  return c->ax;
}

void scene_close(CpuState *c) { game_call(c, f_0FD8_0C1B, 0x0FD8, 0x0C1B); }
void scene_open(CpuState *c) { game_call(c, f_0FD8_0C4E, 0x0FD8, 0x0C4E); }

void picture_scene(CpuState *c, int id) {
  game_call(c, f_0EFF_0C27, 0x0EFF, 0x0C27, {w16(kScreenCentreX), w16(kScreenCentreY), static_cast<uint16_t>(id)});
}

void end_frame(CpuState *c, uint32_t at) {
  page_show(c);
  page_swap(c);
  timer_frame_wait(c, at);
}

uint16_t type_text(CpuState *c, int16_t x, int16_t y, FarPtr text) {
  game_call(c, f_0FD8_0960, 0x0FD8, 0x0960, {w16(x), w16(y), kTextColour, text.off, text.seg});
  return c->ax;
}

// Half the unused width of a 40-column line: a 10-character text gives (40 - 10) * 4 = 120; past
// 40 characters the margin goes negative.
int16_t centred_x(CpuState *c, FarPtr text) {
  return static_cast<int16_t>((kCharsPerLine - crt_fstrlen(c, text)) * kHalfCharWidth);
}

}  // namespace story

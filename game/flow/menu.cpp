// The main menu: START and OPTION with a ">" cursor, which is the screen
// state itself. It starts a new game, prepares the options screen's
// background, or goes back to the title after Esc or an idle spell.
#include "game/calls.h"
#include "game/flow/flow.h"
#include "game/flow/flow_vars.h"
#include "game/flow/screens.h"
#include "game/player/player.h"
#include "game/system/system.h"
#include "game/system/system_vars.h"

namespace {

constexpr int kMenuSprite = 196, kEntriesSprite = 156, kOptionsPicture = 155;
constexpr uint16_t kCursorX = 120, kCursorY = 77, kCursorStep = 20, kCursorColour = 1;
// Frames in a row without a key down before the title comes back.
constexpr int kIdleFrames = 91;
constexpr uint8_t kNewGameContinues = 3;

constexpr uint16_t kLabelX = 40, kLabelColour = 31;
struct Label {
  const char *text;
  uint16_t y;
};
constexpr Label kOptionLabels[] = {{"Level", 40}, {"Shield", 60}, {"Music Test", 80}, {"Exit OPTION", 100}};

void draw_menu_background(CpuState *c) {
  uint16_t kept = page_draw_on_background();
  page_clear(c, 0);
  sprite_draw(c, 160, 80, sprite_ptr(kMenuSprite));
  sprite_draw(c, 165, 100, sprite_ptr(kEntriesSprite));
  sysv::draw_page.set(kept);
}

// Arrow keys toggle between the two entries; Esc goes back to the title.
// Each of them, Esc too, is used up here.
void act_on_key(uint8_t *cursor) {
  switch (sysv::last_scancode.get()) {
    case kScanEsc:
      *cursor = flowv::kScreenTitle;
      break;
    case kScanUp:
    case kScanLeft:
      *cursor = *cursor == 0 ? 1 : static_cast<uint8_t>(*cursor - 1);
      break;
    case kScanRight:
    case kScanDown:
      *cursor = *cursor == 1 ? 0 : static_cast<uint8_t>(*cursor + 1);
      break;
    default:
      return;
  }
  sysv::last_scancode.set(0);
}

void start_new_game(CpuState *c) {
  flowv::stage_index.set(flowv::kStageNone);
  flowv::continues_left.set(kNewGameContinues);
  game_call(c, f_0D81_0002, 0x0D81, 0x0002);  // player reset
  game_call(c, f_0D24_0006, 0x0D24, 0x0006);  // items cleared
  flowv::game_phase.set(flowv::kPhaseNextStage);
}

// The options screen builds on this page.
void prepare_options(CpuState *c) {
  assets_free_all(c);
  sysv::sprite_wanted_flag(kOptionsPicture).set(1);
  sprites_load(c);
  uint16_t kept = page_draw_on_background();
  sprite_draw_opaque(c, 0, 0, sprite_ptr(kOptionsPicture));
  for (const Label &l : kOptionLabels) {
    uint16_t frame_sp = c->sp;
    text_draw16(c, kLabelX, l.y, kLabelColour, guest_stack_text(c, l.text));
    c->sp = frame_sp;
  }
  sysv::draw_page.set(kept);
}

}  // namespace

int f_0000_0E9D(CpuState *c) {
  uint16_t frame_sp = c->sp;
  bool first_frame = true;
  int idle = 0;
  flowv::screen_state.set(0);
  draw_menu_background(c);
  FarPtr cursor_text = guest_stack_text(c, ">");
  for (;;) {
    page_copy_background(c);
    uint8_t cursor = flowv::screen_state.get();
    text_draw8(c, kCursorX, static_cast<uint16_t>(kCursorY + kCursorStep * cursor), kCursorColour, cursor_text);
    act_on_key(&cursor);
    flowv::screen_state.set(cursor);
    page_show(c);
    page_swap(c);
    if (first_frame) {
      palette_fade(c, kFadeIn);
      first_frame = false;
    }
    timer_frame_wait(c, image_addr(0x0000, 0x0E9D));
    if (key_down()) idle = 0;
    if (++idle > kIdleFrames) flowv::screen_state.set(flowv::kScreenTitle);
    uint8_t key = sysv::last_scancode.get();
    if (key == kScanSpace || key == kScanEnter || flowv::screen_state.get() >= flowv::kScreenTitle) break;
    rt_poll_tick(c, image_addr(0x0000, 0x0E9D));
  }
  switch (flowv::screen_state.get()) {
    case flowv::kScreenPlay:
      start_new_game(c);
      break;
    case flowv::kScreenOptions:
      prepare_options(c);
      break;
    default:
      break;
  }
  palette_fade(c, kFadeOut);
  c->sp = frame_sp;
  return guest_retf(c);
}

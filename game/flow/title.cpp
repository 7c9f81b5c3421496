// The title screen: its picture is built in three animated stages (the
// logo zooms in, one sprite slides in from the left, another from the
// right) over the standing picture of the background page. A key leads to
// the menu, the end of the title song to the high-score screen, and F10
// asks whether to quit.
#include "game/calls.h"
#include "game/flow/flow.h"
#include "game/flow/flow_vars.h"
#include "game/flow/screens.h"
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "game/system/system.h"
#include "game/system/system_vars.h"

namespace {

constexpr int kPictureSprite = 38, kLogoSprite = 104, kRightSlider = 200, kLeftSlider = 201, kCornerSprite = 202;
constexpr int kMenuSprites[] = {196, 156};
constexpr uint8_t kTitleSong = 4;
constexpr uint16_t kTitleVoice = 1;
constexpr int16_t kClipTop = 0, kClipBottom = 200;

// Zoom steps: the logo's height in 20-pixel steps; Z then runs down to 2,
// 1 is the left slide, 300 the right slide, 301 the standing picture.
constexpr uint16_t kZoomStep = 20;
constexpr uint16_t kZoomDone = 2, kLeftSlide = 1, kRightSlide = 300, kStanding = 301;
constexpr uint16_t kLogoX = 160, kLogoY = 128;
constexpr int16_t kLeftSliderY = 66, kLeftStop = 140, kLeftStep = 24;
constexpr int16_t kRightSliderY = 60, kRightStart = 420, kRightStop = 220, kRightStep = 20;
constexpr uint16_t kKeepFactor = 1;

// The zoom draws through an entry of its own over the work buffer.
constexpr uint16_t kEntryFrameBytes = 12;
constexpr uint16_t kEntryWidth = 0, kEntryHeight = 2, kEntryPixels = 7;

constexpr uint16_t kQuitX = 0, kQuitY = 180, kQuitColour = 1;

struct TitleState {
  uint16_t zoom;   // Z
  int16_t slide;   // D: x of the sliding sprite
  uint16_t square; // S: side of the zoom's square
  FarPtr entry;    // the zoom's own sprite entry
};

// Draws a sprite on the background page, where it stays.
void keep_on_background(CpuState *c, uint16_t x, uint16_t y, int id, bool shrunk) {
  uint16_t kept = page_draw_on_background();
  if (shrunk)
    sprite_draw_shrunk(c, x, y, kKeepFactor, sprite_ptr(id));
  else
    sprite_draw(c, x, y, sprite_ptr(id));
  sysv::draw_page.set(kept);
}

bool zooming(const TitleState &t) { return t.zoom != kLeftSlide && t.zoom < kRightSlide; }

// A logo under 20 pixels would give no step at all, and squares above
// 64,000 pixels would run past the work buffer: the zoom ends there.
bool square_fits(uint16_t side) { return uint32_t(side) * side <= sysv::kWorkBufferBytes; }

void zoom_frame(CpuState *c, TitleState &t) {
  --t.zoom;
  FarPtr buffer = sysv::work_buffer.get();
  FarPtr logo = sprite_ptr(kLogoSprite);
  blitter_call(c, kBlitScaleSprite, {t.square, t.square, logo.off, logo.seg, buffer.off, buffer.seg});
  wr16(t.entry.seg, static_cast<uint16_t>(t.entry.off + kEntryWidth), t.square);
  wr16(t.entry.seg, static_cast<uint16_t>(t.entry.off + kEntryHeight), t.square);
  sprite_draw(c, kLogoX, kLogoY, t.entry);
  t.square = static_cast<uint16_t>(t.square + kZoomStep);
}

void left_slide_frame(CpuState *c, TitleState &t) {
  uint16_t x = static_cast<uint16_t>(t.slide);
  sprite_draw(c, x, kLeftSliderY, sprite_ptr(kLeftSlider));
  if (t.slide < kLeftStop) {
    t.slide = static_cast<int16_t>(t.slide + kLeftStep);
    return;
  }
  keep_on_background(c, x, kLeftSliderY, kLeftSlider, true);
  t.zoom = kRightSlide;
  t.slide = kRightStart;
}

void right_slide_frame(CpuState *c, TitleState &t) {
  uint16_t x = static_cast<uint16_t>(t.slide);
  sprite_draw(c, x, kRightSliderY, sprite_ptr(kRightSlider));
  if (t.slide >= kRightStop) {
    t.slide = static_cast<int16_t>(t.slide - kRightStep);
    return;
  }
  t.zoom = kStanding;
  keep_on_background(c, x, kRightSliderY, kRightSlider, true);
}

void draw_frame(CpuState *c, TitleState &t) {
  if (t.zoom == kZoomDone || (zooming(t) && !square_fits(t.square))) {
    t.zoom = kLeftSlide;
    keep_on_background(c, kLogoX, kLogoY, kLogoSprite, false);
  }
  page_copy_background(c);
  if (zooming(t))
    zoom_frame(c, t);
  else if (t.zoom == kLeftSlide)
    left_slide_frame(c, t);
  else if (t.zoom == kRightSlide)
    right_slide_frame(c, t);
  page_show(c);
  page_swap(c);
}

// F10: the question goes onto the page on screen; Y ends the program.
void quit_prompt(CpuState *c) {
  page_swap(c);
  uint16_t frame_sp = c->sp;
  text_draw8(c, kQuitX, kQuitY, kQuitColour, guest_stack_text(c, "Quit (Y/N)"));
  c->sp = frame_sp;
  page_swap(c);
  sysv::last_scancode.set(0);
  key_down_clear();
  while (!key_down()) rt_poll_tick(c, image_addr(0x0000, 0x0B00));
  if (sysv::last_scancode.get() == kScanY) {
    music_stop(c);
    quit_normally(c);
  }
  key_down_clear();
}

// The frame gate, left early when a key goes down.
void wait_frame_or_key(CpuState *c) {
  while (sysv::frame_wait.get() != 0 && !key_down()) rt_poll_tick(c, image_addr(0x0000, 0x0B00));
  sysv::frame_wait.set(1);
}

void title_setup(CpuState *c, TitleState &t) {
  t.zoom = static_cast<uint16_t>(sysv::sprite_height(kLogoSprite) / kZoomStep);
  // Below 20 pixels the count would run below zero and the zoom never end.
  if (t.zoom == 0) t.zoom = kLeftSlide;
  t.slide = 0;
  t.square = 1;
  wr_far(t.entry.seg, static_cast<uint16_t>(t.entry.off + kEntryPixels), sysv::work_buffer.get());
  flowv::score.set(0);
  game_call(c, f_0000_26DF, 0x0000, 0x26DF);
  page_copy_background(c);
  page_show(c);
  page_swap(c);
  palette_fade(c, kFadeIn);
  game_call(c, f_113E_010D, 0x113E, 0x010D);
  sndv::music_song.set(kTitleSong);
  song_play(c);
  // The clip plays from the work buffer, which the zoom then takes over.
  while (sndv::voice_status.get() != 0) rt_poll_tick(c, image_addr(0x0000, 0x0B00));
  key_down_clear();
  flowv::screen_state.set(flowv::kScreenMenu);
}

}  // namespace

int f_0000_26DF(CpuState *c) {
  uint16_t kept = sysv::draw_page.get();
  assets_free_all(c);
  for (int id : {kPictureSprite, kLogoSprite, kRightSlider, kLeftSlider, kCornerSprite, kMenuSprites[0], kMenuSprites[1]})
    sysv::sprite_wanted_flag(id).set(1);
  sprites_load(c);
  GuestU8{sndv::song_wanted.at(kTitleSong)}.set(1);
  songs_load(c);
  game_call(c, f_113E_0178, 0x113E, 0x0178, {kTitleVoice});
  sysv::clip_y_min.set(kClipTop);
  sysv::clip_y_max.set(kClipBottom);
  sysv::draw_page.set(kBackgroundPage);
  page_clear(c, 0);
  // The halves are unsigned, as the sizes are.
  sprite_draw_opaque(c, s16(160 - sysv::sprite_half_width(kPictureSprite)),
                     s16(100 - sysv::sprite_half_height(kPictureSprite)),
                     sprite_ptr(kPictureSprite));
  sprite_draw_opaque(c, s16(250 - sysv::sprite_half_width(kCornerSprite)),
                     s16(190 - sysv::sprite_half_height(kCornerSprite)),
                     sprite_ptr(kCornerSprite));
  sysv::draw_page.set(kept);
  return guest_retf(c);
}

int f_0000_0B00(CpuState *c) {
  uint16_t frame_sp = c->sp;
  c->sp = static_cast<uint16_t>(c->sp - kEntryFrameBytes);
  TitleState t{0, 0, 0, FarPtr{c->sp, c->ss}};
  title_setup(c, t);
  for (;;) {
    draw_frame(c, t);
    if (sysv::last_scancode.get() == kScanF10) quit_prompt(c);
    if (sndv::music_playing.get() == 0) {
      flowv::screen_state.set(flowv::kScreenHighScores);
      key_down_set();
    }
    if (key_down()) break;
    wait_frame_or_key(c);
    if (key_down()) break;
    rt_poll_tick(c, image_addr(0x0000, 0x0B00));
  }
  palette_fade(c, kFadeOut);
  music_stop(c);
  c->sp = frame_sp;
  return guest_retf(c);
}

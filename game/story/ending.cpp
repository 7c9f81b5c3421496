// The ending: a picture with the first text, three picture scenes, three
// texts on a black page, the fighter drifting through a star field, and the
// staff roll rising through a window of the screen while the fighter
// shrinks away, until the roll rests on its last row and the song is over.
#include "game/calls.h"
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "game/story/scene_calls.h"
#include "game/story/story.h"
#include "game/story/story_vars.h"
#include "game/system/system.h"
#include "game/system/system_vars.h"
#include "game/world/world.h"
#include "game/world/world_vars.h"

namespace {

constexpr uint16_t kEndingSeg = 0x0EFF;
constexpr uint32_t kEndingAt = image_addr(kEndingSeg, 0x000A);
constexpr uint32_t kStarsAt = image_addr(kEndingSeg, 0x0CA2);

constexpr uint8_t kScanEsc = 0x01, kScanSpace = 0x39;

constexpr uint8_t kSongStory = 17, kSongRoll = 18;
constexpr int kFirstSprite = 28;
constexpr uint16_t kSpriteCount = 10;
constexpr int kFirstPicture = 28, kSinkingPicture = 29, kSinker = 30, kCrossingPicture = 31, kCrosser = 32,
              kStillPicture = 33;
// Four frames of the fighter, each shown for two frames.
constexpr int kFighter = 34;
constexpr int16_t kFighterCycle = 8, kFramesPerPose = 2;

constexpr int16_t kCentreX = 160, kCentreY = 100;
constexpr uint16_t kPauseFirstText = 1500;

constexpr int kFirstText = 0, kSecondText = 1, kThirdText = 2, kLastText = 3;
constexpr int16_t kFirstTextRow = 111, kPageTextRow = 96, kLastTextRow = 92;

// Scene 1: the sprite sinks a row a frame from row 74, shrinking by one
// step every four frames, until its lower edge at full size would reach
// row 150.
constexpr int16_t kSinkFirst = 4, kSinkRowBase = 70, kSinkEnd = 80, kSinkFramesPerStep = 4;
// Scene 2: the sprite crosses from the right edge to the left, 5 columns a
// frame, dropping a row every 10 columns.
constexpr int16_t kCrossFirstX = 340, kCrossLastX = -40, kCrossStep = 5, kCrossDrop = 10;

// The star field's window and its stars.
constexpr int16_t kWindowTop = 40, kWindowBottom = 160;
constexpr int kStars = 30;
constexpr uint16_t kStarKinds = 7;
constexpr int16_t kDriftX = 100, kDriftFrames = 108;

// The staff roll: rows 30 pixels apart start 10 rows below the window,
// rise a pixel a frame, and stop with the last three rows on screen.
constexpr int16_t kRollX = 154;
constexpr int16_t kRollStartBelow = 10, kRowSpacing = 30;
constexpr int16_t kLastTopRow = 48, kShrinkTopRow = 47;

bool escape_held() { return sysv::last_scancode.get() == kScanEsc; }
bool space_held() { return sysv::last_scancode.get() == kScanSpace; }

// The frame ends and its loop's back-edge.
void next_frame(CpuState *c) {
  story::end_frame(c, kEndingAt);
  rt_poll_tick(c, kEndingAt);
}

FarPtr text(int i) { return storyv::ending_text(i).get(); }

// False when the viewer cut the text short.
bool type(CpuState *c, int16_t x, int16_t y, int i) { return story::type_text(c, x, y, text(i)) == 0; }
bool type_centred(CpuState *c, int16_t y, int i) { return type(c, story::centred_x(c, text(i)), y, i); }

void load_resources(CpuState *c) {
  assets_free_all(c);
  song_want(kSongRoll);
  song_want(kSongStory);
  songs_load(c);
  sprites_want(c, kFirstSprite, kSpriteCount);
  sprites_load(c);
}

// The first picture comes up on the page on display, the first text typed over it.
bool first_picture(CpuState *c) {
  page_show(c);
  page_clear(c, kBlack);
  sprite_blit_id(c, kBlitSpriteOpaque, 0, 0, kFirstPicture);
  palette_fade(c, kFadeIn);
  song_play_number(c, kSongStory);
  story::pause(c, kPauseFirstText);
  return type_centred(c, kFirstTextRow, kFirstText);
}

// Each step below returns false when the ending ends there: Esc at the
// start of a frame, or a text cut short.
bool sinking_scene(CpuState *c) {
  story::picture_scene(c, kSinkingPicture);
  int half = sysv::sprite_half_height(kSinker);
  int16_t n = kSinkFirst;
  do {
    if (escape_held()) return false;
    page_copy_background(c);
    sprite_draw_shrunk_id(c, kCentreX, static_cast<int16_t>(n + kSinkRowBase),
                          static_cast<uint16_t>(n / kSinkFramesPerStep), kSinker);
    ++n;
    next_frame(c);
  } while (half + n < kSinkEnd && !space_held());
  return true;
}

bool crossing_scene(CpuState *c) {
  story::picture_scene(c, kCrossingPicture);
  int16_t x = kCrossFirstX;
  do {
    if (escape_held()) return false;
    page_copy_background(c);
    sprite_blit_id(c, kBlitSprite, x, static_cast<int16_t>(kCentreY + (kCrossFirstX - x) / kCrossDrop),
                   kCrosser);
    x = static_cast<int16_t>(x - kCrossStep);
    next_frame(c);
  } while (x > kCrossLastX && !space_held());
  return true;
}

// The still scene, then three texts on a black page; the song ends before
// the last. Every text is typed on the page on display.
bool closing_texts(CpuState *c) {
  story::picture_scene(c, kStillPicture);
  page_swap(c);
  story::pause(c, story::kPauseClose);
  for (int i : {kSecondText, kThirdText}) {
    story::scene_close(c);
    palette_fade(c, kFadeIn);
    if (!type(c, 0, kPageTextRow, i)) return false;
  }
  story::scene_close(c);
  story::pause(c, story::kPauseLong);
  palette_fade(c, kFadeIn);
  music_stop(c);
  return type_centred(c, kLastTextRow, kLastText);
}

void draw_stars(CpuState *c) {
  for (int i = 0; i < kStars; ++i) {
    scenery_draw_star(c, i);
    rt_poll_tick(c, kEndingAt);
  }
}

void move_stars(CpuState *c) { game_call(c, f_0EFF_0CA2, kEndingSeg, 0x0CA2); }

int fighter_pose(int16_t n) { return kFighter + n % kFighterCycle / kFramesPerPose; }

// The stars and the fighter come up on the page on display, on a black
// background page, framed by the window's rows.
void star_field(CpuState *c) {
  uint16_t page = page_draw_on_background();
  page_clear(c, kBlack);
  sysv::draw_page.set(page);
  story::scene_close(c);
  sysv::clip_y_min.set(kWindowTop);
  sysv::clip_y_max.set(kWindowBottom);
  for (int i = 0; i < kStars; ++i) {
    scenery_random_star(c, i, kStarKinds, kEndingAt);
    rt_poll_tick(c, kEndingAt);
  }
  draw_stars(c);
  sprite_blit_id(c, kBlitSprite, kDriftX, kCentreY, kFighter);
  palette_fade(c, kFadeIn);
  page_swap(c);
}

// The fighter drifts right half a pixel a frame; `n` counts the frames
// (the roll goes on with it).
bool drift(CpuState *c, int16_t &n) {
  n = 0;
  do {
    if (escape_held()) return false;
    page_copy_background(c);
    move_stars(c);
    draw_stars(c);
    sprite_blit_id(c, kBlitSprite, static_cast<int16_t>(kDriftX + n / 2), kCentreY, fighter_pose(n));
    ++n;
    next_frame(c);
  } while (n < kDriftFrames && !space_held());
  return true;
}

// The rows from `top` on that can be in the window, each centred.
void draw_roll(CpuState *c, int16_t top, int16_t y) {
  int16_t rows = static_cast<int16_t>((sysv::clip_y_max.get() - sysv::clip_y_min.get()) / kRowSpacing + 1);
  for (int16_t j = 0; j < rows && top + j < storyv::kRollRows; ++j) {
    int row = top + j;
    FarPtr t = storyv::roll_text(row);
    int16_t x = story::centred_x(c, t);
    text_draw16(c, static_cast<uint16_t>(x), static_cast<uint16_t>(y + kRowSpacing * j),
                storyv::roll_colour(row).get(), t);
    rt_poll_tick(c, kEndingAt);
  }
}

// The roll moves until its last rows rest in the window and the song is
// over; only Esc ends it early.
void staff_roll(CpuState *c, int16_t n) {
  song_play_next(c);
  int16_t y = static_cast<int16_t>(sysv::clip_y_max.get() + kRollStartBelow);
  int16_t top = 0;
  uint16_t factor = 1;
  do {
    if (escape_held()) return;
    page_copy_background(c);
    move_stars(c);
    draw_stars(c);
    sprite_draw_shrunk_id(c, kRollX, kCentreY, factor, fighter_pose(n));
    if (top == kShrinkTopRow) ++factor;
    // The top row has left the window: the next one takes its place.
    if (y + kRowSpacing < sysv::clip_y_min.get()) {
      ++top;
      y = static_cast<int16_t>(y + kRowSpacing);
    }
    if (top < kLastTopRow) --y;
    ++n;
    draw_roll(c, top, y);
    next_frame(c);
  } while (sndv::music_playing.get() != 0 || top != kLastTopRow);
}

}  // namespace

int f_0EFF_000A(CpuState *c) {
  load_resources(c);
  if (first_picture(c) && sinking_scene(c) && crossing_scene(c) && closing_texts(c)) {
    star_field(c);
    int16_t n;
    if (drift(c, n)) staff_roll(c, n);
  }
  return guest_retf(c);
}

int f_0EFF_0CA2(CpuState *c) {
  for (int i = 0; i < kStars; ++i) {
    worldv::scenery_x(i).set(static_cast<int16_t>(worldv::scenery_x(i).get() + worldv::scenery_dx(i).get()));
    scenery_wrap_star(i);
    rt_poll_tick(c, kStarsAt);
  }
  return guest_retf(c);
}

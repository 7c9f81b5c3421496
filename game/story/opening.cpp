// The opening: two logos with their jingles and the spoken logo, the story
// typed out over its pictures with four songs, and the fighter's launch.
#include "game/calls.h"
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "game/story/scene_calls.h"
#include "game/story/story.h"
#include "game/story/story_vars.h"
#include "game/system/system.h"
#include "game/system/system_vars.h"

namespace {

constexpr uint16_t kStorySeg = 0x0FD8;
constexpr uint32_t kOpeningAt = image_addr(kStorySeg, 0x000E);

constexpr uint8_t kScanEsc = 0x01, kScanSpace = 0x39;

constexpr int16_t kCentreX = 160, kCentreY = 100;
constexpr int16_t kMargin = 16;
constexpr int16_t kStoryRow = 92, kPictureTextRow = 111, kDissolveTextRow = 100;
constexpr int16_t kCardPictureRow = 47;
constexpr int16_t kScreenBottom = 200;

constexpr uint8_t kSongLogo1 = 12, kSongLogo2 = 19, kSongStory = 13, kSongLaunch = 16;
constexpr uint8_t kSongsStory[] = {13, 14, 15};

constexpr int kLogo1 = 124, kLogo2 = 125;
constexpr int kFirstStoryPicture = 157, kStoryPictureCount = 6;
constexpr int kOpeningPicture = 157, kSceneA = 158, kSceneAOver = 159, kSceneB = 160, kSceneBOver = 161, kSceneC = 162;
constexpr int kCardFirst = 163, kCardSecond = 164, kCardLast = 165;
constexpr int kFirstLaunchSprite = 164, kLaunchSpriteCount = 9;
constexpr int kBackdrop = 166, kFighter = 167, kBelowFighter = 168, kEngines = 169, kEnginesShrunk = 171;

// The rows the pictures over the scenes are centred above.
constexpr int16_t kSceneAOverBase = 94, kSceneBOverBase = 95;

constexpr uint16_t kVoiceLogoClip = 0;

constexpr uint16_t kBurstFrames = 20;
constexpr uint16_t kFirstShrink = 2, kLastShrink = 31;

// --- resources ---

void wait_song_end(CpuState *c) {
  while (sndv::music_playing.get() != 0) rt_poll_tick(c, kOpeningAt);
}

void say_logo(CpuState *c) {
  game_call(c, f_113E_0178, 0x113E, 0x0178, {kVoiceLogoClip});
  game_call(c, f_113E_010D, 0x113E, 0x010D);
  while (sndv::voice_status.get() != 0) rt_poll_tick(c, kOpeningAt);
}

// --- drawing ---

void draw_logo(CpuState *c, int id) {
  page_clear(c, kBlack);
  int16_t left = static_cast<int16_t>(kCentreX - sysv::sprite_half_width(id));
  int16_t top = static_cast<int16_t>(kCentreY - sysv::sprite_half_height(id));
  sprite_blit_id(c, kBlitSpriteOpaque, left, top, id);
}

void draw_backdrop(CpuState *c, int id) { sprite_blit_id(c, kBlitSpriteOpaque, 0, 0, id); }

// Centred above row `base` of the scene.
int16_t row_above(int16_t base, int id) { return static_cast<int16_t>(base - sysv::sprite_half_height(id)); }

uint16_t type(CpuState *c, int16_t x, int16_t y, int text) {
  return story::type_text(c, x, y, storyv::intro_text(text).get());
}

uint16_t type_centred(CpuState *c, int16_t y, int text) {
  return type(c, story::centred_x(c, storyv::intro_text(text).get()), y, text);
}

uint8_t card(CpuState *c, int id, int text) {
  FarPtr t = storyv::intro_text(text).get();
  game_call(c, f_0FD8_0C75, kStorySeg, 0x0C75, {static_cast<uint16_t>(id), t.off, t.seg});
  return lo8(c->ax);
}

// --- the sequence ---

void logos(CpuState *c) {
  assets_free_all(c);
  song_want(kSongLogo1);
  song_want(kSongLogo2);
  songs_load(c);
  sprite_want(kLogo1);
  sprite_want(kLogo2);
  sprites_load(c);
  draw_logo(c, kLogo1);
  page_show(c);
  song_play_number(c, kSongLogo1);
  palette_fade(c, kFadeIn);
  wait_song_end(c);
  say_logo(c);
  palette_fade(c, kFadeOut);
  draw_logo(c, kLogo2);
  song_play_number(c, kSongLogo2);
  palette_fade(c, kFadeIn);
  wait_song_end(c);
  palette_fade(c, kFadeOut);
}

void prepare_story(CpuState *c) {
  assets_free_all(c);
  sprites_want(c, kFirstStoryPicture, kStoryPictureCount);
  sprites_load(c);
  for (uint8_t n : kSongsStory) song_want(n);
  songs_load(c);
  page_clear(c, kBlack);
  palette_fade(c, kFadeIn);
  song_play_number(c, kSongStory);
}

// A scene over a backdrop: the picture drawn over it, then the scene opens.
void open_scene(CpuState *c, int backdrop, int over, int16_t over_base) {
  draw_backdrop(c, backdrop);
  sprite_blit_id(c, kBlitSprite, kCentreX, row_above(over_base, over), over);
  story::scene_open(c);
}

// The same scene, its picture dissolved in once the scene is open.
void open_scene_dissolving(CpuState *c, int backdrop, int over, int16_t over_base) {
  draw_backdrop(c, backdrop);
  story::scene_open(c);
  game_call(c, f_0FD8_0ACA, kStorySeg, 0x0ACA,
            {static_cast<uint16_t>(kCentreX), static_cast<uint16_t>(row_above(over_base, over)),
             static_cast<uint16_t>(over)});
}

// Types a text from the left margin and closes the scene; false when the
// viewer cut the text short.
bool caption(CpuState *c, int16_t y, int text) {
  if (type(c, kMargin, y, text)) return false;
  story::scene_close(c);
  return true;
}

// False when a typed text was cut short by its viewer.
bool tell_story(CpuState *c) {
  if (type_centred(c, kStoryRow, 0)) return false;
  story::pause(c, story::kPauseClose);
  story::scene_close(c);
  palette_fade(c, kFadeIn);

  if (!caption(c, kStoryRow, 1)) return false;
  palette_fade(c, kFadeIn);

  if (type_centred(c, kStoryRow, 2)) return false;
  song_play_next(c);
  story::scene_close(c);

  sprite_blit_id(c, kBlitSprite, kCentreX, sysv::sprite_half_height(kOpeningPicture), kOpeningPicture);
  palette_fade(c, kFadeIn);
  if (!caption(c, kPictureTextRow, 3)) return false;

  open_scene_dissolving(c, kSceneA, kSceneAOver, kSceneAOverBase);
  if (!caption(c, kDissolveTextRow, 4)) return false;
  open_scene_dissolving(c, kSceneB, kSceneBOver, kSceneBOverBase);
  if (!caption(c, kPictureTextRow, 5)) return false;
  open_scene(c, kSceneA, kSceneAOver, kSceneAOverBase);
  if (!caption(c, kPictureTextRow, 6)) return false;
  open_scene(c, kSceneB, kSceneBOver, kSceneBOverBase);
  if (!caption(c, kPictureTextRow, 7)) return false;
  draw_backdrop(c, kSceneC);
  story::scene_open(c);
  if (!caption(c, kPictureTextRow, 8)) return false;

  palette_fade(c, kFadeIn);
  if (type(c, kMargin, kStoryRow, 9)) return false;
  // The story songs stay: the last one may still be playing.
  sprites_free(c);
  sprite_want(kCardFirst);
  sprites_load(c);

  if (card(c, kCardFirst, 10)) return false;
  // The song still playing keeps its block through this release; loading
  // the last song then stops it, before the next card's pause.
  assets_free_all(c);
  song_want(kSongLaunch);
  songs_load(c);
  sprites_want(c, kFirstLaunchSprite, kLaunchSpriteCount);
  sprites_load(c);

  if (card(c, kCardSecond, 11)) return false;
  return card(c, kCardLast, 12) == 0;
}

// One launch frame: drawn into the hidden page, shown, pages swapped, then
// the frame waits for the game clock.
void end_frame(CpuState *c) { story::end_frame(c, kOpeningAt); }

bool escape_held() { return sysv::last_scancode.get() == kScanEsc; }
bool space_held() { return sysv::last_scancode.get() == kScanSpace; }

// i mod 2 as the DOS code took it, by an unsigned division.
uint16_t parity(CpuState *c, uint16_t i) {
  c->dx = 0;
  c->ax = i;
  div16(c, 2, kOpeningAt);
  return c->dx;
}

// False when Esc ended the rise.
bool rise(CpuState *c, int16_t r) {
  do {
    if (escape_held()) return false;
    page_copy_background(c);
    sprite_blit_id(c, kBlitSpriteMono, kCentreX, r, kFighter);
    int16_t below =
        static_cast<int16_t>(r + sysv::sprite_half_height(kFighter) + sysv::sprite_half_height(kBelowFighter));
    sprite_blit_id(c, kBlitSpriteMono, kCentreX, below, kBelowFighter);
    r = static_cast<int16_t>(r - 1);
    end_frame(c);
    rt_poll_tick(c, kOpeningAt);
  } while (r > kCentreY && !space_held());
  return true;
}

void settle(CpuState *c) {
  uint16_t page = page_draw_on_background();
  int16_t below =
      static_cast<int16_t>(kCentreY + sysv::sprite_half_height(kFighter) + sysv::sprite_half_height(kBelowFighter));
  sprite_blit_id(c, kBlitSprite, kCentreX, below, kBelowFighter);
  sysv::draw_page.set(page);
  page_copy_background(c);
  sprite_blit_id(c, kBlitSprite, kCentreX, kCentreY, kFighter);
  page_show(c);
  page_swap(c);
  story::pause(c, story::kPauseClose);
}

// False when Esc ended a burst.
bool engines(CpuState *c) {
  for (uint16_t k = 0; k < 2; ++k) {
    for (uint16_t i = 0; i < kBurstFrames; ++i) {
      if (escape_held()) return false;
      page_copy_background(c);
      sprite_blit_id(c, kBlitSprite, kCentreX, kCentreY, kFighter);
      sprite_blit_id(c, kBlitSprite, kCentreX, kCentreY, kEngines + 2 * k + parity(c, i));
      end_frame(c);
      if (space_held()) break;
      rt_poll_tick(c, kOpeningAt);
    }
  }
  return true;
}

void shrink(CpuState *c) {
  for (uint16_t i = kFirstShrink; i <= kLastShrink; ++i) {
    page_copy_background(c);
    sprite_draw_shrunk_id(c, kCentreX, kCentreY, i / 2, kFighter);
    sprite_draw_shrunk_id(c, kCentreX, kCentreY, i / 2, kEnginesShrunk + parity(c, i));
    end_frame(c);
    if (space_held()) break;
    rt_poll_tick(c, kOpeningAt);
  }
}

void launch(CpuState *c) {
  sysv::clip_y_max.set(static_cast<int16_t>(kCentreY + sysv::sprite_half_height(kBackdrop)));
  uint16_t page = page_draw_on_background();
  page_clear(c, kBlack);
  sprite_blit_id(c, kBlitSprite, kCentreX, kCentreY, kBackdrop);
  sysv::draw_page.set(page);
  // The fighter starts centred just below the clip edge, wholly hidden.
  int16_t r = static_cast<int16_t>(sysv::clip_y_max.get() + sysv::sprite_half_height(kFighter));

  story::scene_close(c);
  sprite_blit_id(c, kBlitSprite, kCentreX, kCentreY, kBackdrop);
  palette_fade(c, kFadeIn);
  page_show(c);
  page_swap(c);
  story::pause(c, story::kPauseLong);

  if (rise(c, r)) {
    settle(c);
    if (engines(c)) shrink(c);
  }
  sysv::clip_y_max.set(kScreenBottom);
}

}  // namespace

int f_0FD8_000E(CpuState *c) {
  logos(c);
  prepare_story(c);
  if (tell_story(c)) launch(c);
  return guest_retf(c);
}

int f_0FD8_0C75(CpuState *c) {
  uint16_t id = farg16(c, 0);
  FarPtr text{farg16(c, 1), farg16(c, 2)};
  story::scene_close(c);
  sprite_blit_id(c, kBlitSprite, kCentreX, kCardPictureRow, id);
  if (id != kCardLast) song_play_next(c);
  story::scene_open(c);
  c->ax = story::type_text(c, kMargin, kPictureTextRow, text) != 0 ? 1 : 0;
  return guest_retf(c);
}

// The opening: two logos with their jingles and the spoken logo, the story
// typed out over its pictures with four songs, and the fighter's launch.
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
  story::clear_page(c);
  int16_t left = static_cast<int16_t>(kCentreX - story::half_width(id));
  int16_t top = static_cast<int16_t>(kCentreY - story::half_height(id));
  story::draw_sprite_id(c, kBlitSpriteOpaque, left, top, id);
}

void draw_backdrop(CpuState *c, int id) { story::draw_sprite_id(c, kBlitSpriteOpaque, 0, 0, id); }

// Centred above row `base` of the scene.
int16_t row_above(int16_t base, int id) { return static_cast<int16_t>(base - story::half_height(id)); }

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
  story::release_all(c);
  story::want_song(kSongLogo1);
  story::want_song(kSongLogo2);
  story::load_songs(c);
  story::want_sprite(kLogo1);
  story::want_sprite(kLogo2);
  story::load_sprites(c);
  draw_logo(c, kLogo1);
  story::show_page(c);
  story::play_song(c, kSongLogo1);
  story::fade_in(c);
  wait_song_end(c);
  say_logo(c);
  story::fade_out(c);
  draw_logo(c, kLogo2);
  story::play_song(c, kSongLogo2);
  story::fade_in(c);
  wait_song_end(c);
  story::fade_out(c);
}

void prepare_story(CpuState *c) {
  story::release_all(c);
  story::want_sprites(c, kFirstStoryPicture, kStoryPictureCount);
  story::load_sprites(c);
  for (uint8_t n : kSongsStory) story::want_song(n);
  story::load_songs(c);
  story::clear_page(c);
  story::fade_in(c);
  story::play_song(c, kSongStory);
}

// A scene over a backdrop: the picture drawn over it, then the scene opens.
void open_scene(CpuState *c, int backdrop, int over, int16_t over_base) {
  draw_backdrop(c, backdrop);
  story::draw_sprite_id(c, kBlitSprite, kCentreX, row_above(over_base, over), over);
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
  story::fade_in(c);

  if (!caption(c, kStoryRow, 1)) return false;
  story::fade_in(c);

  if (type_centred(c, kStoryRow, 2)) return false;
  story::play_next_song(c);
  story::scene_close(c);

  story::draw_sprite_id(c, kBlitSprite, kCentreX, story::half_height(kOpeningPicture), kOpeningPicture);
  story::fade_in(c);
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

  story::fade_in(c);
  if (type(c, kMargin, kStoryRow, 9)) return false;
  // The story songs stay: the last one may still be playing.
  story::release_sprites(c);
  story::want_sprite(kCardFirst);
  story::load_sprites(c);

  if (card(c, kCardFirst, 10)) return false;
  // The song still playing keeps its block through this release; loading
  // the last song then stops it, before the next card's pause.
  story::release_all(c);
  story::want_song(kSongLaunch);
  story::load_songs(c);
  story::want_sprites(c, kFirstLaunchSprite, kLaunchSpriteCount);
  story::load_sprites(c);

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
    story::copy_backdrop(c);
    story::draw_sprite_id(c, kBlitSpriteMono, kCentreX, r, kFighter);
    int16_t below = static_cast<int16_t>(r + story::half_height(kFighter) + story::half_height(kBelowFighter));
    story::draw_sprite_id(c, kBlitSpriteMono, kCentreX, below, kBelowFighter);
    r = static_cast<int16_t>(r - 1);
    end_frame(c);
    rt_poll_tick(c, kOpeningAt);
  } while (r > kCentreY && !space_held());
  return true;
}

void settle(CpuState *c) {
  uint16_t page = story::point_at_backdrop();
  int16_t below = static_cast<int16_t>(kCentreY + story::half_height(kFighter) + story::half_height(kBelowFighter));
  story::draw_sprite_id(c, kBlitSprite, kCentreX, below, kBelowFighter);
  sysv::draw_page.set(page);
  story::copy_backdrop(c);
  story::draw_sprite_id(c, kBlitSprite, kCentreX, kCentreY, kFighter);
  story::show_page(c);
  story::swap_pages(c);
  story::pause(c, story::kPauseClose);
}

// False when Esc ended a burst.
bool engines(CpuState *c) {
  for (uint16_t k = 0; k < 2; ++k) {
    for (uint16_t i = 0; i < kBurstFrames; ++i) {
      if (escape_held()) return false;
      story::copy_backdrop(c);
      story::draw_sprite_id(c, kBlitSprite, kCentreX, kCentreY, kFighter);
      story::draw_sprite_id(c, kBlitSprite, kCentreX, kCentreY, kEngines + 2 * k + parity(c, i));
      end_frame(c);
      if (space_held()) break;
      rt_poll_tick(c, kOpeningAt);
    }
  }
  return true;
}

void shrink(CpuState *c) {
  for (uint16_t i = kFirstShrink; i <= kLastShrink; ++i) {
    story::copy_backdrop(c);
    story::draw_sprite_shrunk(c, kCentreX, kCentreY, i / 2, kFighter);
    story::draw_sprite_shrunk(c, kCentreX, kCentreY, i / 2, kEnginesShrunk + parity(c, i));
    end_frame(c);
    if (space_held()) break;
    rt_poll_tick(c, kOpeningAt);
  }
}

void launch(CpuState *c) {
  sysv::clip_y_max.set(static_cast<int16_t>(kCentreY + story::half_height(kBackdrop)));
  uint16_t page = story::point_at_backdrop();
  story::clear_page(c);
  story::draw_sprite_id(c, kBlitSprite, kCentreX, kCentreY, kBackdrop);
  sysv::draw_page.set(page);
  // The fighter starts centred just below the clip edge, wholly hidden.
  int16_t r = static_cast<int16_t>(sysv::clip_y_max.get() + story::half_height(kFighter));

  story::scene_close(c);
  story::draw_sprite_id(c, kBlitSprite, kCentreX, kCentreY, kBackdrop);
  story::fade_in(c);
  story::show_page(c);
  story::swap_pages(c);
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
  c->sp = static_cast<uint16_t>(c->sp + 4);
  return 0;
}

int f_0FD8_0C75(CpuState *c) {
  uint16_t id = farg16(c, 0);
  FarPtr text{farg16(c, 1), farg16(c, 2)};
  story::scene_close(c);
  story::draw_sprite_id(c, kBlitSprite, kCentreX, kCardPictureRow, id);
  if (id != kCardLast) story::play_next_song(c);
  story::scene_open(c);
  c->ax = story::type_text(c, kMargin, kPictureTextRow, text) != 0 ? 1 : 0;
  c->sp = static_cast<uint16_t>(c->sp + 4);
  return 0;
}

// The two interludes between a stage clear and the next stage: a picture,
// then sprites animated over it a step per frame. In the first one a sprite
// rises and shrinks into the distance; in the second two sprites fly, one
// after the other, out of the distance and off the left edge while
// explosions flicker over the picture. Neither can be skipped.
#include "game/calls.h"
#include "game/crt_calls.h"
#include "game/player/player_vars.h"
#include "game/story/scene_calls.h"
#include "game/story/story.h"
#include "game/system/system.h"
#include "game/system/system_vars.h"
#include "game/world/world.h"
#include "game/world/world_vars.h"

namespace {

constexpr uint16_t kInterludeSeg = 0x05FC;
constexpr uint32_t kRiseAt = image_addr(kInterludeSeg, 0x15E2);
constexpr uint32_t kFlyAt = image_addr(kInterludeSeg, 0x1691);

constexpr int16_t kCentreX = 160, kCentreY = 100;

// Interlude A: the sprite rises a row every other frame from row 138 and
// shrinks a step every fourth.
constexpr int kRisePicture = 0xCB, kRiser = 0xCC;
constexpr int16_t kRiseFirst = 4, kRiseLast = 79, kRiseBaseRow = 140, kRiseFramesPerRow = 2, kRiseFramesPerStep = 4;

// Interlude B: two passes, the sprite kFlyerBase + 1 first, then kFlyerBase.
constexpr int kFlyPicture = 0xCD, kFlyerBase = 0xCE;
constexpr int kExplosion = 0x60;
constexpr int kExplosionFrames = 3;
// A pass starts far off to the right of centre and comes nearer a step
// every fourth frame, moving left a column a frame; from kFullSize on the
// sprite flies whole, three columns a frame, until it is off the left edge.
constexpr int16_t kFlyFirst = 8, kFullSize = 80, kNearest = 88, kFlyFramesPerStep = 4, kFullSpeedExtra = 2;

// Both interludes load only their own sprites, draw next into the page on
// display and bring their picture up with the scene's pauses.
void show_picture(CpuState *c, int picture) {
  sprites_load(c);
  page_swap(c);
  story::picture_scene(c, picture);
}

// A new explosion anywhere on the picture, edges included.
void spawn_explosion(CpuState *c) {
  int16_t half_w = sysv::sprite_half_width(kFlyPicture), half_h = sysv::sprite_half_height(kFlyPicture);
  int16_t y = static_cast<int16_t>(kCentreY - half_h + crt_rand(c) % (2 * half_h + 1));
  int16_t x = static_cast<int16_t>(kCentreX - half_w + crt_rand(c) % (2 * half_w + 1));
  game_call(c, f_05FC_1492, kInterludeSeg, 0x1492,
            {static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(kExplosion)});
}

// Each live explosion in its current frame; the next frame is drawn next time.
void draw_explosions(CpuState *c) {
  for (int i = 0; i < worldv::kEffectCount; ++i) {
    plyv::EffectSlot e = worldv::effects[i];
    if (e.life().get() != 0) {
      uint8_t id = e.sprite().get();
      sprite_blit_id(c, kBlitSprite, e.x().get(), e.y().get(), id);
      e.sprite().set(sysv::sprite_next_frame(id).get());
    }
    rt_poll_tick(c, kFlyAt);
  }
}

// Every frame starts from the picture; explosions go under the flyer.
void fly_pass(CpuState *c, int flyer) {
  int16_t half_w = sysv::sprite_half_width(flyer);
  int16_t s = kFlyFirst;
  do {
    page_copy_background(c);
    ++s;
    if (s & 1) spawn_explosion(c);
    game_call(c, f_05FC_1360, kInterludeSeg, 0x1360);
    draw_explosions(c);
    int16_t x = static_cast<int16_t>(kCentreX - s);
    if (s < kFullSize) {
      sprite_draw_shrunk_id(c, x, kCentreY, static_cast<uint16_t>((kNearest - s) / kFlyFramesPerStep), flyer);
    } else {
      sprite_blit_id(c, kBlitSprite, x, kCentreY, flyer);
      s = static_cast<int16_t>(s + kFullSpeedExtra);
    }
    story::end_frame(c, kFlyAt);
    rt_poll_tick(c, kFlyAt);
  } while (static_cast<int16_t>(half_w + kCentreX - s) > 0);
}

}  // namespace

int f_05FC_15E2(CpuState *c) {
  assets_free_all(c);
  sprite_want(kRisePicture);
  sprite_want(kRiser);
  show_picture(c, kRisePicture);
  for (int16_t s = kRiseFirst; s <= kRiseLast; ++s) {
    page_copy_background(c);
    sprite_draw_shrunk_id(c, kCentreX, static_cast<int16_t>(kRiseBaseRow - s / kRiseFramesPerRow),
                          static_cast<uint16_t>(s / kRiseFramesPerStep), kRiser);
    story::end_frame(c, kRiseAt);
    rt_poll_tick(c, kRiseAt);
  }
  return guest_retf(c);
}

int f_05FC_1691(CpuState *c) {
  assets_free_all(c);
  for (int id : {kFlyPicture, kFlyerBase, kFlyerBase + 1}) sprite_want(id);
  for (int k = 0; k < kExplosionFrames; ++k) sprite_want(kExplosion + k);
  show_picture(c, kFlyPicture);
  for (int p = 1; p >= 0; --p) fly_pass(c, kFlyerBase + p);
  return guest_retf(c);
}

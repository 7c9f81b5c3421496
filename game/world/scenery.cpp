// Stage scenery: each stage's still material, painted once at stage start
// into the off-screen pages A800h and AC00h, and the 50 records of its
// moving parts (band and wave layers, big tiles, stars, streaks), moved
// once a frame. The background renderer composes every frame from both.
#include "game/calls.h"
#include "game/crt_calls.h"
#include "game/flow/flow_vars.h"
#include "game/system/system.h"
#include "game/system/system_vars.h"
#include "game/world/world.h"
#include "game/world/world_vars.h"

namespace {

using namespace worldv;

constexpr uint32_t kBuildAt = image_addr(0x0E39, 0x000C);
constexpr uint32_t kUpdateAt = image_addr(0x0E39, 0x090F);

constexpr int16_t kPageWidth = 320, kPageHeight = 200;
constexpr uint8_t kAllPlanes = 0x0F;
constexpr uint16_t kWriteModeStore = 0, kWriteModeLatches = 1;

// The scenery sprites of each stage, first..last.
struct SpriteRange {
  int first, last;
};
constexpr SpriteRange kStageSprites[] = {{24, 27}, {189, 195}, {0, 3}, {4, 4}, {5, 5}, {6, 6}};
constexpr int kStageCount = sizeof kStageSprites / sizeof kStageSprites[0];

// Band layers: four copies of each band, copy k shifted k pixels left and
// painted k band heights lower, so the renderer can scroll to the pixel.
struct BandPainting {
  int count;
  int16_t spacing;    // also the band's repeat period
  int16_t centre_y;   // of copy 0
  int16_t copy_step;  // rows from one copy to the next
};
constexpr BandPainting kBandPaintings[] = {{4, 80, 10, 20}, {5, 64, 87, 14}, {8, 40, 141, 10}, {16, 20, 179, 6}};
constexpr int kBands = 4;
constexpr int kBandCopies = 4;
// Whichever sprites were painted, the band records name sprites 24..27.
constexpr uint8_t kBandSprite = 24;
constexpr int16_t kBandSpeeds[kBands] = {16, 5, 3, 2};
constexpr uint16_t kGroundColour = 0xAFAF;
// The sky: 15 bands of 10 rows from colour BFh down.
constexpr int kSkyBands = 15;
constexpr uint16_t kSkyBandBytes = 800;
constexpr uint8_t kSkyTopColour = 0xBF;

// Big tiles: seven pictures in the cells of page A800h, four across.
constexpr int kTiles = 7;
constexpr int kTileCellsAcross = 4;
constexpr int16_t kTileFirstX = 40;
constexpr uint16_t kTileXRange = 241;
constexpr int16_t kTileTopY = 30;
constexpr int16_t kTileReentryX = 400;
constexpr uint16_t kTileReentryRange = 201;
constexpr uint16_t kStarDepths = 3;

// Streaks of the colour-cycling stage: kinds 16..100.
constexpr uint8_t kStreakFirstKind = 16;
constexpr uint16_t kStreakKinds = 85;

// Wave layers: five copies of sprite 5, 64 columns apart, centred on row 100.
constexpr uint8_t kWaveSprite = 5;
constexpr int kWaveCopies = 5;
constexpr int16_t kWaveSpacing = 64;
constexpr int16_t kWaveCentreY = 100;

constexpr uint8_t kCyclePicture = 4, kWaterPicture = 6;

int retf(CpuState *c) {
  return guest_retf(c);
}


void set_record(int i, uint8_t kind, int16_t x, int16_t y, int16_t aux, int16_t dx) {
  scenery_kind(i).set(kind);
  scenery_x(i).set(x);
  scenery_y(i).set(y);
  scenery_aux(i).set(aux);
  scenery_dx(i).set(dx);
}

void free_records(CpuState *c, int from) {
  for (int i = from; i < kSceneryCount; ++i) {
    scenery_kind(i).set(kSceneryFree);
    rt_poll_tick(c, kBuildAt);
  }
}

// One draw of the game's generator, reduced as the DOS code did: a signed
// division whose divisor comes from the clip in two places.
int16_t rand_mod(CpuState *c, uint16_t n, uint32_t at) {
  c->ax = static_cast<uint16_t>(crt_rand(c));
  c->dx = 0;
  idiv16(c, n, at);
  return static_cast<int16_t>(c->dx);
}

void paint_centred(CpuState *c, int id, int16_t x, int16_t y) {
  sprite_draw(c, x, y, sprite_ptr(id));
}

// The opaque blitter clips nothing and does not stop at the page's end: a
// picture from the user's sprite file that does not fit the page from its
// corner would run on into the next page and past the VGA window into
// ordinary memory. Such a picture is left out.
void paint_picture(CpuState *c, int id, int16_t x, int16_t y) {
  if (sysv::sprite_width(id) > uint16_t(kPageWidth - x) || sysv::sprite_height(id) > uint16_t(kPageHeight - y)) return;
  sprite_draw_opaque(c, x, y, sprite_ptr(id));
}

void band_records(CpuState *c) {
  set_record(0, kBandSprite, 0, 0, s16_sum(sysv::clip_y_max.get(), -sprite_h(kBandSprite)), kBandSpeeds[0]);
  for (int j = 1; j < kBands; ++j) {
    int16_t y = s16_sum(scenery_y(j - 1).get(), 4 * sprite_h(kBandSprite + j - 1));
    int16_t aux = s16_sum(scenery_aux(j - 1).get(), -sprite_h(kBandSprite + j));
    set_record(j, static_cast<uint8_t>(kBandSprite + j), 0, y, aux, kBandSpeeds[j]);
  }
  free_records(c, kBands);
}

void paint_sky(CpuState *c) {
  uint16_t page = sysv::draw_page.get();
  for (int i = 0; i < kSkyBands; ++i) {
    uint16_t from = static_cast<uint16_t>(kSkyBandBytes * i);
    for (uint16_t b = 0; b < kSkyBandBytes; ++b)
      wr8(page, static_cast<uint16_t>(from + b), static_cast<uint8_t>(kSkyTopColour - i));
    rt_poll_tick(c, kBuildAt);
  }
}

void build_bands(CpuState *c, uint8_t stage) {
  bool sky = stage == kStageSky;
  page_clear(c, sky ? kGroundColour : 0);
  int base = sky ? kBandSprite : 0;
  for (int k = 0; k < kBandCopies; ++k)
    for (int j = 0; j < kBands; ++j) {
      const BandPainting &b = kBandPaintings[j];
      for (int i = 0; i < b.count; ++i) {
        paint_centred(c, base + j, static_cast<int16_t>(b.spacing * i - k + b.spacing / 2),
                      static_cast<int16_t>(b.centre_y + b.copy_step * k));
        rt_poll_tick(c, kBuildAt);
      }
    }
  band_records(c);
  sysv::draw_page.set(kPageAC00);
  page_map_mask(c, kAllPlanes);
  if (sky)
    paint_sky(c);
  else
    page_clear(c, 0);
}

// A star or streak anywhere in the clip, both edges included; it comes
// back to its home row `aux`.
void place_at_random(CpuState *c, int i, uint8_t kind, int16_t dx, uint32_t at) {
  int16_t x_min = sysv::clip_x_min.get(), y_min = sysv::clip_y_min.get();
  int16_t x = s16_sum(x_min, rand_mod(c, static_cast<uint16_t>(sysv::clip_x_max.get() - x_min + 1), at));
  int16_t row = s16_sum(y_min, rand_mod(c, static_cast<uint16_t>(sysv::clip_y_max.get() - y_min + 1), at));
  set_record(i, kind, x, row, row, dx);
}

uint8_t random_tile(CpuState *c, uint32_t at) { return static_cast<uint8_t>(kTileSprite + rand_mod(c, kTiles, at)); }

void build_stars(CpuState *c) {
  page_clear(c, 0);
  for (int i = 0; i < kTiles; ++i) {
    paint_picture(c, kTileSprite + i, static_cast<int16_t>(i % kTileCellsAcross * kTileCellWidth),
                  static_cast<int16_t>(i / kTileCellsAcross * kTileCellHeight));
    rt_poll_tick(c, kBuildAt);
  }
  for (int r = 0; r < kBigTiles; ++r) {
    uint8_t kind = random_tile(c, kBuildAt);
    int16_t x = s16_sum(kTileFirstX, rand_mod(c, kTileXRange, kBuildAt));
    set_record(r, kind, x, static_cast<int16_t>(kTileTopY + kTileCellHeight * r), sprite_w(kind),
               static_cast<int16_t>(-4 * (r + 2)));
    rt_poll_tick(c, kBuildAt);
  }
  for (int i = kBigTiles; i < kSceneryCount; ++i) {
    scenery_random_star(c, i, kStarDepths, kBuildAt);
    rt_poll_tick(c, kBuildAt);
  }
  sysv::draw_page.set(kPageAC00);
  page_clear(c, 0);
}

// Records 0 and 1 keep what the previous stage left.
void build_cycle(CpuState *c) {
  paint_picture(c, kCyclePicture, 0, 0);
  for (int i = kBigTiles; i < kSceneryCount; ++i) {
    uint8_t kind = static_cast<uint8_t>(kStreakFirstKind + rand_mod(c, kStreakKinds, kBuildAt));
    place_at_random(c, i, kind, static_cast<int16_t>(-(kind / 2)), kBuildAt);
    rt_poll_tick(c, kBuildAt);
  }
}

void build_wave(CpuState *c) {
  page_clear(c, 0);
  for (int i = 0; i < kWaveCopies; ++i) {
    paint_centred(c, kWaveSprite, static_cast<int16_t>(kWaveSpacing * i + kWaveSpacing / 2), kWaveCentreY);
    rt_poll_tick(c, kBuildAt);
  }
  set_record(0, kWaveSprite, 0, 28, 154, 4);
  set_record(1, kWaveSprite, 0, 0, 172, 8);
  free_records(c, 2);
}

void build_water(CpuState *c) {
  paint_picture(c, kWaterPicture, 0, 0);
  free_records(c, 0);
}

void move_big_tile(CpuState *c, int i) {
  if (s16_sum(scenery_x(i).get(), scenery_aux(i).get()) >= sysv::clip_x_min.get()) return;
  // The record keeps its first tile's width: the exit test goes on using it.
  scenery_kind(i).set(random_tile(c, kUpdateAt));
  scenery_x(i).set(s16_sum(kTileReentryX, rand_mod(c, kTileReentryRange, kUpdateAt)));
}

// Stars drift against the direction the player holds, deeper ones faster,
// and come back at the right edge on their home row.
void move_star(int i, int16_t s) {
  int16_t y = s16_sum(scenery_y(i).get(), (scenery_kind(i).get() + 2) * s / 2);
  scenery_y(i).set(y);
  scenery_wrap_star(i);
}

// Keeps a layer's scroll position within 0..W; x equal to W stays a frame.
void wrap_layer(int i) {
  uint16_t w = sysv::sprite_width(scenery_kind(i).get());
  uint16_t x = static_cast<uint16_t>(scenery_x(i).get());
  if (x > w) scenery_x(i).set(static_cast<int16_t>(x - w));
}

}  // namespace

void scenery_random_star(CpuState *c, int i, uint16_t kinds, uint32_t at) {
  uint8_t kind = static_cast<uint8_t>(rand_mod(c, kinds, at));
  place_at_random(c, i, kind, static_cast<int16_t>(-1 - 2 * kind), at);
}

void scenery_wrap_star(int i) {
  int16_t y = scenery_y(i).get();
  if (scenery_x(i).get() < sysv::clip_x_min.get() || y > sysv::clip_y_max.get() || y < sysv::clip_y_min.get()) {
    scenery_x(i).set(static_cast<int16_t>(sysv::clip_x_max.get() - 1));
    scenery_y(i).set(scenery_aux(i).get());
  }
}

int f_0E39_000C(CpuState *c) {
  uint16_t page = sysv::draw_page.get();
  assets_free_all(c);
  uint8_t stage = flowv::stage_index.get();
  if (stage < kStageCount) {
    for (int id = kStageSprites[stage].first; id <= kStageSprites[stage].last; ++id) {
      sysv::sprite_wanted_flag(id).set(1);
      rt_poll_tick(c, kBuildAt);
    }
    sprites_load(c);
    sysv::draw_page.set(kPageA800);
    switch (stage) {
      case kStageSky:
      case kStageNight:
        build_bands(c, stage);
        break;
      case kStageStars:
        build_stars(c);
        break;
      case kStageCycle:
        build_cycle(c);
        break;
      case kStageWave:
        build_wave(c);
        break;
      default:
        build_water(c);
        break;
    }
  }
  sysv::draw_page.set(page);
  return retf(c);
}

int f_0E39_090F(CpuState *c) {
  uint16_t bits = sysv::input_bits.get();
  int16_t s = (bits & sysv::kInputUp) ? 1 : (bits & sysv::kInputDown) ? -1 : 0;
  bool stars = flowv::stage_index.get() == kStageStars;
  for (int i = 0; i < kSceneryCount; ++i) {
    if (scenery_kind(i).get() != kSceneryFree) {
      scenery_x(i).set(s16_sum(scenery_x(i).get(), scenery_dx(i).get()));
      if (!stars)
        wrap_layer(i);
      else if (i < kBigTiles)
        move_big_tile(c, i);
      else
        move_star(i, s);
    }
    rt_poll_tick(c, kUpdateAt);
  }
  return retf(c);
}

int f_0E39_0BF6(CpuState *c) {
  uint16_t page = sysv::draw_page.get();
  sysv::draw_page.set(kPageA800);
  page_map_mask(c, kAllPlanes);
  page_write_mode(c, kWriteModeLatches);
  // The wave picture repeats every 64 columns: its left 128 columns are
  // the right 128 as the build painted them.
  page_copy_rect(c, kPageA800, 0, 0, 192, 0, 128, 200);
  page_write_mode(c, kWriteModeStore);
  sysv::draw_page.set(page);
  return retf(c);
}

// The stage background of every frame, composed in the draw page from the
// two pages the scenery build painted, mostly by latched copies that move
// four pixels a byte. Each stage has a style of its own.
#include "game/calls.h"
#include "game/crt_calls.h"
#include "game/flow/flow_vars.h"
#include "game/player/player_vars.h"
#include "game/system/system.h"
#include "game/system/system_vars.h"
#include "game/world/world.h"
#include "game/world/world_vars.h"

namespace {

using namespace worldv;

constexpr uint32_t kRenderAt = image_addr(0x04A4, 0x0104);

constexpr int16_t kScreenWidth = 320;
constexpr uint8_t kAllPlanes = 0x0F;
constexpr uint16_t kWriteModeStore = 0, kWriteModeLatches = 1;

constexpr int kBandLayers = 4;
constexpr int16_t kSkyRows = 150;


// Colours 9..13 of the master palette turn one place a frame.
constexpr uint16_t kCycleFirst = 9;
constexpr uint16_t kCycleColours = 5;
constexpr uint16_t kDacWriteIndex = 0x3C8, kDacData = 0x3C9;

// The middle band waves in 27 strips of 4 rows, shifted by a triangle wave
// of 0..20 byte columns that climbs one strip a frame.
constexpr int16_t kMiddleTop = 46, kMiddleRows = 108;
constexpr int kStrips = 27;
constexpr int16_t kStripRows = 4;
constexpr uint8_t kWavePeriod = 40;
constexpr int16_t kWaveCrest = 20;
constexpr int kWaveLayers = 2;
constexpr int16_t kWaveBandRows[kWaveLayers] = {18, 28};

// The water below row 110 sinks by up to 7 rows and rises again.
constexpr int16_t kWaterTop = 110, kWaterRows = 90, kUncoveredRows = 8;
constexpr uint8_t kBobPhaseBit = 0x08, kBobDepthMask = 0x07;


// Rows sy.. of a layer of period W, scrolled left by x and wrapped: the
// main copy from column x, then the first x columns of the next period
// after it. The wrap copy starts at W - (x & 3) so that, on a copy
// pre-shifted by x & 3, its first byte column replaces the main copy's
// last, which shows the copy's unpainted right edge.
void scroll_layer(CpuState *c, int16_t x, int16_t w, int16_t sy, int16_t dy, int16_t rows) {
  int16_t r = x & 3;
  page_copy_rect(c, kPageA800, x, sy, 0, dy, kScreenWidth - x, rows);
  page_copy_rect(c, kPageA800, w - r, sy, kScreenWidth - x, dy, x, rows);
}

void draw_bands(CpuState *c) {
  page_copy_rect(c, kPageAC00, 0, 0, 0, 0, kScreenWidth, kSkyRows);
  for (int i = 0; i < kBandLayers; ++i) {
    uint8_t kind = scenery_kind(i).get();
    int16_t h = sprite_h(kind);
    int16_t x = scenery_x(i).get();
    int16_t copy_row = static_cast<int16_t>(scenery_y(i).get() + (x & 3) * h);
    scroll_layer(c, x, sprite_w(kind), copy_row, scenery_aux(i).get(), h);
    rt_poll_tick(c, kRenderAt);
  }
}

// Star pixels are not clipped: an arm beyond a row's end lands on the
// neighbouring row, and rows -1, 200 and 201 land outside every shown page.
void draw_stars_and_tiles(CpuState *c) {
  page_copy(c, kPageAC00);
  page_write_mode(c, kWriteModeStore);
  for (int i = kBigTiles; i < kSceneryCount; ++i) {
    scenery_draw_star(c, i);
    rt_poll_tick(c, kRenderAt);
  }
  page_write_mode(c, kWriteModeLatches);
  page_map_mask(c, kAllPlanes);
  for (int i = 0; i < kBigTiles; ++i) {
    uint8_t kind = scenery_kind(i).get();
    int16_t t = static_cast<int16_t>(kind - kTileSprite);
    page_copy_rect(c, kPageA800, (t & 3) * kTileCellWidth, (t >> 2) * kTileCellHeight, scenery_x(i).get(),
                   scenery_y(i).get(), sprite_w(kind), sprite_h(kind));
    rt_poll_tick(c, kRenderAt);
  }
}

void cycle_colours(CpuState *c) {
  page_copy(c, kPageA800);
  FarPtr pal = sysv::palette.get();
  uint16_t first = 3 * kCycleFirst;
  uint16_t last = static_cast<uint16_t>(first + 3 * (kCycleColours - 1));
  uint8_t kept[3];
  for (uint16_t k = 0; k < 3; ++k) kept[k] = rd8(pal.seg, static_cast<uint16_t>(pal.off + first + k));
  crt_fmemmove(c, far_add(pal, first), far_add(pal, first + 3), 3 * kCycleColours);
  for (uint16_t k = 0; k < 3; ++k) wr8(pal.seg, static_cast<uint16_t>(pal.off + last + k), kept[k]);
  // While the next stage is prepared the screen is faded out: the DAC is
  // left alone so the fade-in finds it as it left it.
  if (flowv::game_phase.get() == flowv::kPhaseNextStage) return;
  crt_outp(c, kDacWriteIndex, kCycleFirst);
  for (uint16_t k = 0; k < 3 * kCycleColours; ++k) {
    crt_outp(c, kDacData, rd8(pal.seg, static_cast<uint16_t>(pal.off + first + k)));
    rt_poll_tick(c, kRenderAt);
  }
}

// The strips shift in place: the draw page is its own buffer.
void wave_middle_band(CpuState *c, uint16_t page) {
  page_copy_rect(c, kPageA800, 0, kMiddleTop, 0, kMiddleTop, kScreenWidth, kMiddleRows);
  uint8_t p = wave_phase.get();
  bool rising = p < kWaveCrest;
  int16_t s = rising ? p : static_cast<int16_t>(kWavePeriod - p);
  wave_phase.set(p + 1 > kWavePeriod - 1 ? 0 : static_cast<uint8_t>(p + 1));
  for (int k = 0; k < kStrips; ++k) {
    blitter_call(c, kBlitScrollStrip, {w16(kMiddleTop + kStripRows * k), w16(kStripRows), w16(s), page});
    if (rising) {
      if (++s == kWaveCrest) rising = false;
    } else {
      if (--s == 0) rising = true;
    }
    rt_poll_tick(c, kRenderAt);
  }
}

void scroll_wave_layers(CpuState *c) {
  for (int i = 0; i < kWaveLayers; ++i) {
    int16_t x = scenery_x(i).get();
    int16_t w = sprite_w(scenery_kind(i).get());
    int16_t upper = scenery_y(i).get(), lower = scenery_aux(i).get();
    scroll_layer(c, x, w, upper, upper, kWaveBandRows[i]);
    scroll_layer(c, x, w, lower, lower, kWaveBandRows[i]);
    rt_poll_tick(c, kRenderAt);
  }
}

void bob_water(CpuState *c) {
  page_copy_rect(c, kPageAC00, 0, kWaterTop, 0, kWaterTop, kScreenWidth, kUncoveredRows);
  page_copy_rect(c, kPageA800, 0, 0, 0, 0, kScreenWidth, kWaterTop);
  uint8_t f = plyv::player_frame_count.get();
  int16_t sink = (f & kBobPhaseBit) ? (f & kBobDepthMask) : kBobDepthMask - (f & kBobDepthMask);
  page_copy_rect(c, kPageA800, 0, kWaterTop, 0, kWaterTop + sink, kScreenWidth, kWaterRows);
}

}  // namespace

void scenery_draw_star(CpuState *c, int i) {
  uint8_t kind = scenery_kind(i).get();
  uint8_t centre = star_centre_colour(kind), arm = star_arm_colour(kind);
  int16_t x = scenery_x(i).get(), y = scenery_y(i).get();
  page_put_pixel(c, x, y, centre);
  page_put_pixel(c, x, y - 1, arm);
  page_put_pixel(c, x, y + 1, arm);
  page_put_pixel(c, x - 1, y, arm);
  page_put_pixel(c, x + 1, y, arm);
}

int f_04A4_0104(CpuState *c) {
  uint16_t page = sysv::draw_page.get();
  page_map_mask(c, kAllPlanes);
  page_write_mode(c, kWriteModeLatches);
  switch (flowv::stage_index.get()) {
    case kStageSky:
    case kStageNight:
      draw_bands(c);
      break;
    case kStageStars:
      draw_stars_and_tiles(c);
      break;
    case kStageCycle:
      cycle_colours(c);
      break;
    case kStageWave:
      // Once the boss has arrived it is painted into the page, which is
      // shown whole; the wave holds its phase until the boss is gone.
      if (boss.state().get() != 0) {
        page_copy(c, kPageA800);
        return guest_retf(c);
      }
      wave_middle_band(c, page);
      scroll_wave_layers(c);
      break;
    case kStageWater:
      bob_water(c);
      break;
    default:
      break;
  }
  page_write_mode(c, kWriteModeStore);
  return guest_retf(c);
}

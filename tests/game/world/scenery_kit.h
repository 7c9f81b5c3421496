// Shared fixture of the scenery and background tests: a machine with the
// real blitter and library natives, sprites of chosen sizes whose pixels
// follow a pattern (some transparent), a loader stand-in that puts the
// requested ones in guest memory, the VGA pages seen as pixels, and a model
// of the game's random generator.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "game/flow/flow_vars.h"
#include "game/system/system_vars.h"
#include "game/world/world_vars.h"
#include "runtime/blit.h"
#include "runtime/crt.h"
#include "runtime/vga.h"
#include "tests/support/testkit.h"

namespace scenery_kit {

constexpr int kW = 320, kH = 200;
constexpr uint16_t kPixelArena = 0x3400;

// Where a page segment's bytes lie in each plane.
inline uint32_t plane_base(uint16_t page) { return uint32_t(page - 0xA000) << 4; }
inline uint8_t &pixel(uint16_t page, int x, int y) {
  return g_vga.planes[x & 3][plane_base(page) + uint32_t(80 * y + x / 4)];
}

// Every pixel of a page, row by row.
using Picture = std::vector<uint8_t>;
inline Picture page_picture(uint16_t page) {
  Picture p(size_t(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) p[size_t(y * kW + x)] = pixel(page, x, y);
  return p;
}
inline void fill_page(uint16_t page, uint8_t (*f)(int x, int y)) {
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) pixel(page, x, y) = f(x, y);
}

// Sprite pixel at row r, column c: mostly distinct colours, some 0.
inline uint8_t sprite_pixel(int id, int r, int c) {
  if ((r * 7 + c * 3 + id) % 11 == 0) return 0;
  return uint8_t(1 + (r * 13 + c * 5 + id * 17) % 250);
}

// The scenery sprites at the sizes the pages are laid out for.
inline void set_scenery_sizes() {
  const uint16_t bands[4][2] = {{80, 20}, {64, 14}, {40, 10}, {20, 6}};
  for (int j = 0; j < 4; ++j) {
    kit_sprite_size(j, bands[j][0], bands[j][1]);
    kit_sprite_size(24 + j, bands[j][0], bands[j][1]);
  }
  kit_sprite_size(4, 320, 200);
  kit_sprite_size(5, 64, 200);
  kit_sprite_size(6, 320, 200);
  // Tiles of several sizes within their 80 x 100 cells.
  const uint16_t tiles[7][2] = {{72, 96}, {80, 100}, {64, 80}, {76, 90}, {80, 64}, {60, 100}, {68, 70}};
  for (int t = 0; t < 7; ++t) kit_sprite_size(189 + t, tiles[t][0], tiles[t][1]);
}

// Stand-in for the sprite loader: the pixels of every requested sprite,
// one after the other in a free part of memory. Records the requests.
struct Loader {
  KitFake *release = nullptr;
  KitFake *load = nullptr;
  std::vector<std::vector<int>> requests;
};

inline void load_wanted(Loader *l) {
  std::vector<int> ids;
  uint16_t seg = kPixelArena;
  for (int id = 0; id < sysv::kSpriteCount; ++id) {
    if (!sysv::sprite_wanted_flag(id).get()) continue;
    ids.push_back(id);
    uint16_t w = sysv::sprite_width(id), h = sysv::sprite_height(id);
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) wr8(seg, uint16_t(r * w + c), sprite_pixel(id, r, c));
    sysv::sprite_pixels(id).set(FarPtr{0, seg});
    seg = uint16_t(seg + (uint32_t(w) * h + 15) / 16);
  }
  l->requests.push_back(ids);
}

inline void install_loader(Loader *l) {
  l->release = &kit_intercept(0x04A4, 0x11C6, 0);
  l->release->action = [](CpuState *) {
    for (int id = 0; id < sysv::kSpriteCount; ++id) sysv::sprite_wanted_flag(id).set(0);
  };
  l->load = &kit_intercept(0x116B, 0x05F9, 0);
  l->load->action = [l](CpuState *) { load_wanted(l); };
}

// A fresh machine with the built-in image, every routine and native, the
// unchained mode and the scenery sprites' sizes.
inline void machine_setup() {
  kit_load_all();
  blit_10a7_register();
  vga_kez_set_mode_y(&g_vga);
  set_scenery_sizes();
}

// The game's generator as the library defines it.
struct RandModel {
  uint32_t seed;
  uint16_t next() {
    seed = seed * 214013u + 2531011u;
    return uint16_t((seed >> 16) & 0x7FFF);
  }
};

struct Record {
  uint8_t kind;
  int16_t x, y, aux, dx;
  bool operator==(const Record &o) const {
    return kind == o.kind && x == o.x && y == o.y && aux == o.aux && dx == o.dx;
  }
};
inline std::ostream &operator<<(std::ostream &os, const Record &r) {
  return os << "{kind " << int(r.kind) << ", x " << r.x << ", y " << r.y << ", aux " << r.aux << ", dx " << r.dx
            << "}";
}

inline Record record(int i) {
  return Record{worldv::scenery_kind(i).get(), worldv::scenery_x(i).get(), worldv::scenery_y(i).get(),
                worldv::scenery_aux(i).get(), worldv::scenery_dx(i).get()};
}
inline void set_record(int i, const Record &r) {
  worldv::scenery_kind(i).set(r.kind);
  worldv::scenery_x(i).set(r.x);
  worldv::scenery_y(i).set(r.y);
  worldv::scenery_aux(i).set(r.aux);
  worldv::scenery_dx(i).set(r.dx);
}

inline uint8_t write_mode() { return g_vga.gc[5] & 3; }
inline uint8_t map_mask() { return g_vga.seq[2]; }

// Counts picture differences, reporting the first few.
inline int compare_pictures(const Picture &got, const Picture &want, int y_from = 0, int y_to = kH) {
  int wrong = 0;
  for (int y = y_from; y < y_to; ++y)
    for (int x = 0; x < kW; ++x) {
      size_t i = size_t(y * kW + x);
      if (got[i] != want[i] && wrong++ < 8)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(got[i]) << " not " << int(want[i]);
    }
  return wrong;
}

}  // namespace scenery_kit

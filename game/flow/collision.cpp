// One test decides every hit of play: sprite A centred at (xa, ya) against
// sprite B centred at (xb, yb), by their boxes and, when asked, by five
// points of A's box sampled in B's pixels.
#include "game/crt_calls.h"
#include "game/flow/flow.h"
#include "game/system/system_vars.h"

namespace {

struct Box {
  int16_t left, top, right, bottom;
};


// A's box is inclusive on all sides.
Box inclusive_box(uint16_t w, uint16_t h, int16_t x, int16_t y) {
  return Box{s16(x - (w >> 1)), s16(y - (h >> 1)), s16(x + (w >> 1) - 1), s16(y + (h >> 1) - 1)};
}

// B's box: its right and bottom edges lie just outside it.
Box exclusive_box(uint16_t w, uint16_t h, int16_t x, int16_t y) {
  return Box{s16(x - (w >> 1)), s16(y - (h >> 1)), s16(x + (w >> 1)), s16(y + (h >> 1))};
}

// Every edge compares signed. Read unsigned, a negative edge wraps to a
// large number both ways: a B wholly off the left or top of the screen
// would pass against every A on its rows or columns (a bullet gone off the
// left edge would still hit the ship anywhere on its row), and an A that
// reaches past the left or top edge would miss a B it plainly overlaps (A
// at x 5 and B at x 10, both 20 wide). Signed, boxes touch where they meet
// on screen.
bool boxes_touch(const Box &a, const Box &b) {
  return a.right > b.left && a.left < b.right && a.bottom > b.top && a.top < b.bottom;
}

struct SpriteB {
  Box box;
  uint16_t w, h;
  FarPtr pixels;
  int32_t limit;  // w × h cut to 16 bits and read signed: 0 or below reads nothing
};

uint8_t pixel_under(CpuState *c, const SpriteB &b, int16_t px, int16_t py) {
  int16_t col = s16(px - b.box.left);
  int16_t row = s16(py - b.box.top);
  // Off the row's ends counts as transparent: never the next row's pixel.
  if (col < 0 || col >= b.w || row < 0 || row >= b.h) return 0;
  int32_t o = crt_lmul(c, row, b.w) + col;
  if (o < 0 || o >= b.limit) return 0;
  return rd8(b.pixels.seg, static_cast<uint16_t>(b.pixels.off + o));
}

// A's own pixels never count: only its corners and centre, in this order.
bool points_hit(CpuState *c, const Box &a, int16_t xa, int16_t ya, const SpriteB &b) {
  const int16_t points[5][2] = {
      {a.left, a.top}, {a.right, a.top}, {a.left, a.bottom}, {a.right, a.bottom}, {xa, ya},
  };
  bool hit = false;
  for (const auto &p : points) hit = pixel_under(c, b, p[0], p[1]) != 0 || hit;
  return hit;
}

}  // namespace

int f_0000_2BB0(CpuState *c) {
  uint16_t ida = farg16(c, 0);
  uint16_t idb = farg16(c, 1);
  int16_t xa = static_cast<int16_t>(farg16(c, 2));
  int16_t ya = static_cast<int16_t>(farg16(c, 3));
  int16_t xb = static_cast<int16_t>(farg16(c, 4));
  int16_t yb = static_cast<int16_t>(farg16(c, 5));
  uint16_t exact = farg16(c, 6);

  Box a = inclusive_box(sysv::sprite_width(ida), sysv::sprite_height(ida), xa, ya);
  SpriteB b;
  b.w = sysv::sprite_width(idb);
  b.h = sysv::sprite_height(idb);
  b.box = exclusive_box(b.w, b.h, xb, yb);
  uint16_t touch = 0;
  if (boxes_touch(a, b.box)) {
    if (exact == 0) {
      touch = 1;
    } else {
      b.pixels = sysv::sprite_pixels(idb).get();
      b.limit = static_cast<int16_t>(static_cast<uint16_t>(uint32_t{b.w} * b.h));
      touch = points_hit(c, a, xa, ya, b) ? 1 : 0;
    }
  }
  c->ax = touch;
  return guest_retf(c);
}

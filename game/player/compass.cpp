// The 16-direction compass: 0 down, 4 left, 8 up, 12 right, clockwise on
// the screen. Velocities have magnitude 300 in 1/100 pixel per frame;
// homing steps a direction by one and converts it back.
#include "game/crt_calls.h"
#include "game/player/player.h"

namespace {

constexpr uint16_t kSeg = 0x078E;

struct Velocity {
  int16_t dx, dy;
};

// Directions -1..16: -1 repeats 15 and 16 repeats 0, so a caller may step
// one past either end.
constexpr Velocity kCompass[] = {
    {115, 277},                                                                     // -1
    {0, 300},   {-115, 277}, {-212, 212}, {-277, 115}, {-300, 0}, {-277, -115},     // 0-5
    {-212, -212}, {-115, -277}, {0, -300}, {115, -277}, {212, -212}, {277, -115},  // 6-11
    {300, 0},   {277, 115},  {212, 212},  {115, 277},                               // 12-15
    {0, 300},                                                                       // 16
};
constexpr uint16_t kCompassCases = sizeof kCompass / sizeof kCompass[0];

enum RatioClass { kDiagonal, kNearVertical, kNearHorizontal, kHorizontal, kVertical };

// Row by quadrant: (dx >= 0, dy >= 0), (dx >= 0, dy < 0), (dx < 0, dy >= 0), both < 0.
constexpr uint16_t kDirection[4][5] = {
    {14, 15, 13, 12, 0},
    {10, 9, 11, 12, 8},
    {2, 1, 3, 4, 0},
    {6, 7, 5, 4, 8},
};

// The larger magnitude against the smaller: below twice is diagonal, below
// three times one step off the axis, else on the axis. Magnitudes stay
// signed: |-32768| is still negative and falls to the axis side.
RatioClass ratio_class(int16_t mx, int16_t my) {
  if (mx >= my) {
    int q = mx / my;
    return q == 1 ? kDiagonal : q == 2 ? kNearHorizontal : kHorizontal;
  }
  int q = my / mx;
  return q == 1 ? kDiagonal : q == 2 ? kNearVertical : kVertical;
}

int quadrant(int16_t dx, int16_t dy) {
  if (dx >= 0) return dy >= 0 ? 0 : 1;
  return dy >= 0 ? 2 : 3;
}

}  // namespace

// Outside -1..16 nothing is written.
int f_078E_2C6C(CpuState *c) {
  uint16_t k = static_cast<uint16_t>(farg16(c, 0) + 1);
  FarPtr dx_out{farg16(c, 1), farg16(c, 2)};
  FarPtr dy_out{farg16(c, 3), farg16(c, 4)};
  if (k < kCompassCases) {
    rt_poll_tick(c, image_addr(kSeg, 0x2C6C));
    // dx first: with both pointers on one word, dy is what stays.
    wr16(dx_out.seg, dx_out.off, static_cast<uint16_t>(kCompass[k].dx));
    wr16(dy_out.seg, dy_out.off, static_cast<uint16_t>(kCompass[k].dy));
  }
  return guest_retf(c);
}

int f_078E_2DE9(CpuState *c) {
  int16_t dx = static_cast<int16_t>(farg16(c, 0));
  int16_t dy = static_cast<int16_t>(farg16(c, 1));
  int16_t mx = crt_abs(c, dx);
  int16_t my = crt_abs(c, dy);
  // A zero magnitude counts as 1, so there is always something to divide by.
  if (mx == 0) mx = 1;
  if (my == 0) my = 1;
  c->ax = kDirection[quadrant(dx, dy)][ratio_class(mx, my)];
  return guest_retf(c);
}

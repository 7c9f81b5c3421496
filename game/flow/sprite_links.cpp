// Animated objects follow each sprite's next_frame link; the links are
// built once at start-up from fixed loops and the enemy type table.
#include "game/flow/flow.h"
#include "game/guest.h"
#include "game/system/system_vars.h"
#include "game/world/world_vars.h"

namespace {

struct FixedLoop {
  uint16_t first, last;
};

// Later loops win: (143, 145) takes over 143 from (141, 143).
constexpr FixedLoop kFixedLoops[] = {{96, 98}, {101, 103}, {93, 95}, {109, 110}, {141, 143}, {143, 145}};

// The next id is stored as one byte.
void link(int id, int next) { sysv::sprite_next_frame(id).set(static_cast<uint8_t>(next)); }

}  // namespace

// Makes each sprite from first to last, both included, its own next frame: a one-frame loop.
int f_0000_00D8(CpuState *c) {
  int first = static_cast<int16_t>(farg16(c, 0));
  int last = static_cast<int16_t>(farg16(c, 1));
  for (int id = first; id <= last; ++id) {
    link(id, id);
    rt_poll_tick(c, image_addr(0x0000, 0x00D8));
  }
  return guest_retf(c);
}

// Chains first to last into a ring: (96, 98) links 96 to 97, 97 to 98 and 98 back to 96; with
// first equal to last the sprite links to itself.
int f_0000_0118(CpuState *c) {
  int first = static_cast<int16_t>(farg16(c, 0));
  int last = static_cast<int16_t>(farg16(c, 1));
  for (int id = first; id < last; ++id) {
    link(id, id + 1);
    rt_poll_tick(c, image_addr(0x0000, 0x0118));
  }
  link(last, first);
  return guest_retf(c);
}

// Order matters: every sprite first gets a self-link, then the fixed loops and the enemy types'
// frame runs overwrite theirs, each later call winning on shared ids.
int f_0000_0000(CpuState *c) {
  game_call(c, f_0000_00D8, 0x0000, 0x00D8, {0, sysv::kSpriteCount - 1});
  for (const FixedLoop &l : kFixedLoops) game_call(c, f_0000_0118, 0x0000, 0x0118, {l.first, l.last});
  for (int t = 0; t < worldv::kEnemyTypeCount; ++t) {
    uint16_t first = worldv::enemy_first_sprite(t);
    uint16_t last = static_cast<uint16_t>(first + worldv::enemy_frame_count(t) - 1);
    game_call(c, f_0000_0118, 0x0000, 0x0118, {first, last});
    rt_poll_tick(c, image_addr(0x0000, 0x0000));
  }
  return guest_retf(c);
}

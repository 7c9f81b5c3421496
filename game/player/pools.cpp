// Free-slot finders and the clearing of the projectile pools. A builder
// fills the highest free slot; a volley reads the free count in AH first.
#include "game/player/player.h"
#include "game/player/player_vars.h"

namespace {

constexpr uint16_t kSeg = 0x078E;

// Free count × 256 + highest free index over slots 0..n-1, or kNoFreeSlot.
uint16_t find_free(CpuState *c, const GuestArray<plyv::ProjectileSlot> &pool, int n, uint16_t routine) {
  uint8_t count = 0;
  uint8_t last = 0;
  for (int i = 0; i < n; ++i) {
    if (pool[i].life().get() == plyv::kLifeFree) {
      ++count;
      last = static_cast<uint8_t>(i);
    }
    rt_poll_tick(c, image_addr(kSeg, routine));
  }
  if (count == 0) return plyv::kNoFreeSlot;
  return static_cast<uint16_t>(count << 8 | last);
}

int finder(CpuState *c, const GuestArray<plyv::ProjectileSlot> &pool, int n, uint16_t routine) {
  c->ax = find_free(c, pool, n, routine);
  return guest_retf(c);
}

void free_all(CpuState *c, const GuestArray<plyv::ProjectileSlot> &pool) {
  for (int i = 0; i < pool.count; ++i) {
    pool[i].life().set(plyv::kLifeFree);
    rt_poll_tick(c, image_addr(kSeg, 0x0008));
  }
}

}  // namespace

int f_078E_2592(CpuState *c) { return finder(c, plyv::bullets, plyv::kBulletCount, 0x2592); }

// Pod shots and bombs are placed by number, never found.
int f_078E_0B73(CpuState *c) { return finder(c, plyv::shots, plyv::kMainShotCount, 0x0B73); }

int f_078E_0BFA(CpuState *c) { return finder(c, plyv::specials, plyv::kSpecialSlotCount, 0x0BFA); }

// Only the life words: the rest of each slot keeps its last values.
int f_078E_0008(CpuState *c) {
  free_all(c, plyv::bullets);
  free_all(c, plyv::shots);
  free_all(c, plyv::specials);
  return guest_retf(c);
}

int f_078E_2AE4(CpuState *c) {
  plyv::ProjectileSlot b = plyv::bullets[static_cast<int16_t>(farg16(c, 0))];
  b.life().set(plyv::kLifeFree);
  b.x().set(plyv::kBulletParkedX);
  return guest_retf(c);
}

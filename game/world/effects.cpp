// Explosion and debris effects: a small pool of sprites that drift up and
// to the left for a few frames. The pool fills from its lowest slot.
#include "game/flow/flow_vars.h"
#include "game/player/player_vars.h"
#include "game/world/world.h"
#include "game/world/world_vars.h"

namespace {

constexpr uint16_t kSeg = 0x05FC;

constexpr int16_t kLifeActive = 1;
constexpr int16_t kDriftX = -10, kDriftY = -4;
constexpr uint8_t kLifetime = 3;

uint16_t lowest_free_effect(CpuState *c) {
  for (int i = 0; i < worldv::kEffectCount; ++i) {
    if (worldv::effects[i].life().get() == plyv::kLifeFree) return static_cast<uint16_t>(i);
    rt_poll_tick(c, image_addr(kSeg, 0x1451));
  }
  return plyv::kNoFreeSlot;
}

}  // namespace

int f_05FC_1492(CpuState *c) {
  int16_t x = static_cast<int16_t>(farg16(c, 0));
  int16_t y = static_cast<int16_t>(farg16(c, 1));
  uint8_t sprite = lo8(farg16(c, 2));
  game_call(c, f_05FC_1451, kSeg, 0x1451);
  if (c->ax != plyv::kNoFreeSlot) {
    plyv::EffectSlot f = worldv::effects[c->ax];
    f.life().set(kLifeActive);
    f.sprite().set(sprite);
    f.x().set(x);
    f.y().set(y);
    f.dx().set(kDriftX);
    f.dy().set(kDriftY);
    f.effect_lifetime().set(kLifetime);
    // In the boss fight every explosion also sounds.
    if (flowv::game_phase.get() == flowv::kPhaseBoss) flowv::sfx_hit_flag.set(1);
  }
  return guest_retf(c);
}

// Every slot moves on, free or not: a slot cleared in mid-flight keeps
// drifting, invisible, until its lifetime runs out.
int f_05FC_1360(CpuState *c) {
  for (int i = 0; i < worldv::kEffectCount; ++i) {
    plyv::EffectSlot f = worldv::effects[i];
    uint8_t left = f.effect_lifetime().get();
    if (left == 0) {
      f.life().set(plyv::kLifeFree);
    } else {
      f.effect_lifetime().set(static_cast<uint8_t>(left - 1));
      f.x().set(static_cast<int16_t>(f.x().get() + f.dx().get()));
      f.y().set(static_cast<int16_t>(f.y().get() + f.dy().get()));
    }
    rt_poll_tick(c, image_addr(kSeg, 0x1360));
  }
  return guest_retf(c);
}

// Only the life words: the rest of each slot keeps its last values.
int f_05FC_141F(CpuState *c) {
  for (int i = 0; i < worldv::kEffectCount; ++i) {
    worldv::effects[i].life().set(plyv::kLifeFree);
    rt_poll_tick(c, image_addr(kSeg, 0x141F));
  }
  return guest_retf(c);
}

int f_05FC_1451(CpuState *c) {
  c->ax = lowest_free_effect(c);
  return guest_retf(c);
}

// A hit on the boss, and the dying boss's explosions and fall out of the
// playfield that end the stage.
#include "game/flow/flow_vars.h"
#include "game/player/player_vars.h"
#include "game/world/world.h"
#include "game/world/world_vars.h"

namespace {

// Tens of points for every hit, the ram's included.
constexpr uint32_t kBossHitScore = 100;
// The dying boss sinks down and to the left, except the painted one.
constexpr int16_t kSinkDx = -1, kSinkDy = 2;

}  // namespace

int f_05FC_156C(CpuState *c) {
  const plyv::BossSlot &b = worldv::boss;
  flowv::score.set(flowv::score.get() + kBossHitScore);
  b.flash().set(1);
  if (b.life().get() <= 0) {
    b.life().set(plyv::kLifeBossDying);
    b.counter().set(0);
    if (flowv::stage_index.get() != worldv::kStageWave) {
      b.dx().set(kSinkDx);
      b.dy().set(kSinkDy);
    }
  }
  c->sp = static_cast<uint16_t>(c->sp + 4);
  return 0;
}

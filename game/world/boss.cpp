// The end-of-stage boss: the set-up for the stage at the end of the
// Warning, and the common part of its per-frame update (dying step, move,
// bounce, the stage's behaviour, the ram test).
#include "game/flow/flow.h"
#include "game/flow/flow_vars.h"
#include "game/player/player.h"
#include "game/player/player_vars.h"
#include "game/system/system_vars.h"
#include "game/world/world.h"
#include "game/world/world_vars.h"

namespace {

constexpr uint16_t kSeg = 0x05FC;

struct BossStart {
  int16_t life, x, dx, dy;
};
// One row per stage index; the rest of each stage's start is in start_stage.
constexpr BossStart kBossStart[] = {
    {240, 380, -1, -1}, {220, 380, -1, 1}, {200, 264, 0, 3}, {180, 380, -3, 2}, {340, 410, -10, 0}, {200, 380, -1, 5},
};
constexpr int kBossStages = sizeof kBossStart / sizeof kBossStart[0];

constexpr uint8_t kBossSpriteBase = 0x10;
constexpr int16_t kStartY = 100, kStartYLow = 60;
constexpr uint8_t kStateArmed = 1;

constexpr uint8_t kTypeTurret = worldv::kTypeTurret;
constexpr uint16_t kMoveArm = worldv::kMoveBossArm, kMoveTurret = worldv::kMoveBossTurret;
constexpr uint16_t kEscortLane = 1;
constexpr uint8_t kTypeArmLower = worldv::kTypeArmUpper + 1;

// The boss bounces inside this band whatever the clip says.
constexpr int16_t kBandBottom = 200;
// The ram asks for the pixel test.
constexpr uint16_t kRamExact = 4;


void spawn(CpuState *c, uint8_t type, uint16_t move) {
  game_call(c, f_0A90_11DC, 0x0A90, 0x11DC, {type, kEscortLane, move});
}

void start_stage(CpuState *c, uint8_t stage) {
  const plyv::BossSlot &b = worldv::boss;
  switch (stage) {
    case worldv::kStageStars:
      b.state().set(kStateArmed);
      worldv::boss_vulnerable.set(0);
      b.shrink().set(0);
      boss_arms(c);
      break;
    case worldv::kStageNight:
      b.shrink().set(worldv::kBossFarthest);
      b.state().set(worldv::kBossStateFar);
      worldv::boss_vulnerable.set(0);
      break;
    case worldv::kStageWater:
      b.state().set(0);
      b.y().set(kStartYLow);
      worldv::boss_vulnerable.set(0);
      spawn(c, kTypeTurret, kMoveTurret);
      break;
    default:
      b.state().set(0);
      worldv::boss_vulnerable.set(stage == worldv::kStageSky || stage == worldv::kStageCycle ? 1 : 0);
      break;
  }
}

// The boss is not held inside the band: it may pass the edge by one step
// before it turns.
void move_and_bounce(const BossFrame &f) {
  const plyv::BossSlot &b = worldv::boss;
  b.x().set(s16(b.x().get() + b.dx().get()));
  b.y().set(s16(b.y().get() + b.dy().get()));
  b.counter().set(static_cast<uint8_t>(b.counter().get() + 1));
  int16_t y = b.y().get(), dy = b.dy().get();
  if ((dy < 0 && y < f.hh) || (dy > 0 && y > kBandBottom - f.hh)) b.dy().set(s16(-dy));
}

// The boss rams the ship only while both are in the fight and the boss is
// near; the ram costs the boss no life, it only flashes and scores.
void ram_test(CpuState *c) {
  const plyv::BossSlot &b = worldv::boss;
  int16_t shield = plyv::player_shield.get();
  if (shield <= 0 || shield >= plyv::kShieldFalling || b.life().get() >= worldv::kBossLifeFightEnd ||
      b.state().get() >= worldv::kBossStateFar)
    return;
  game_call(c, f_0000_2BB0, 0x0000, 0x2BB0,
            {plyv::player_sprite.get(), b.sprite().get(), w16(plyv::player_x.get()), w16(plyv::player_y.get()),
             w16(b.x().get()), w16(b.y().get()), kRamExact});
  if (c->ax == 0) return;
  game_call(c, f_0D81_0562, 0x0D81, 0x0562);
  game_call(c, f_05FC_156C, kSeg, 0x156C);
}

}  // namespace

void boss_arms(CpuState *c) {
  spawn(c, worldv::kTypeArmUpper, kMoveArm);
  spawn(c, kTypeArmLower, kMoveArm);
}

// A stage index without a row leaves the boss as the Warning left it.
int f_05FC_000A(CpuState *c) {
  uint8_t stage = flowv::stage_index.get();
  if (stage < kBossStages) {
    const BossStart &r = kBossStart[stage];
    const plyv::BossSlot &b = worldv::boss;
    b.life().set(r.life);
    b.sprite().set(static_cast<uint8_t>(kBossSpriteBase + stage));
    b.x().set(r.x);
    b.y().set(kStartY);
    b.dx().set(r.dx);
    b.dy().set(r.dy);
    b.flash().set(0);
    b.counter().set(0);
    flowv::game_phase.set(flowv::kPhaseBoss);
    start_stage(c, stage);
  }
  return guest_retf(c);
}

int f_05FC_025C(CpuState *c) {
  const plyv::BossSlot &b = worldv::boss;
  uint8_t sprite = b.sprite().get();
  BossFrame f;
  f.hw = sysv::sprite_half_width(sprite);
  f.hh = sysv::sprite_half_height(sprite);
  f.left = s16(b.x().get() - f.hw);
  f.page = sysv::draw_page.get();
  int16_t life = b.life().get();
  if (life > worldv::kBossLifeFightEnd) {
    game_call(c, f_05FC_0F08, kSeg, 0x0F08);
  } else if (life != plyv::kLifeFree) {
    move_and_bounce(f);
    boss_behave(c, f);
    ram_test(c);
  }
  return guest_retf(c);
}

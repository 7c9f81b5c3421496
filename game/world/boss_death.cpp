// A hit on the boss, and the dying boss's explosions and fall out of the
// playfield that end the stage.
#include "game/calls.h"
#include "game/crt_calls.h"
#include "game/flow/flow_vars.h"
#include "game/player/player_vars.h"
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "game/system/system_vars.h"
#include "game/world/world.h"
#include "game/world/world_vars.h"

namespace {

// Tens of points for every hit, the ram's included.
constexpr uint32_t kBossHitScore = 100;
// The dying boss sinks down and to the left, except the painted one.
constexpr int16_t kSinkDx = -1, kSinkDy = 2;

// The painted boss explodes big after this step and is gone after the
// next ten; the others fall out of the playfield.
constexpr uint8_t kWaveBigAfter = 45, kWaveGoneAfter = 55;
// The ship waits for the fly-off on this row, and how fast it starts.
constexpr int16_t kClearShipY = 100;
constexpr uint8_t kClearSpeed = 3;
constexpr uint8_t kSongStageClear = 2;


uint16_t rand_mod(CpuState *c, uint16_t n) { return static_cast<uint16_t>(static_cast<uint16_t>(crt_rand(c)) % n); }

// A big explosion anywhere in the boss's box; a small one from a quarter
// width left of the centre to the right edge.
void explode(CpuState *c, bool big, uint16_t w, uint16_t h) {
  const plyv::BossSlot &b = worldv::boss;
  uint16_t x = w16(b.x().get()), y = w16(b.y().get());
  uint16_t hw = w >> 1, hh = h >> 1, qw = w >> 2;
  uint16_t ey = w16(y - hh + rand_mod(c, w16(2 * hh + 1)));
  uint16_t ex = big ? w16(x - hw + rand_mod(c, w16(2 * hw + 1))) : w16(x - qw + rand_mod(c, w16(hw + qw + 1)));
  uint8_t sprite = big ? worldv::kSpriteHeavyExplosion : worldv::kSpriteExplosion;
  game_call(c, f_05FC_1492, 0x05FC, 0x1492, {ex, ey, sprite});
}

// The stage is cleared: the ship waits outside the playfield's left edge
// for its fly-off, and the boss's place is repaired on the painted stage.
void stage_cleared(CpuState *c, uint8_t stage) {
  const plyv::BossSlot &b = worldv::boss;
  plyv::player_x.set(static_cast<int16_t>(sysv::clip_x_min.get() - sysv::sprite_width(plyv::player_sprite.get())));
  plyv::player_y.set(kClearShipY);
  sndv::music_song.set(kSongStageClear);
  flowv::clear_speed.set(kClearSpeed);
  flowv::game_phase.set(flowv::kPhaseStageClear);
  b.life().set(plyv::kLifeFree);
  b.state().set(0);
  if (stage == worldv::kStageWave) game_call(c, f_0E39_0BF6, 0x0E39, 0x0BF6);
  song_play(c);
}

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
  return guest_retf(c);
}

// Both tests on the row use unsigned compares: a boss whose top is above
// row 0 counts as below the playfield and is gone at its first step.
int f_05FC_0F08(CpuState *c) {
  if (flowv::game_phase.get() != flowv::kPhaseGameOver) {
    const plyv::BossSlot &b = worldv::boss;
    uint8_t stage = flowv::stage_index.get();
    uint16_t w = sysv::sprite_width(b.sprite().get()), h = sysv::sprite_height(b.sprite().get());
    uint16_t y = w16(b.y().get()), y_max = w16(sysv::clip_y_max.get());
    bool big = (stage == worldv::kStageWave && b.counter().get() > kWaveBigAfter) || w16(y + h / 5) > y_max;
    explode(c, big, w, h);
    b.counter().set(static_cast<uint8_t>(b.counter().get() + 1));
    if ((stage == worldv::kStageWave && b.counter().get() > kWaveGoneAfter) || w16(y - (h >> 1)) > y_max)
      stage_cleared(c, stage);
    b.x().set(static_cast<int16_t>(b.x().get() + b.dx().get()));
    b.y().set(static_cast<int16_t>(b.y().get() + b.dy().get()));
  }
  return guest_retf(c);
}

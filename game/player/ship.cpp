// The player's fighter: reset for a new game, the per-frame update (fly-in,
// steering inside the playfield, fire buttons, or the dying fall), the loss
// of a life, one hit and the destruction.
#include "game/calls.h"
#include "game/crt_calls.h"
#include "game/flow/flow_vars.h"
#include "game/player/player.h"
#include "game/player/player_vars.h"
#include "game/player/weapons.h"
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "game/system/system_vars.h"
#include "game/world/world.h"

namespace {

using namespace plyv;

constexpr uint16_t kSeg = 0x0D81;

constexpr int16_t kStepX = 10, kStepY = 7;
constexpr int16_t kFlyInStep = 2;
constexpr int16_t kFallDx = 2, kFallDy = 8;
constexpr int16_t kRespawnX = -20, kRespawnY = 100;
constexpr uint8_t kSpriteDebris = 0x65;
constexpr uint8_t kSongGameOver = 3;


int ret(CpuState *c) {
  return guest_retf(c);
}

bool input(uint16_t bit) { return (sysv::input_bits.get() & bit) != 0; }

// A point of the ship's box, edges included: centre - half + rand % (2 half + 1).
int16_t debris_coord(CpuState *c, int16_t centre, uint16_t half) {
  int draw = crt_rand(c);
  return s16(centre - half + draw % (2 * half + 1));
}

// Sheds one debris piece and drops; the life is lost once the top edge has
// left the bottom of the playfield.
void fall(CpuState *c, uint16_t half_w, uint16_t half_h) {
  int16_t y = debris_coord(c, player_y.get(), half_h);
  int16_t x = debris_coord(c, player_x.get(), half_w);
  game_call(c, f_05FC_1492, 0x05FC, 0x1492, {static_cast<uint16_t>(x), static_cast<uint16_t>(y), kSpriteDebris});
  player_x.set(s16(player_x.get() + kFallDx));
  player_y.set(s16(player_y.get() + kFallDy));
  if (s16(player_y.get() - half_h) > sysv::clip_y_max.get()) game_call(c, f_0D81_03E3, kSeg, 0x03E3);
}

// The limit is tested before the step and the step is not cut short, so the
// ship may overshoot by up to one step less one pixel.
void steer(uint16_t half_w, uint16_t half_h) {
  int16_t x = player_x.get();
  if (input(sysv::kInputLeft)) {
    int16_t limit = s16(sysv::clip_x_min.get() + half_w);
    player_x.set(x <= limit ? limit : s16(x - kStepX));
  } else if (input(sysv::kInputRight)) {
    int16_t limit = s16(sysv::clip_x_max.get() - half_w);
    player_x.set(x >= limit ? limit : s16(x + kStepX));
  }
  int16_t y = player_y.get();
  if (input(sysv::kInputUp)) {
    int16_t limit = s16(sysv::clip_y_min.get() + half_h);
    player_y.set(y <= limit ? limit : s16(y - kStepY));
    player_sprite.set(kShipClimbing);
  } else if (input(sysv::kInputDown)) {
    int16_t limit = s16(sysv::clip_y_max.get() - half_h);
    player_y.set(y >= limit ? limit : s16(y + kStepY));
    player_sprite.set(kShipDiving);
  } else {
    player_sprite.set(kShipLevel);
  }
}

void fly(CpuState *c, uint16_t half_w, uint16_t half_h) {
  if (player_entry_timer.get() < kEntryDone) {
    player_x.set(s16(player_x.get() + kFlyInStep));
    player_entry_timer.set(static_cast<uint8_t>(player_entry_timer.get() + 1));
  }
  if (sysv::lpt_pad_enabled.get() != 0) game_call(c, f_0D81_05DD, kSeg, 0x05DD);
  steer(half_w, half_h);
  // Held buttons act in every frame; the launchers keep their own limits.
  if (input(sysv::kInputFire)) {
    game_call(c, f_078E_0080, 0x078E, 0x0080);
    flowv::sfx_shot_flag.set(1);
  }
  if (input(sysv::kInputSpecial)) game_call(c, f_078E_054B, 0x078E, 0x054B);
}

void clear_owned_specials(CpuState *c) {
  for (int i = kSpecialCount - 1; i >= 0; --i) {
    special_owned(i).set(0);
    rt_poll_tick(c, image_addr(kSeg, 0x0002));
  }
}

}  // namespace

// Sprite and position stay: the stage start places the ship and the first
// update picks its sprite.
int f_0D81_0002(CpuState *c) {
  player_lives.set(flowv::option_level.get());
  player_shield.set(flowv::option_shield.get());
  player_flash.set(0);
  weapon_type.set(kWeaponStraight);
  weapon_level.set(1);
  player_frame_count.set(0);
  shots_in_flight.set(0);
  special_selected.set(kSpecialFirst);
  clear_owned_specials(c);
  barrier.set(0);
  pods_on.set(0);
  player_entry_timer.set(0);
  sysv::input_bits.set(static_cast<uint16_t>(sysv::input_bits.get() & ~sysv::kInputPadSelect));
  return ret(c);
}

// Limits and the debris box come from the sprite of the previous frame.
int f_0D81_00CE(CpuState *c) {
  weapons::HalfSize half = weapons::half_size(player_sprite.get());
  if (player_shield.get() >= kShieldFalling)
    fall(c, half.w, half.h);
  else
    fly(c, half.w, half.h);
  return ret(c);
}

// The selection is kept even when its weapon is the one lost.
int f_0D81_03E3(CpuState *c) {
  player_lives.set(static_cast<uint8_t>(player_lives.get() - 1));
  if (player_lives.get() != 0) {
    player_shield.set(flowv::option_shield.get());
    player_x.set(kRespawnX);
    player_y.set(kRespawnY);
    player_sprite.set(kShipLevel);
    player_flash.set(0);
    player_entry_timer.set(0);
    if (weapon_level.get() != 1) weapon_level.set(static_cast<uint8_t>(weapon_level.get() - 2));
    if (flowv::option_level.get() == flowv::kLevelHard)
      clear_owned_specials(c);
    else
      special_owned(special_selected.get() - kSpecialFirst).set(0);
    return ret(c);
  }
  player_shield.set(0);
  flowv::game_phase.set(flowv::kPhaseGameOver);
  flowv::continues_left.set(static_cast<uint8_t>(flowv::continues_left.get() - 1));
  sndv::music_song.set(kSongGameOver);
  song_play(c);
  return ret(c);
}

// Destroyed only when the shield runs out; a fly-in or a ship already
// falling apart ignores the hit.
int f_0D81_0562(CpuState *c) {
  int16_t shield = player_shield.get();
  if (player_entry_timer.get() >= kEntryDone && shield > 0 && shield <= kShieldFalling) {
    player_flash.set(kFlashWhite);
    player_shield.set(s16(shield - 1));
    if (player_shield.get() <= 0) game_call(c, f_0D81_0514, kSeg, 0x0514);
  }
  return ret(c);
}

int f_0D81_0514(CpuState *c) {
  if (player_entry_timer.get() >= kEntryDone) {
    pods_on.set(0);
    barrier.set(0);
    player_shield.set(kShieldDestroyed);
    flowv::sfx_hit_flag.set(1);
  }
  return ret(c);
}

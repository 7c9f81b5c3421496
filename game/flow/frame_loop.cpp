// The gameplay frame loop: one game frame per release of the game clock,
// from the menu's START until the game ends on the high-score screen. Each
// frame updates every pool, fires the boss trigger and the spawn script,
// draws, runs the work of its game phase, shows the page and plays the
// frame's sound effects. The keyboard handler can change the phase at any
// poll, so every test reads `game_phase` afresh.
#include "game/calls.h"
#include "game/crt_calls.h"
#include "game/flow/flow.h"
#include "game/flow/flow_vars.h"
#include "game/flow/screens.h"
#include "game/player/player.h"
#include "game/player/player_vars.h"
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "game/story/story.h"
#include "game/system/system.h"
#include "game/system/system_vars.h"
#include "game/world/world.h"
#include "game/world/world_vars.h"

namespace {

constexpr uint32_t kAt = image_addr(0x0000, 0x1604);

constexpr uint16_t kPhaseTextY = 92, kPhaseTextColour = 3;
constexpr uint16_t kPauseX = 130, kStageClearX = 112, kWarningX = 116;
constexpr uint16_t kContinueX = 96, kContinueY = 70;

constexpr uint8_t kSongWarning = 0, kSongBoss = 1;

// Stage clear: the fly-off speed grows to this, in fifths of a pixel.
constexpr uint8_t kClearSpeedTop = 50;
constexpr uint8_t kClearSpeedDivisor = 5;
constexpr uint8_t kFirstInterludeStage = 3, kSecondInterludeStage = 4;

// Game over: the game-over picture grows from a sixteenth to full size.
constexpr uint8_t kGameOverSprite = 111;
constexpr uint16_t kShrinkStart = 16, kShrinkFull = 1;
constexpr uint16_t kGameOverX = 160, kGameOverY = 100;

// The spawn script: one step every kStepFrames + 1 frames.
constexpr uint8_t kStepFrames = 6, kStepFramesFast = 2, kFastStage = worldv::kStageWater;
constexpr int16_t kScriptEnd = 256;
constexpr int kAllEnemySlotsFree = 16;

// Spawns by rule, all in lane 0: the type byte and the move byte.
struct ExtraSpawn {
  uint8_t type, move;
};
constexpr ExtraSpawn kFaller{0x22, 0x10};
constexpr ExtraSpawn kRiderWithDrop{worldv::kTypeRider, 0xB1}, kRider{worldv::kTypeRider, 0x11};
constexpr ExtraSpawn kEmerger{worldv::kTypeEmerger, 0x0A};
constexpr int16_t kRiderChance = 70, kEmergerChance = 15, kSparkChance = 50;
constexpr uint8_t kSpriteSpark = 0x65;
// The debris of the water stage: x 30..290, y 160..180.
constexpr int16_t kDebrisXSpan = 261, kDebrisXMin = 30, kDebrisYSpan = 21, kDebrisYMin = 160;

bool phase_is(uint8_t phase) { return flowv::game_phase.get() == phase; }

void text16_at(CpuState *c, uint16_t x, uint16_t y, const char *text) {
  uint16_t frame_sp = c->sp;
  text_draw16(c, x, y, kPhaseTextColour, guest_stack_text(c, text));
  c->sp = frame_sp;
}

void start_song(CpuState *c, uint8_t song) {
  sndv::music_song.set(song);
  song_play(c);
}

void update_world(CpuState *c) {
  game_call(c, f_0D24_0218, 0x0D24, 0x0218);
  game_call(c, f_0E39_090F, 0x0E39, 0x090F);
  game_call(c, f_0A90_003C, 0x0A90, 0x003C);
  // The ship takes no input while the stage is cleared or the game is over.
  if (!phase_is(flowv::kPhaseStageClear) && !phase_is(flowv::kPhaseGameOver))
    game_call(c, f_0D81_00CE, 0x0D81, 0x00CE);
  game_call(c, f_078E_0E6F, 0x078E, 0x0E6F);
  game_call(c, f_078E_2619, 0x078E, 0x2619);
  game_call(c, f_05FC_1360, 0x05FC, 0x1360);
  plyv::player_frame_count.set(static_cast<uint8_t>(plyv::player_frame_count.get() + 1));
  if (phase_is(flowv::kPhaseBoss) || phase_is(flowv::kPhaseGameOver)) game_call(c, f_05FC_025C, 0x05FC, 0x025C);
}

// The Warning starts once the script has run out and no enemy is left.
void boss_trigger(CpuState *c) {
  if (worldv::boss.life().get() != 0 || flowv::script_step.get() < kScriptEnd || !phase_is(flowv::kPhasePlay)) return;
  game_call(c, f_0A90_1B4E, 0x0A90, 0x1B4E);
  if ((c->ax >> 8) < kAllEnemySlotsFree) return;
  start_song(c, kSongWarning);
  worldv::boss.life().set(1);
  flowv::game_phase.set(flowv::kPhaseWarning);
}

void spawn(CpuState *c, uint8_t type, uint8_t lane, uint8_t move) {
  game_call(c, f_0A90_11DC, 0x0A90, 0x11DC, {type, lane, move});
}

void spawn_extra(CpuState *c, ExtraSpawn e) { spawn(c, e.type, 0, e.move); }

// 1..100
int16_t percent(CpuState *c) { return static_cast<int16_t>(crt_rand(c) % 100 + 1); }

// The extra spawns three stages add by rule, before the step's lanes.
void stage_extras(CpuState *c, int16_t step) {
  switch (flowv::stage_index.get()) {
    case worldv::kStageStars:
      if ((step > 20 && step < 50) || (step > 160 && step < 200)) {
        spawn_extra(c, kFaller);
      } else if (step > 250) {
        spawn_extra(c, kRiderWithDrop);
      }
      break;
    case worldv::kStageNight:
      if (percent(c) < kRiderChance) spawn_extra(c, kRider);
      break;
    case kFastStage: {
      int16_t r = percent(c);
      int16_t y = static_cast<int16_t>(crt_rand(c) % kDebrisYSpan + kDebrisYMin);
      int16_t x = static_cast<int16_t>(crt_rand(c) % kDebrisXSpan + kDebrisXMin);
      uint8_t sprite = r < kSparkChance ? kSpriteSpark : worldv::kSpriteExplosion;
      game_call(c, f_05FC_1492, 0x05FC, 0x1492, {static_cast<uint16_t>(x), static_cast<uint16_t>(y), sprite});
      if (r <= kEmergerChance && ((step > 10 && step < 100) || (step > 120 && step < 200))) spawn_extra(c, kEmerger);
      break;
    }
    default:
      break;
  }
}

void spawn_step(CpuState *c) {
  if (!phase_is(flowv::kPhasePlay) && !phase_is(flowv::kPhaseGameOver)) return;
  if (flowv::script_step.get() >= kScriptEnd) return;
  flowv::spawn_tick.set(static_cast<uint8_t>(flowv::spawn_tick.get() + 1));
  uint8_t limit = flowv::stage_index.get() == kFastStage ? kStepFramesFast : kStepFrames;
  if (flowv::spawn_tick.get() <= limit) return;
  int16_t step = flowv::script_step.get();
  stage_extras(c, step);
  for (int lane = 0; lane < flowv::kScriptLanes; ++lane) {
    spawn(c, flowv::script_cell_type(lane, step).get(), static_cast<uint8_t>(lane),
          flowv::script_cell_move(lane, step).get());
    rt_poll_tick(c, kAt);
  }
  flowv::script_step.set(static_cast<int16_t>(step + 1));
  flowv::spawn_tick.set(0);
}

void stage_clear(CpuState *c) {
  text16_at(c, kStageClearX, kPhaseTextY, "STAGE CLEAR");
  uint8_t speed = flowv::clear_speed.get();
  plyv::player_x.set(static_cast<int16_t>(plyv::player_x.get() + speed / kClearSpeedDivisor));
  if (speed < kClearSpeedTop) flowv::clear_speed.set(static_cast<uint8_t>(speed + 1));
  if (sndv::music_playing.get() != 0) return;
  uint8_t stage = flowv::stage_index.get();
  if (stage == kFirstInterludeStage) {
    game_call(c, f_05FC_15E2, 0x05FC, 0x15E2);
  } else if (stage == kSecondInterludeStage) {
    game_call(c, f_05FC_1691, 0x05FC, 0x1691);
  }
  palette_fade(c, kFadeOut);
  flowv::game_phase.set(flowv::kPhaseNextStage);
}

void game_over(CpuState *c, uint16_t *shrink) {
  sprite_draw_shrunk(c, kGameOverX, kGameOverY, *shrink, sprite_ptr(kGameOverSprite));
  if (flowv::continues_left.get() != 0) {
    text16_at(c, kContinueX, kContinueY, "Continue? (Y/N)");
    uint8_t key = sysv::last_scancode.get();
    if (key == kScanY) {
      game_call(c, f_0D81_0002, 0x0D81, 0x0002);
      flowv::score.set(0);
      flowv::stage_index.set(static_cast<uint8_t>(flowv::stage_index.get() - 1));
      flowv::game_phase.set(flowv::kPhaseNextStage);
      *shrink = kShrinkStart;
      palette_fade(c, kFadeOut);
    } else if (key == kScanN) {
      flowv::continues_left.set(0);
    }
  }
  if (*shrink != kShrinkFull) --*shrink;
  // Last, so that the song's end wins over a Y of the same frame.
  if (sndv::music_playing.get() == 0) flowv::game_phase.set(flowv::kPhaseLeave);
}

void next_stage(CpuState *c) {
  uint8_t stage = static_cast<uint8_t>(flowv::stage_index.get() + 1);
  flowv::stage_index.set(stage);
  if (stage == flowv::kStageCount) {
    game_call(c, f_0EFF_000A, 0x0EFF, 0x000A);  // the ending
    flowv::game_phase.set(flowv::kPhaseLeave);
    return;
  }
  if (stage == 0) flowv::score.set(0);
  game_call(c, f_0000_27FF, 0x0000, 0x27FF);
  palette_fade(c, kFadeIn);
  song_play(c);
  flowv::game_phase.set(flowv::kPhasePlay);
}

void warning(CpuState *c) {
  text16_at(c, kWarningX, kPhaseTextY, "Warning !!!");
  if (sndv::music_playing.get() != 0) return;
  start_song(c, kSongBoss);
  game_call(c, f_05FC_000A, 0x05FC, 0x000A);
}

void phase_work(CpuState *c, uint16_t *shrink) {
  switch (flowv::game_phase.get()) {
    case flowv::kPhaseStageClear:
      stage_clear(c);
      break;
    case flowv::kPhaseGameOver:
      game_over(c, shrink);
      break;
    case flowv::kPhaseNextStage:
      next_stage(c);
      break;
    case flowv::kPhaseWarning:
      warning(c);
      break;
    default:
      break;
  }
}

void play_sound_effects(CpuState *c) {
  const GuestU8 flags[] = {flowv::sfx_shot_flag, flowv::sfx_hit_flag, flowv::sfx_pickup_flag};
  const uint16_t effects[] = {flowv::kSfxShot, flowv::kSfxHit, flowv::kSfxPickup};
  for (int i = 0; i < 3; ++i)
    if (flags[i].get() != 0) game_call(c, f_030C_1511, 0x030C, 0x1511, {effects[i]});
  for (const GuestU8 &f : flags) f.set(0);
}

void draw_frame(CpuState *c) {
  page_wait_retrace(c);
  game_call(c, f_04A4_0104, 0x04A4, 0x0104);
  game_call(c, f_0000_1D38, 0x0000, 0x1D38);
}

}  // namespace

int f_0000_1604(CpuState *c) {
  uint16_t shrink = kShrinkStart;
  for (;;) {
    update_world(c);
    boss_trigger(c);
    spawn_step(c);
    draw_frame(c);
    phase_work(c, &shrink);
    if (phase_is(flowv::kPhasePausedPlay) || phase_is(flowv::kPhasePausedBoss))
      text16_at(c, kPauseX, kPhaseTextY, "Pause");
    page_show(c);
    page_swap(c);
    play_sound_effects(c);
    timer_frame_wait(c, kAt);
    if (sysv::last_scancode.get() == kScanEsc || phase_is(flowv::kPhaseLeave)) break;
    rt_poll_tick(c, kAt);
  }
  flowv::game_phase.set(flowv::kPhaseLeave);
  flowv::screen_state.set(flowv::kScreenHighScores);
  palette_fade(c, kFadeOut);
  music_stop(c);
  return guest_retf(c);
}

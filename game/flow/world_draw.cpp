// One gameplay frame's moving objects and the status display, drawn over
// the background that is already on the draw page. Drawing also consumes
// the one-frame hit marks (each picks the blitter's colour mode for its
// object), steps the animated pools and frees a finished heavy explosion.
#include "game/calls.h"
#include "game/crt_calls.h"
#include "game/flow/flow.h"
#include "game/flow/flow_vars.h"
#include "game/flow/screens.h"
#include "game/player/player_vars.h"
#include "game/system/system_vars.h"
#include "game/world/world_vars.h"

namespace {

constexpr uint32_t kAt = image_addr(0x0000, 0x1D38);

// Values for sysv::draw_mode; the boss and the ship put back kModeStored, so the shots and effects
// drawn after each of them use mode 0.
constexpr uint8_t kModeStored = 0, kModeHit = 1, kModeWhite = 100;

// The painted boss of stage index 4 belongs to the background; a hit on it
// shows as this overlay.
constexpr uint8_t kPaintedBossStage = 4;
constexpr uint8_t kSpritePaintedBossHit = 0x16;
constexpr int16_t kPaintedBossX = 216, kPaintedBossY = 96;

constexpr int16_t kBarrierOffsetX = -10;
constexpr int16_t kPodOffsetX = -10, kPodOffsetY = 20;

constexpr uint8_t kSpriteTopPanel = 0x17, kSpriteShieldPanel = 0xAE, kSpriteLivesIcon = 0x69;
constexpr int16_t kPanelX = 159, kPanelY = 10;
constexpr int16_t kShieldPanelX = 240, kShieldPanelY = 192;
constexpr int16_t kLivesIconX = 9, kLivesIconY = 192;
constexpr uint16_t kWeaponNameY = 22;
constexpr uint16_t kScoreX = 16, kStageX = 256, kTopTextY = 11, kTopTextColour = 47;
constexpr uint16_t kLivesX = 24, kBottomTextY = 188, kBottomTextColour = 3;
constexpr int16_t kShieldCells = 9;
constexpr int kShieldCellColumn = 30;  // the first cell stands at column 31 of 8 pixels
// Guest-stack room for one formatted line, reused in turn by the score, stage and lives texts.
constexpr uint16_t kTextBufferBytes = 32;


void set_mode(uint8_t mode) { sysv::draw_mode.set(mode); }

// w16 passes a negative position as its 16-bit two's complement, as the guest would push it.
void draw(CpuState *c, int x, int y, int id) { sprite_draw(c, w16(x), w16(y), sprite_ptr(id)); }

template <class Slot>
void step(const Slot &s) {
  // Replaces the slot's sprite id with the one sysv::sprite_next_frame gives for it.
  s.sprite().set(sysv::sprite_next_frame(s.sprite().get()).get());
}

void draw_items(CpuState *c) {
  for (int i = 0; i < plyv::kItemCount; ++i) {
    plyv::ItemSlot it = plyv::items[i];
    // The type doubles as the sprite id; free slots draw nothing but still poll the tick.
    if (it.type().get() != plyv::kItemFree) draw(c, it.x().get(), it.y().get(), it.type().get());
    rt_poll_tick(c, kAt);
  }
}

// Bullets, specials and effects: each live slot drawn, then stepped.
template <class Slot>
void draw_and_step(CpuState *c, const GuestArray<Slot> &pool, bool animated) {
  for (int i = 0; i < pool.count; ++i) {
    Slot s = pool[i];
    // A life of zero marks a free slot; shots pass animated as false and keep their frame.
    if (s.life().get() != 0) {
      draw(c, s.x().get(), s.y().get(), s.sprite().get());
      if (animated) step(s);
    }
    rt_poll_tick(c, kAt);
  }
}

void draw_enemies(CpuState *c) {
  for (int i = 0; i < worldv::kEnemyCount; ++i) {
    plyv::EnemySlot e = worldv::enemies[i];
    if (e.life().get() != 0) {
      // The closing explosion shows this once more from a slot already free.
      if (e.life().get() == plyv::kLifeHeavyExplosion) e.life().set(plyv::kLifeFree);
      // The hit mark becomes the draw mode for one frame and is then cleared; the mode is not
      // reset here, since the boss sets its own next.
      set_mode(e.flash().get());
      if (e.lane().get() == worldv::kLaneIntangible) {
        // Intangible enemies draw shrunk by age / 3 in integer division, e.g. age 7 gives factor
        // 2.
        sprite_draw_shrunk(c, w16(e.x().get()), w16(e.y().get()), w16(e.age().get() / 3),
                           sprite_ptr(e.sprite().get()));
      } else {
        draw(c, e.x().get(), e.y().get(), e.sprite().get());
      }
      step(e);
      e.flash().set(0);
    }
    rt_poll_tick(c, kAt);
  }
}

bool boss_on_show() {
  uint8_t phase = flowv::game_phase.get();
  // The boss is drawn only in the boss, paused-boss and game-over phases, and only with nonzero
  // life.
  if (phase != flowv::kPhaseBoss && phase != flowv::kPhasePausedBoss && phase != flowv::kPhaseGameOver) return false;
  return worldv::boss.life().get() != 0;
}

void draw_boss(CpuState *c) {
  const plyv::BossSlot &b = worldv::boss;
  // The mode is set and the flash cleared even when the boss is not shown, so no mark outlasts the
  // frame.
  set_mode(b.flash().get());
  if (boss_on_show()) {
    if (b.state().get() >= worldv::kBossStateFar) {
      sprite_draw_shrunk(c, w16(b.x().get()), w16(b.y().get()), b.shrink().get(), sprite_ptr(b.sprite().get()));
    } else if (flowv::stage_index.get() == kPaintedBossStage && b.state().get() != 0) {
      if (sysv::draw_mode.get() != 0) draw(c, kPaintedBossX, kPaintedBossY, kSpritePaintedBossHit);
    } else {
      draw(c, b.x().get(), b.y().get(), b.sprite().get());
    }
  }
  b.flash().set(0);
  set_mode(kModeStored);
}

void draw_ship(CpuState *c) {
  if (plyv::player_shield.get() != 0) {
    int16_t x = plyv::player_x.get(), y = plyv::player_y.get();
    uint8_t barrier = plyv::barrier.get();
    // The barrier's hit bit picks the hit mode for the barrier sprite and is then cleared, leaving
    // only the charge bits stored.
    if (barrier & plyv::kBarrierHit) set_mode(kModeHit);
    barrier = static_cast<uint8_t>(barrier & plyv::kBarrierCharges);
    plyv::barrier.set(barrier);
    // The frame count's low bit alternates between two barrier sprites.
    if (barrier != 0) draw(c, x + kBarrierOffsetX, y, worldv::kSpriteBarrier + (plyv::player_frame_count.get() & 1));
    // The ship's own flash then replaces the barrier's mode for the ship and both pods.
    set_mode(plyv::player_flash.get());
    uint8_t entry = plyv::player_entry_timer.get();
    // While the entry timer is below kEntryDone, even timer values draw the ship white.
    if (entry < plyv::kEntryDone && (entry & 1) == 0) set_mode(kModeWhite);
    draw(c, x, y, plyv::player_sprite.get());
    if (plyv::pods_on.get() != 0) {
      draw(c, x + kPodOffsetX, y - kPodOffsetY, worldv::kSpritePod);
      draw(c, x + kPodOffsetX, y + kPodOffsetY, worldv::kSpritePod);
    }
  }
  plyv::player_flash.set(0);
  set_mode(kModeStored);
}

void draw_weapon(CpuState *c) {
  uint8_t selected = plyv::special_selected.get();
  // The selected id, less kSpecialFirst, indexes the owned flags, name positions and name rows; an
  // unowned special draws nothing.
  int k = selected - plyv::kSpecialFirst;
  if (plyv::special_owned(k).get() == 0) return;
  draw(c, kPanelX, kPanelY, selected);
  uint8_t x = GuestU8{flowv::weapon_name_x.at(static_cast<uint32_t>(k))}.get();
  text_draw8(c, x, kWeaponNameY, kTopTextColour, flowv::weapon_names.row(static_cast<uint32_t>(k)).ptr());
}

void draw_shield_cells(CpuState *c) {
  int16_t shield = plyv::player_shield.get();
  if (shield >= plyv::kShieldFalling) return;
  // At most nine cells, one per shield point: shield 4 draws cells at x 248, 256, 264 and 272.
  for (int16_t i = 1; i <= kShieldCells && i <= shield; ++i) {
    text_draw8(c, w16((i + kShieldCellColumn) * 8), kBottomTextY, kBottomTextColour, flowv::text_shield_cell.ptr());
    rt_poll_tick(c, kAt);
  }
}

void draw_status(CpuState *c, FarPtr text) {
  draw(c, kPanelX, kPanelY, kSpriteTopPanel);
  draw_weapon(c);
  uint32_t score = flowv::score.get();
  // The 32-bit score goes as two words, low first, as a long argument sits on the 16-bit stack.
  crt_sprintf(c, text, flowv::text_score_format.ptr(), {w16(score & 0xFFFF), w16(score >> 16)});
  text_draw8(c, kScoreX, kTopTextY, kTopTextColour, text);
  crt_sprintf(c, text, flowv::text_stage_format.ptr(), {w16(flowv::stage_index.get() + 1)});
  text_draw8(c, kStageX, kTopTextY, kTopTextColour, text);
  draw(c, kShieldPanelX, kShieldPanelY, kSpriteShieldPanel);
  draw_shield_cells(c);
  draw(c, kLivesIconX, kLivesIconY, kSpriteLivesIcon);
  crt_sprintf(c, text, flowv::text_lives_format.ptr(), {plyv::player_lives.get()});
  text_draw8(c, kLivesX, kBottomTextY, kBottomTextColour, text);
}

}  // namespace

int f_0000_1D38(CpuState *c) {
  uint16_t frame_sp = c->sp;
  FarPtr text = screen_stack_buffer(c, kTextBufferBytes);
  // The call order sets the layering: items lowest, status display on top.
  draw_items(c);
  draw_and_step(c, plyv::bullets, true);
  draw_enemies(c);
  draw_boss(c);
  draw_and_step(c, plyv::shots, false);
  draw_and_step(c, plyv::specials, true);
  draw_ship(c);
  draw_and_step(c, worldv::effects, true);
  draw_status(c, text);
  // Restoring SP releases the text buffer before the far return.
  c->sp = frame_sp;
  return guest_retf(c);
}

// The start of a stage: its title card while the announcement speaks, the
// scenery, the spawn script from "stage.dat", the sprites, songs and
// call-outs of play, and every object back in its start state; the first
// frame is drawn behind a black palette for the caller to fade in.
#include "game/calls.h"
#include "game/crt_calls.h"
#include "game/flow/flow.h"
#include "game/flow/flow_vars.h"
#include "game/flow/screens.h"
#include "game/player/player.h"
#include "game/player/player_vars.h"
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "game/system/system.h"
#include "game/system/system_vars.h"
#include "game/world/world.h"
#include "game/world/world_vars.h"

namespace {

constexpr uint32_t kAt = image_addr(0x0000, 0x27FF);

// The title card: a backdrop, a frame and the stage's two own sprites.
struct CardSprite {
  uint8_t first;  // id on stage index 0; two ids further per stage
  int stride;
  int16_t x, y;
};
constexpr CardSprite kCard[] = {{0xBC, 0, 160, 100}, {0xBB, 0, 150, 90}, {0xAF, 2, 192, 90}, {0xB0, 2, 160, 110}};

uint8_t card_sprite(const CardSprite &s, uint8_t stage) { return static_cast<uint8_t>(s.first + s.stride * stage); }

// Announcements are clips 2-7, one per stage; 8 loads the call-out bank.
constexpr uint8_t kAnnouncementClip = 2;
constexpr uint16_t kCalloutBank = 8;

constexpr uint8_t kStageSongFirst = 5;
constexpr uint16_t kFixedSongs = 4;  // Warning, boss, stage clear, game over

constexpr int16_t kShipStartX = 0, kShipStartY = 100;

constexpr uint8_t kStageRecordShift = 12;  // 4096-byte records

void load_voice(CpuState *c, uint16_t n) { game_call(c, f_113E_0178, 0x113E, 0x0178, {n}); }

void show_title_card(CpuState *c, uint8_t stage) {
  for (const CardSprite &s : kCard) sysv::sprite_wanted_flag(card_sprite(s, stage)).set(1);
  sprites_load(c);
  load_voice(c, static_cast<uint16_t>(stage + kAnnouncementClip));
  for (const CardSprite &s : kCard)
    sprite_draw(c, static_cast<uint16_t>(s.x), static_cast<uint16_t>(s.y), sprite_ptr(card_sprite(s, stage)));
  page_show(c);
  palette_fade(c, kFadeIn);
}

// Only reads guest memory while it waits, so an idle host can sleep (or a
// headless run move its clock) until the driver ends the clip.
void speak_announcement(CpuState *c) {
  game_call(c, f_113E_010D, 0x113E, 0x010D);
  while (sndv::voice_status.get() != 0) rt_poll_tick(c, kAt);
}

// A missing file leaves a null stream, which the seek, read and close pass
// over; a short one replaces only what it holds. Either way the script
// keeps what it had, as the folder check has already warned of the file.
void read_stage_script(CpuState *c, uint8_t stage) {
  uint16_t frame_sp = c->sp;
  FarPtr name = guest_stack_text(c, "stage.dat");
  FarPtr mode = guest_stack_text(c, "rb");
  sysv::data_file.set(crt_fopen(c, name, mode));
  uint32_t offset = crt_lshl(c, stage, kStageRecordShift);
  crt_fseek(c, sysv::data_file.get(), static_cast<int32_t>(offset), 0);
  crt_fread(c, flowv::stage_script.ptr(), flowv::kStageScriptBytes, 1, sysv::data_file.get());
  crt_fclose(c, sysv::data_file.get());
  c->sp = frame_sp;
}

void load_play_set(CpuState *c, uint8_t stage) {
  assets_free_all(c);
  game_call(c, f_0000_2ABF, 0x0000, 0x2ABF);
  sprites_load(c);
  sndv::music_song.set(static_cast<uint8_t>(stage + kStageSongFirst));
  crt_fmemset(c, sndv::song_wanted.ptr(), 1, kFixedSongs);
  GuestU8{sndv::song_wanted.at(sndv::music_song.get())}.set(1);
  songs_load(c);
  load_voice(c, kCalloutBank);
}

void reset_play(CpuState *c) {
  plyv::player_x.set(kShipStartX);
  plyv::player_y.set(kShipStartY);
  plyv::shots_in_flight.set(0);
  plyv::player_entry_timer.set(0);
  sysv::frame_wait.set(1);
  worldv::boss.life().set(0);
  worldv::boss.state().set(0);
  flowv::script_step.set(0);
  game_call(c, f_0A90_000A, 0x0A90, 0x000A);
  game_call(c, f_078E_0008, 0x078E, 0x0008);
  game_call(c, f_0D24_0006, 0x0D24, 0x0006);
  game_call(c, f_05FC_141F, 0x05FC, 0x141F);
}

// The stage's sprite set as four moves over cleared flags.
struct IdRange {
  uint8_t first, count;
};
constexpr IdRange kPlayRange{7, 148};
constexpr IdRange kNotInPlay[] = {{16, 23}, {104, 1}, {124, 1}};
constexpr uint8_t kAlsoInPlay[] = {23, 105, 174};
constexpr IdRange kPanelRange{197, 3};
constexpr uint8_t kStageBossSprite = 16;
constexpr uint8_t kPaintedBossStage = 4, kPaintedBossHitSprite = 22;

void fill_wanted(CpuState *c, IdRange r) { crt_fmemset(c, sysv::sprite_wanted.at(r.first).ptr(), 1, r.count); }

}  // namespace

int f_0000_27FF(CpuState *c) {
  uint8_t stage = flowv::stage_index.get();
  music_stop(c);
  assets_free_all(c);
  page_clear(c, 0);
  show_title_card(c, stage);
  speak_announcement(c);
  game_call(c, f_0E39_000C, 0x0E39, 0x000C);
  read_stage_script(c, stage);
  load_play_set(c, stage);
  palette_fade(c, kFadeOut);
  reset_play(c);
  game_call(c, f_04A4_0104, 0x04A4, 0x0104);
  game_call(c, f_0000_1D38, 0x0000, 0x1D38);
  return guest_retf(c);
}

int f_0000_2ABF(CpuState *c) {
  fill_wanted(c, kPlayRange);
  for (const IdRange &r : kNotInPlay) {
    for (int i = 0; i < r.count; ++i) {
      sysv::sprite_wanted_flag(r.first + i).set(0);
      rt_poll_tick(c, image_addr(0x0000, 0x2ABF));
    }
  }
  for (uint8_t id : kAlsoInPlay) sysv::sprite_wanted_flag(id).set(1);
  fill_wanted(c, kPanelRange);
  uint8_t stage = flowv::stage_index.get();
  sysv::sprite_wanted_flag(kStageBossSprite + stage).set(1);
  if (stage == kPaintedBossStage) sysv::sprite_wanted_flag(kPaintedBossHitSprite).set(1);
  return guest_retf(c);
}

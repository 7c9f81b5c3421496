// The OPTION screen: Level and Shield for the next games, and a music test
// that plays any of the twelve songs. Its loop runs without a frame wait.
#include "game/calls.h"
#include "game/flow/flow.h"
#include "game/flow/flow_vars.h"
#include "game/flow/screens.h"
#include "game/sound/sound_vars.h"
#include "game/system/system_vars.h"

namespace {

constexpr int kItemLevel = 1, kItemShield = 2, kItemMusic = 3, kItemExit = 4;
constexpr int kSongs = 12;
constexpr int kMusicOff = kSongs;

// The screen's text tables, fixed-size cells as it builds them.
constexpr const char *kLabels[] = {"Level", "Shield", "Music Test", "Exit OPTION"};
constexpr const char *kWords[] = {"Hard", "Normal", "Easy"};
constexpr const char *kSongNames[] = {"Warning", "Boss",   "Warp",   "Game Over", "Title",      "Stage1",   "Stage2",
                                      "Stage3",  "Stage4", "Stage5", "Stage6",    "Top Member", "Music Off"};
constexpr uint16_t kLabelCell = 12, kWordCell = 7, kSongNameCell = 11;

constexpr uint16_t kLabelX = 40, kValueX = 200, kShadowX = 201;
constexpr uint16_t kHighlightColour = 3, kShadowColour = 240, kValueColour = 1;
constexpr uint16_t kLevelY = 40, kShieldY = 60, kMusicY = 80;

constexpr int kLevelLow = 3, kLevelHigh = 7, kLevelStep = 2;
constexpr int kShieldLow = 3, kShieldHigh = 9, kShieldStep = 3;

struct Tables {
  FarPtr labels, words, songs;
};

struct OptionsState {
  int cursor;  // 1-4
  int song;    // music-test entry, 0-12
};

// An option value stepped through its three settings, wrapping round.
uint8_t step_option(uint8_t value, int step, int low, int high) {
  int v = value + step;
  if (v > high) v = low;
  if (v < low) v = high;
  return static_cast<uint8_t>(v);
}

void draw_pass(CpuState *c, const Tables &t, const OptionsState &s) {
  page_copy_background(c);
  text_draw16(c, kLabelX, static_cast<uint16_t>(20 + 20 * s.cursor), kHighlightColour,
              screen_table_cell(t.labels, s.cursor - 1, kLabelCell));
  FarPtr level = screen_table_cell(t.words, (flowv::option_level.get() >> 1) - 1, kWordCell);
  FarPtr shield = screen_table_cell(t.words, flowv::option_shield.get() / 3 - 1, kWordCell);
  FarPtr song = screen_table_cell(t.songs, s.song, kSongNameCell);
  text_draw16(c, kShadowX, kLevelY + 1, kShadowColour, level);
  text_draw16(c, kShadowX, kShieldY + 1, kShadowColour, shield);
  text_draw16(c, kShadowX, kMusicY + 1, kShadowColour, song);
  text_draw16(c, kValueX, kLevelY, kValueColour, level);
  text_draw16(c, kValueX, kShieldY, kValueColour, shield);
  text_draw16(c, kValueX, kMusicY, kValueColour, song);
  page_show(c);
  page_swap(c);
}

// A song still playing is not started again.
void music_test(CpuState *c, int song) {
  if (song == kMusicOff) {
    music_stop(c);
    sndv::music_loop.set(0);
    return;
  }
  if (sndv::music_playing.get() != 0 && sndv::music_song.get() == song) return;
  sndv::music_song.set(static_cast<uint8_t>(song));
  song_play(c);
}

void step_item(OptionsState &s, int direction) {
  switch (s.cursor) {
    case kItemLevel:
      flowv::option_level.set(step_option(flowv::option_level.get(), direction * kLevelStep, kLevelLow, kLevelHigh));
      break;
    case kItemShield:
      flowv::option_shield.set(
          step_option(flowv::option_shield.get(), direction * kShieldStep, kShieldLow, kShieldHigh));
      break;
    case kItemMusic:
      s.song += direction;
      if (s.song > kMusicOff) s.song = 0;
      if (s.song < 0) s.song = kMusicOff;
      break;
    default:
      break;
  }
}

// Arrow keys act once per scan code; Enter and Space stay in
// `last_scancode` and act again on every pass while nothing replaces them.
void act_on_key(CpuState *c, OptionsState &s) {
  switch (sysv::last_scancode.get()) {
    case kScanUp:
      s.cursor = s.cursor == kItemLevel ? kItemExit : s.cursor - 1;
      break;
    case kScanDown:
      s.cursor = s.cursor == kItemExit ? kItemLevel : s.cursor + 1;
      break;
    case kScanRight:
      step_item(s, 1);
      break;
    case kScanLeft:
      step_item(s, -1);
      break;
    case kScanEnter:
    case kScanSpace:
      if (s.cursor == kItemExit) sysv::last_scancode.set(kScanEsc);
      if (s.cursor == kItemMusic) music_test(c, s.song);
      return;
    default:
      return;
  }
  sysv::last_scancode.set(0);
}

}  // namespace

int f_0000_0367(CpuState *c) {
  uint16_t frame_sp = c->sp;
  Tables t{screen_stack_table(c, kLabels, 4, kLabelCell), screen_stack_table(c, kWords, 3, kWordCell),
           screen_stack_table(c, kSongNames, kSongs + 1, kSongNameCell)};
  OptionsState s{kItemLevel, kMusicOff};
  assets_free_all(c);
  for (int n = 0; n < kSongs; ++n) GuestU8{sndv::song_wanted.at(static_cast<uint32_t>(n))}.set(1);
  songs_load(c);
  sndv::music_song.set(kMusicOff);
  sndv::music_loop.set(0);
  bool first_pass = true;
  for (;;) {
    draw_pass(c, t, s);
    if (first_pass) {
      palette_fade(c, kFadeIn);
      first_pass = false;
    }
    act_on_key(c, s);
    if (sysv::last_scancode.get() == kScanEsc) break;
    rt_poll_tick(c, image_addr(0x0000, 0x0367));
  }
  // Stopped first: the title's preparation frees the song it may play from.
  music_stop(c);
  game_call(c, f_0000_26DF, 0x0000, 0x26DF);
  palette_fade(c, kFadeOut);
  flowv::screen_state.set(flowv::kScreenMenu);
  c->sp = frame_sp;
  return guest_retf(c);
}

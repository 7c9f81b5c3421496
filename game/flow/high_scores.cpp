// The high-score screen: the last game's score goes into the table when it
// is high enough, the table stands over its picture, a new entry gets its
// name typed in, and the screen leaves for the title on a key, or after
// the intro story when its song ends first.
#include "game/calls.h"
#include "game/crt_calls.h"
#include "game/flow/flow.h"
#include "game/flow/flow_vars.h"
#include "game/flow/screens.h"
#include "game/sound/sound_vars.h"
#include "game/story/story.h"
#include "game/system/system.h"
#include "game/system/system_vars.h"

namespace {

constexpr int kPictureSprite = 173;
constexpr uint8_t kHighScoreSong = 11;
constexpr int16_t kClipTop = 0, kClipBottom = 200;
constexpr int kNoNewRow = -1;

constexpr uint16_t kRowX = 20, kRowY = 40, kRowStep = 32, kTextColour = 31;
constexpr uint16_t kNameX = 132, kNameMax = 11;
constexpr uint16_t kLineBytes = 86, kLevelWordBytes = 8;
constexpr int32_t kPointsPerUnit = 10;
constexpr uint8_t kLevelHard = 3, kLevelNormal = 5;

// Record fields.
constexpr uint16_t kScoreAt = 0, kNameAt = 4, kLevelAt = 16;

uint16_t lo16(uint32_t v) { return static_cast<uint16_t>(v); }
uint16_t hi16(uint32_t v) { return static_cast<uint16_t>(v >> 16); }

GuestLoc row_loc(int r) { return sysv::high_scores.row(static_cast<uint32_t>(r)); }
GuestU32 row_score(int r) { return GuestU32{row_loc(r).at(kScoreAt)}; }
FarPtr row_name(int r) { return row_loc(r).at(kNameAt).ptr(); }
GuestU8 row_level(int r) { return GuestU8{row_loc(r).at(kLevelAt)}; }
uint16_t row_y(int r) { return static_cast<uint16_t>(kRowY + kRowStep * r); }

// The first row whose score does not beat the new one takes it; the rows
// below move down and the last one is lost. Only the name's first byte is
// cleared: the rest keeps what the row held before.
int insert_score(CpuState *c) {
  uint32_t score = flowv::score.get();
  for (int r = 0; r < sysv::kHighScoreCount; ++r) {
    if (row_score(r).get() > score) continue;
    for (int j = sysv::kHighScoreCount - 1; j > r; --j)
      crt_fmemmove(c, row_loc(j).ptr(), row_loc(j - 1).ptr(), sysv::kHighScoreBytes);
    row_score(r).set(score);
    wr8(row_name(r).seg, row_name(r).off, 0);
    row_level(r).set(flowv::option_level.get());
    return r;
  }
  return kNoNewRow;
}

// Texts and buffers the screen keeps in its stack frame.
struct Frame {
  FarPtr full_row, named_row;   // the two line formats
  FarPtr hard, normal, easy;    // level words
  FarPtr line, level_word, name;
};

Frame build_frame(CpuState *c) {
  Frame f;
  f.full_row = guest_stack_text(c, "%d. %-10lu %-11s    %-6s");
  f.named_row = guest_stack_text(c, "%d. %-10lu %s");
  f.hard = guest_stack_text(c, "HARD");
  f.normal = guest_stack_text(c, "NORMAL");
  f.easy = guest_stack_text(c, "EASY");
  f.line = screen_stack_buffer(c, kLineBytes);
  f.level_word = screen_stack_buffer(c, kLevelWordBytes);
  f.name = screen_stack_buffer(c, sysv::kHighScoreNameBytes + 1);
  return f;
}

// A damaged score file can leave a name without its NUL: the rows print
// the field's 12 bytes at most.
FarPtr bounded_name(const Frame &f, int r) {
  FarPtr src = row_name(r);
  for (uint16_t k = 0; k < sysv::kHighScoreNameBytes; ++k)
    wr8(f.name.seg, static_cast<uint16_t>(f.name.off + k), rd8(src.seg, static_cast<uint16_t>(src.off + k)));
  wr8(f.name.seg, static_cast<uint16_t>(f.name.off + sysv::kHighScoreNameBytes), 0);
  return f.name;
}

FarPtr level_word(const Frame &f, uint8_t level) {
  if (level == kLevelHard) return f.hard;
  if (level == kLevelNormal) return f.normal;
  return f.easy;
}

uint32_t row_points(CpuState *c, int r) {
  return static_cast<uint32_t>(crt_lmul(c, static_cast<int32_t>(row_score(r).get()), kPointsPerUnit));
}

void draw_full_row(CpuState *c, const Frame &f, int r) {
  crt_fstrcpy(c, f.level_word, level_word(f, row_level(r).get()));
  uint32_t points = row_points(c, r);
  FarPtr name = bounded_name(f, r);
  crt_sprintf(c, f.line, f.full_row,
              {static_cast<uint16_t>(r + 1), lo16(points), hi16(points), name.off, name.seg, f.level_word.off,
               f.level_word.seg});
  text_draw16(c, kRowX, row_y(r), kTextColour, f.line);
}

void draw_background(CpuState *c, const Frame &f) {
  sysv::draw_page.set(kBackgroundPage);
  sprite_draw_opaque(c, 0, 0, sprite_ptr(kPictureSprite));
  for (int r = 0; r < sysv::kHighScoreCount; ++r) draw_full_row(c, f, r);
}

// The song repeats while the player types; the typed name then stays on
// the background page beside the level word drawn before.
void enter_name(CpuState *c, const Frame &f, int r, uint16_t kept_page) {
  sndv::music_loop.set(1);
  FarPtr field = row_name(r);
  game_call(c, f_0C6A_0A35, 0x0C6A, 0x0A35, {kNameX, row_y(r), field.off, field.seg, kNameMax});
  sndv::music_loop.set(0);
  sysv::draw_page.set(kBackgroundPage);
  uint32_t points = row_points(c, r);
  FarPtr name = bounded_name(f, r);
  crt_sprintf(c, f.line, f.named_row, {static_cast<uint16_t>(r + 1), lo16(points), hi16(points), name.off, name.seg});
  text_draw16(c, kRowX, row_y(r), kTextColour, f.line);
  sysv::draw_page.set(kept_page);
  // The Enter or Esc that ended the name does not also end the screen.
  key_down_clear();
}

}  // namespace

int f_0000_119F(CpuState *c) {
  uint16_t frame_sp = c->sp;
  Frame f = build_frame(c);
  uint16_t kept = sysv::draw_page.get();
  sysv::clip_y_min.set(kClipTop);
  sysv::clip_y_max.set(kClipBottom);
  int new_row = insert_score(c);
  assets_free_all(c);
  sysv::sprite_wanted_flag(kPictureSprite).set(1);
  GuestU8{sndv::song_wanted.at(kHighScoreSong)}.set(1);
  sprites_load(c);
  songs_load(c);
  draw_background(c, f);
  sysv::draw_page.set(kept);
  sndv::music_song.set(kHighScoreSong);
  song_play(c);
  sndv::music_loop.set(0);  // once, whatever the song's own flag says
  page_copy_background(c);
  page_show(c);
  page_swap(c);
  palette_fade(c, kFadeIn);
  bool song_ended = false;
  key_down_clear();
  for (;;) {
    page_copy_background(c);
    page_show(c);
    if (new_row != kNoNewRow) {
      enter_name(c, f, new_row, kept);
      new_row = kNoNewRow;
    }
    page_swap(c);
    timer_frame_wait(c, image_addr(0x0000, 0x119F));
    if (sndv::music_playing.get() == 0) song_ended = true;
    if (key_down() || song_ended) break;
    rt_poll_tick(c, image_addr(0x0000, 0x119F));
  }
  if (song_ended) {
    palette_fade(c, kFadeOut);
    game_call(c, f_0FD8_000E, 0x0FD8, 0x000E);
    palette_fade(c, kFadeOut);
  }
  flowv::screen_state.set(flowv::kScreenTitle);
  palette_fade(c, kFadeOut);
  music_stop(c);
  c->sp = frame_sp;
  return guest_retf(c);
}

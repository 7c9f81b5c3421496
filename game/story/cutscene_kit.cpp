// The cut-scene kit of the story sequences: the typewriter, the close and
// open that frame every story picture, the picture scene and the dissolve
// that builds a picture up from scattered pixels.
#include "game/calls.h"
#include "game/crt_calls.h"
#include "game/story/scene_calls.h"
#include "game/story/story.h"
#include "game/system/system.h"
#include "game/system/system_vars.h"

namespace {

constexpr uint16_t kStorySeg = 0x0FD8;

constexpr uint8_t kScanEsc = 0x01;
constexpr uint8_t kLastOneByteChar = 0x7F;
// The right margin mirrors the left one; a two-byte character must end by it.
constexpr int16_t kLineEnd = 320;
constexpr int16_t kWideCharLineEnd = 312;
constexpr int16_t kLineHeight = 16;
constexpr int16_t kNarrowAdvance = 8, kWideAdvance = 16;

constexpr uint16_t kCharBufferBytes = 4;  // two bytes of a character and the terminator, word-aligned

// The dissolve's samples: every step-th pixel, step 20 down to 2.
constexpr uint16_t kFirstStep = 20, kLastStep = 2;
constexpr uint16_t kSpriteEntryFrame = 12;  // an 11-byte SpriteEntry, word-aligned


int retf(CpuState *c, uint16_t frame) {
  c->sp = static_cast<uint16_t>(frame + 4);
  return 0;
}

// A character that would start at or past the mirrored margin starts the
// next line instead.
void wrap(int16_t &x, int16_t &y, int16_t x0, int16_t line_end) {
  if (x < s16(static_cast<uint16_t>(line_end - x0))) return;
  y = static_cast<int16_t>(y + kLineHeight);
  x = x0;
}

// 0 when every character was typed; a key that went down ends the text:
// Esc held at the start of a character and any key during a pause give 1.
uint16_t type_text(CpuState *c, int16_t x, int16_t y, uint16_t colour, FarPtr text, FarPtr buf) {
  uint16_t len = crt_fstrlen(c, text);
  int16_t x0 = x;
  for (uint16_t k = 0; k < 3; ++k) wr8(buf.seg, static_cast<uint16_t>(buf.off + k), 0);
  sysv::last_scancode.set(0);
  sysv::input_bits.set(sysv::input_bits.get() & ~sysv::kInputKeyDown);
  for (uint16_t i = 0; i < len; ++i) {
    if (sysv::input_bits.get() & sysv::kInputKeyDown) return sysv::last_scancode.get() == kScanEsc ? 1 : 0;
    uint8_t ch = rd8(text.seg, static_cast<uint16_t>(text.off + i));
    int16_t advance;
    if (ch > kLastOneByteChar) {
      wrap(x, y, x0, kWideCharLineEnd);
      ++i;
      wr8(buf.seg, buf.off, ch);
      wr8(buf.seg, static_cast<uint16_t>(buf.off + 1), rd8(text.seg, static_cast<uint16_t>(text.off + i)));
      wr8(buf.seg, static_cast<uint16_t>(buf.off + 2), 0);
      advance = kWideAdvance;
    } else {
      wrap(x, y, x0, kLineEnd);
      wr8(buf.seg, buf.off, ch);
      wr8(buf.seg, static_cast<uint16_t>(buf.off + 1), 0);
      advance = kNarrowAdvance;
    }
    text_draw16(c, static_cast<uint16_t>(x), static_cast<uint16_t>(y), colour, buf);
    x = static_cast<int16_t>(x + advance);
    if (story::pause(c, story::kPauseCharacter) != 0) return 1;
    rt_poll_tick(c, image_addr(kStorySeg, 0x0960));
  }
  return 0;
}

void copy_every(CpuState *c, FarPtr from, FarPtr to, uint16_t n, uint16_t step) {
  for (uint16_t k = 0; k < n; k = static_cast<uint16_t>(k + step)) {
    wr8(to.seg, static_cast<uint16_t>(to.off + k), rd8(from.seg, static_cast<uint16_t>(from.off + k)));
    rt_poll_tick(c, image_addr(kStorySeg, 0x0ACA));
  }
}

}  // namespace

int f_0FD8_0960(CpuState *c) {
  int16_t x = s16(farg16(c, 0)), y = s16(farg16(c, 1));
  uint16_t colour = farg16(c, 2);
  FarPtr text{farg16(c, 3), farg16(c, 4)};
  uint16_t frame = c->sp;
  c->sp = static_cast<uint16_t>(c->sp - kCharBufferBytes);
  c->ax = type_text(c, x, y, colour, text, FarPtr{c->sp, c->ss});
  return retf(c, frame);
}

int f_0FD8_0C1B(CpuState *c) {
  story::pause(c, story::kPauseClose);
  palette_fade(c, kFadeOut);
  page_clear(c, kBlack);
  return retf(c, c->sp);
}

int f_0FD8_0C4E(CpuState *c) {
  palette_fade(c, kFadeIn);
  story::pause(c, story::kPauseOpen);
  return retf(c, c->sp);
}

int f_0EFF_0C27(CpuState *c) {
  int16_t x = s16(farg16(c, 0)), y = s16(farg16(c, 1));
  uint16_t id = farg16(c, 2);
  uint16_t page = page_draw_on_background();
  page_clear(c, kBlack);
  sprite_blit_id(c, kBlitSprite, x, y, id);
  sysv::draw_page.set(page);
  story::scene_close(c);
  page_copy_background(c);
  page_show(c);
  page_swap(c);
  story::scene_open(c);
  return retf(c, c->sp);
}

int f_0FD8_0ACA(CpuState *c) {
  int16_t x = s16(farg16(c, 0)), y = s16(farg16(c, 1));
  uint16_t id = farg16(c, 2);
  uint16_t frame = c->sp;
  uint16_t w = sysv::sprite_width(id), h = sysv::sprite_height(id);
  // The scratch pixels live in the work buffer; a sprite larger than it is
  // drawn whole at once instead of overrunning it.
  if (uint32_t(w) * h <= sysv::kWorkBufferBytes) {
    uint16_t n = static_cast<uint16_t>(w * h);
    c->sp = static_cast<uint16_t>(c->sp - kSpriteEntryFrame);
    FarPtr scratch{c->sp, c->ss};
    FarPtr work = sysv::work_buffer.get();
    wr16(scratch.seg, scratch.off, w);
    wr16(scratch.seg, static_cast<uint16_t>(scratch.off + 2), h);
    wr_far(scratch.seg, static_cast<uint16_t>(scratch.off + 7), work);
    crt_fmemset(c, work, 0, n);
    FarPtr pixels = sysv::sprite_pixels(id).get();
    for (uint16_t step = kFirstStep; step >= kLastStep; --step) {
      copy_every(c, pixels, work, n, step);
      sprite_blit(c, kBlitSprite, x, y, scratch);
      timer_frame_wait(c, image_addr(kStorySeg, 0x0ACA));
      rt_poll_tick(c, image_addr(kStorySeg, 0x0ACA));
    }
  }
  sprite_blit_id(c, kBlitSprite, x, y, id);
  return retf(c, frame);
}

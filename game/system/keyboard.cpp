// The game's keyboard: its INT 9 handler keeps the input word that every
// loop polls and acts at once on Space, F1, F7, F8 and left Shift + F10;
// beside it the scan-code-to-character routine and the one-line editor of
// the high-score name entry.
#include "game/calls.h"
#include "game/crt_calls.h"
#include "game/flow/flow_vars.h"
#include "game/isr.h"
#include "game/player/player_vars.h"
#include "game/sound/sound.h"
#include "game/system/system.h"
#include "game/system/system_vars.h"

namespace {

using namespace sysv;

constexpr uint16_t kKeyboardSeg = 0x0C6A;
constexpr uint8_t kKeyboardVector = 9;
constexpr uint16_t kKeyboardPort = 0x60;
constexpr uint16_t kPicCommand = 0x20;
constexpr uint8_t kEndOfInterrupt = 0x20;

constexpr uint16_t kInputDirections = kInputLeft | kInputRight | kInputUp | kInputDown | kInputFire | kInputSpecial;

constexpr uint8_t kBreak = 0x80;
constexpr uint8_t kScanEsc = 0x01, kScanBackspace = 0x0E, kScanEnter = 0x1C, kScanSpace = 0x39, kScanF1 = 0x3B,
                  kScanF7 = 0x41, kScanF8 = 0x42, kScanF10 = 0x44, kScanLeft = 0x4B;

// A key's make code sets `held` and `extra`; its break code clears `held`,
// and `extra` only when `held` was set, so a release without a press leaves
// fire and special alone.
struct KeyBits {
  uint8_t make;
  uint16_t held;
  uint16_t extra;
};

constexpr KeyBits kKeyBits[] = {
    {0x1D, kInputCtrl, kInputFire},
    {0x2A, kInputLeftShift, 0},
    {0x36, kInputRightShift, 0},
    {0x38, kInputAlt, kInputSpecial},
    {0x47, kInputLeft | kInputUp, 0},
    {0x48, kInputUp, 0},
    {0x49, kInputRight | kInputUp, 0},
    {0x4B, kInputLeft, 0},
    {0x4D, kInputRight, 0},
    {0x4F, kInputLeft | kInputDown, 0},
    {0x50, kInputDown, 0},
    {0x51, kInputRight | kInputDown, 0},
};

uint16_t key_bits_after(uint16_t bits, uint8_t code) {
  for (const KeyBits &k : kKeyBits) {
    if (code == k.make) return static_cast<uint16_t>(bits | k.held | k.extra);
    if (code == (k.make | kBreak)) {
      if (bits & k.held) bits = static_cast<uint16_t>(bits & ~k.extra);
      return static_cast<uint16_t>(bits & ~k.held);
    }
  }
  return bits;
}

// 80h itself counts as a press.
uint16_t key_down_after(uint16_t bits, uint8_t code) {
  if (code <= kBreak) return static_cast<uint16_t>(bits | kInputKeyDown);
  return static_cast<uint16_t>(bits & ~kInputKeyDown);
}

constexpr uint8_t kCycleFound = 6, kCycleSteps = 5;

bool phase_in_play() {
  uint8_t phase = flowv::game_phase.get();
  return phase == flowv::kPhasePlay || phase == flowv::kPhaseBoss;
}

void announce_special(CpuState *c) {
  uint8_t kind = plyv::special_selected.get();
  uint8_t clip = rd8(plyv::item_voice.seg(), static_cast<uint16_t>(plyv::item_voice.off + kind - plyv::kItemKindFirst));
  weapon_cycle_tries.set(clip);
  if (clip != plyv::kNoVoice) game_call(c, f_113E_007B, 0x113E, 0x007B, {clip});
}

// Steps to the next owned special weapon after the current one, at most
// five steps, so with none owned it comes back to where it was.
void cycle_special(CpuState *c) {
  weapon_cycle_tries.set(0);
  do {
    uint8_t kind = plyv::special_selected.get();
    kind = kind == plyv::kSpecialLast ? plyv::kSpecialFirst : static_cast<uint8_t>(kind + 1);
    plyv::special_selected.set(kind);
    weapon_cycle_tries.set(static_cast<uint8_t>(weapon_cycle_tries.get() + 1));
    if (plyv::special_owned(kind - plyv::kSpecialFirst).get() != 0) weapon_cycle_tries.set(kCycleFound);
    rt_poll_tick(c, image_addr(kKeyboardSeg, 0x0139));
  } while (weapon_cycle_tries.get() < kCycleSteps);
  if (phase_in_play() && weapon_cycle_tries.get() == kCycleFound) announce_special(c);
}

void toggle_pause() {
  switch (flowv::game_phase.get()) {
    case flowv::kPhasePlay: flowv::game_phase.set(flowv::kPhasePausedPlay); break;
    case flowv::kPhaseBoss: flowv::game_phase.set(flowv::kPhasePausedBoss); break;
    case flowv::kPhasePausedPlay: flowv::game_phase.set(flowv::kPhasePlay); break;
    case flowv::kPhasePausedBoss: flowv::game_phase.set(flowv::kPhaseBoss); break;
    default: break;
  }
}

void end_of_interrupt(CpuState *c) {
  crt_disable(c);
  crt_outp(c, kPicCommand, kEndOfInterrupt);
  crt_enable(c);
}

void act_on_key(CpuState *c, uint8_t code) {
  switch (code) {
    case kScanSpace: cycle_special(c); break;
    case kScanF1: toggle_pause(); break;
    case kScanF7: lpt_pad_enabled.set(1); break;
    case kScanF8: lpt_pad_enabled.set(0); break;
    case kScanF10:
      // The quit routine never comes back; it runs with interrupts open.
      if (input_bits.get() & kInputLeftShift) {
        end_of_interrupt(c);
        quit_normally(c);
      }
      break;
    default: break;
  }
}

}  // namespace

int f_0C6A_0006(CpuState *c) {
  input_bits.set(static_cast<uint16_t>(input_bits.get() & ~kInputDirections));
  old_int9.set(crt_getvect(c, kKeyboardVector));
  crt_setvect(c, kKeyboardVector, FarPtr{0x0139, guest_seg(kKeyboardSeg)});
  return guest_retf(c);
}

int f_0C6A_0110(CpuState *c) {
  crt_setvect(c, kKeyboardVector, old_int9.get());
  return guest_retf(c);
}

int f_0C6A_0139(CpuState *c) {
  isr_enter(c);
  uint8_t code = crt_inp(c, kKeyboardPort);
  last_scancode.set(code);
  input_bits.set(key_bits_after(input_bits.get(), code));
  input_bits.set(key_down_after(input_bits.get(), last_scancode.get()));
  act_on_key(c, code);
  end_of_interrupt(c);
  isr_leave(c);
  return 0;
}

namespace {

struct KeyRow {
  uint8_t first, last;
  GuestLoc chars;
};

const KeyRow kKeyRows[] = {
    {0x10, 0x19, key_row_top},
    {0x1E, 0x26, key_row_home},
    {0x2C, 0x34, key_row_bottom},
    {0x02, 0x0D, key_row_digits},
};

uint8_t key_char(uint8_t code) {
  if (code == kScanSpace) return ' ';
  for (const KeyRow &r : kKeyRows)
    if (code >= r.first && code <= r.last) return rd8(r.chars.seg(), static_cast<uint16_t>(r.chars.off + code - r.first));
  return 0;
}

}  // namespace

int f_0C6A_0903(CpuState *c) {
  uint8_t ch = key_char(lo8(farg16(c, 0)));
  if (ch >= 'a' && ch <= 'z' && (input_bits.get() & (kInputLeftShift | kInputRightShift)))
    ch = static_cast<uint8_t>(ch - ('a' - 'A'));
  c->ax = ch;
  return guest_retf(c);
}

namespace {

constexpr uint16_t kEditorColour = 0x0101;
constexpr uint16_t kCellWidth = 8;

struct LineEditor {
  uint16_t x, y;
  FarPtr buffer;
  uint16_t max;
  FarPtr typed;  // the character just typed and a zero byte
  uint16_t n;
};

void editor_draw(CpuState *c, const LineEditor &e, FarPtr text) {
  uint16_t x = static_cast<uint16_t>(e.x + kCellWidth * e.n);
  text_draw16(c, x, e.y, kEditorColour, text);
}

void editor_terminate(const LineEditor &e) { wr8(e.buffer.seg, static_cast<uint16_t>(e.buffer.off + e.n), 0); }

void editor_wait_key(CpuState *c) {
  while (!(input_bits.get() & kInputKeyDown)) rt_poll_tick(c, image_addr(kKeyboardSeg, 0x0A35));
}

void editor_erase(CpuState *c, LineEditor &e) {
  editor_draw(c, e, editor_eraser.ptr());
  editor_terminate(e);
  if (e.n != 0) --e.n;
  last_scancode.set(0);
}

// A key that gives no character, or one past the last cell, is ignored
// and stays in `last_scancode`.
void editor_type(CpuState *c, LineEditor &e, uint8_t ch) {
  if (e.n == e.max || ch == 0) return;
  wr8(e.typed.seg, e.typed.off, ch);
  editor_draw(c, e, e.typed);
  wr8(e.buffer.seg, static_cast<uint16_t>(e.buffer.off + e.n), ch);
  ++e.n;
  last_scancode.set(0);
}

uint8_t editor_run(CpuState *c, LineEditor &e) {
  last_scancode.set(0);
  for (;;) {
    editor_draw(c, e, editor_cursor.ptr());
    editor_terminate(e);
    editor_wait_key(c);
    game_call(c, f_0C6A_0903, kKeyboardSeg, 0x0903, {last_scancode.get()});
    uint8_t ch = lo8(c->ax);
    switch (last_scancode.get()) {
      case kScanEsc: return 0;
      case kScanEnter: return 1;
      case kScanBackspace:
      case kScanLeft: editor_erase(c, e); break;
      default: editor_type(c, e, ch); break;
    }
    rt_poll_tick(c, image_addr(kKeyboardSeg, 0x0A35));
  }
}

}  // namespace

int f_0C6A_0A35(CpuState *c) {
  LineEditor e{farg16(c, 0), farg16(c, 1), FarPtr{farg16(c, 2), farg16(c, 3)}, farg16(c, 4), FarPtr{}, 0};
  // The two-byte string lives in the routine's stack frame.
  uint16_t frame_sp = c->sp;
  c->sp = static_cast<uint16_t>(c->sp - 2);
  e.typed = FarPtr{c->sp, c->ss};
  wr8(e.typed.seg, static_cast<uint16_t>(e.typed.off + 1), 0);
  uint8_t result = editor_run(c, e);
  c->sp = frame_sp;
  c->ax = result;
  return guest_retf(c);
}

// The game pad on the first printer port: a matrix of two button rows, each
// selected by pulling one data line low and read back on the status lines.
// The buttons land in the input word where the keyboard puts the same
// controls, so the ship cannot tell the two apart.
#include "game/crt_calls.h"
#include "game/flow/flow_vars.h"
#include "game/player/player.h"
#include "game/player/player_vars.h"
#include "game/sound/sound.h"
#include "game/system/system_vars.h"

namespace {

using namespace plyv;

constexpr uint16_t kSeg = 0x0D81;

constexpr uint16_t kPortData = 0x378, kPortStatus = 0x379;
constexpr uint8_t kRowDirections = 0xFE, kRowButtons = 0xFD;
// BUSY reads inverted; flipping the other three lines gives every button
// the same sense: a set bit is a pressed button.
constexpr uint8_t kStatusFlip = 0x70;

constexpr uint8_t kStatus7 = 0x80, kStatus6 = 0x40, kStatus5 = 0x20, kStatus4 = 0x10;

// The step count that marks an owned weapon found; five steps go all round.
constexpr int kStepsAllRound = 5, kStepFound = 6;

uint8_t read_row(CpuState *c, uint8_t row) {
  crt_outp(c, kPortData, row);
  return static_cast<uint8_t>(crt_inp(c, kPortStatus) ^ kStatusFlip);
}

// One read-modify-write of the input word per button.
void put_button(uint8_t status, uint8_t status_bit, uint16_t input_bit) {
  uint16_t bits = sysv::input_bits.get();
  sysv::input_bits.set(static_cast<uint16_t>((status & status_bit) ? bits | input_bit : bits & ~input_bit));
}

// Steps the selection to the next owned special weapon, all round at most;
// with none owned it comes back where it was. Announced only in play.
void select_next_special(CpuState *c) {
  int steps = 0;
  do {
    uint8_t kind = special_selected.get();
    special_selected.set(kind == kSpecialLast ? kSpecialFirst : static_cast<uint8_t>(kind + 1));
    ++steps;
    if (special_owned(special_selected.get() - kSpecialFirst).get() != 0) steps = kStepFound;
    rt_poll_tick(c, image_addr(kSeg, 0x05DD));
  } while (steps < kStepsAllRound);
  uint8_t phase = flowv::game_phase.get();
  if ((phase == flowv::kPhasePlay || phase == flowv::kPhaseBoss) && steps == kStepFound) {
    uint8_t clip = item_voice_of(special_selected.get()).get();
    if (clip != kNoVoice) game_call(c, f_113E_007B, 0x113E, 0x007B, {clip});
  }
}

}  // namespace

// The select button acts once per press: the latch in the input word holds
// until a reading finds the button released.
int f_0D81_05DD(CpuState *c) {
  uint8_t status = read_row(c, kRowDirections);
  put_button(status, kStatus7, sysv::kInputUp);
  put_button(status, kStatus6, sysv::kInputDown);
  put_button(status, kStatus5, sysv::kInputLeft);
  put_button(status, kStatus4, sysv::kInputRight);
  status = read_row(c, kRowButtons);
  put_button(status, kStatus5, sysv::kInputFire);
  put_button(status, kStatus4, sysv::kInputSpecial);
  if (status & kStatus6) {
    if (!(sysv::input_bits.get() & sysv::kInputPadSelect)) {
      sysv::input_bits.set(static_cast<uint16_t>(sysv::input_bits.get() | sysv::kInputPadSelect));
      select_next_special(c);
    }
  } else {
    sysv::input_bits.set(static_cast<uint16_t>(sysv::input_bits.get() & ~sysv::kInputPadSelect));
  }
  return guest_retf(c);
}

// The OPL driver's pitch: a voice's note, bend and the bend range become
// the F-number and block of registers A0h and B0h. Pitch is counted in
// 1/256 of a semitone and looked up to the nearest 1/16 in fm_fnum_table.
#include "game/sound/opl_calls.h"
#include "game/sound/sound_vars.h"

namespace {

using namespace sndv;

constexpr uint16_t kRangeMin = 1, kRangeMax = 12;
// Sixteenths of a semitone of the highest entry: note index 95, column 15.
constexpr int16_t kTopPitch = 0x5FF;
constexpr uint16_t kFnumLowMask = 0x3FF;

}  // namespace

int f_1265_01C7(CpuState *c) {
  uint16_t range = farg16(c, 0);
  if (range > kRangeMax) range = kRangeMax;
  if (range < kRangeMin) range = kRangeMin;
  fm_bend_range.set(range);
  c->ax = range;
  return guest_retf(c);
}

int f_1258_000E(CpuState *c) {
  uint16_t voice = farg16(c, 0);
  uint16_t note = farg16(c, 1);
  uint16_t bend = farg16(c, 2);
  uint16_t key_on = farg16(c, 3);
  int16_t p = 0;
  int16_t offset = static_cast<int16_t>(bend - opl::kBendCentre);
  if (offset != 0) p = static_cast<int16_t>(fm_bend_range.get() * static_cast<uint16_t>(offset >> 5));
  p = static_cast<int16_t>(p + (note << 8));
  int16_t q = static_cast<int16_t>(static_cast<int16_t>(p + 8) >> 4);
  if (q < 0) q = 0;
  if (q >= kTopPitch) q = kTopPitch;
  int index = q >> 4;
  int column = q & 0x0F;
  int16_t fnum = static_cast<int16_t>(fm_fnum_table[fm_note_semitone[index].get() * kFmFnumColumns + column].get());
  int block = fm_note_octave[index].get() - 1;
  if (fnum < 0) ++block;
  if (block < 0) {
    // Octave 0 has no block below it: halve the F-number instead.
    block = 0;
    fnum = static_cast<int16_t>(fnum >> 1);
  }
  uint16_t bits = static_cast<uint16_t>(fnum) & kFnumLowMask;
  opl::write(c, static_cast<uint16_t>(opl::kRegFnumLow + voice), bits & 0xFF);
  uint16_t key_block = static_cast<uint16_t>(((bits >> 8) + 4 * block + key_on) & 0xFF);
  opl::write(c, static_cast<uint16_t>(opl::kRegKeyBlock + voice), key_block);
  c->ax = key_block;
  return guest_retf(c);
}

int f_1265_0C1B(CpuState *c) {
  uint16_t voice = farg16(c, 0);
  game_call(c, f_1258_000E, opl::kPitchSeg, 0x000E,
            {voice, fm_voice_note[voice].get(), fm_voice_bend[voice].get(), fm_voice_keyon[voice].get()});
  fm_voice_b0[voice].set(lo8(c->ax));
  return guest_retf(c);
}

// The OPL driver's operator slots: each slot's parameter record, the
// timbres that fill it, and the register writers that compose the chip's
// operator registers from it. A slot's output level is scaled by the
// volume of the voice that owns it whenever that operator is heard.
#include "game/sound/opl_calls.h"
#include "game/sound/sound_vars.h"

namespace {

using namespace sndv;

constexpr int kTimbreFields = 13;  // fields 0-12; the waveform comes apart
// A voice timbre is 28 words: slot a's 13-word record from word 0, slot b's from word 13, then
// slot a's waveform at word 26 and slot b's at word 27.
constexpr uint16_t kTimbreSlotBWord = 13;
constexpr uint16_t kTimbreWaveAWord = 26;
constexpr uint16_t kTimbreWaveBWord = 27;
constexpr uint8_t kWaveMask = 0x03;
constexpr uint8_t kNibble = 0x0F;
constexpr uint8_t kLevelMask = 0x3F;
// The chip's total-level field is an attenuation in 6 bits, 0 being loudest, so 63 minus it gives
// a loudness that can be scaled.
constexpr uint16_t kLoudest = 63;
// In rhythm mode, voices above 6 are drums that sound through a single operator.
constexpr uint8_t kLastMelodicOrBassDrum = 6;
// Drum slots loaded after the melodic defaults in rhythm mode, in the order
// of their records in fm_drum_timbres.
constexpr uint8_t kDrumSlots[] = {12, 15, 16, 14, 17, 13};

uint16_t slot_arg(CpuState *c) { return farg16(c, 0); }

uint8_t field(uint16_t slot, FmSlotField f) { return fm_slot_field(slot, f).get(); }

// The register base plus the slot's operator offset from fm_slot_offset.
uint16_t operator_reg(uint16_t base, uint16_t slot) {
  return static_cast<uint16_t>(base + fm_slot_offset[slot].get());
}

void set_slot(CpuState *c, uint16_t slot, FarPtr words, uint16_t waveform) {
  opl::call(c, f_1265_0696, 0x0696, {slot, words.off, words.seg, waveform});
}

// Records loaded this way always take waveform 0.
void set_slot_bytes(CpuState *c, uint16_t slot, GuestLoc bytes) {
  FarPtr p = bytes.ptr();
  opl::call(c, f_1265_0702, 0x0702, {slot, p.off, p.seg, 0});
}

// The level with the voice's volume applied, when the operator is heard:
// a carrier, either operator of an additive pair, or a one-operator drum.
uint16_t output_level(uint16_t slot) {
  uint8_t voice = (opl::rhythm_on() ? fm_slot_voice_rhythm : fm_slot_voice)[slot].get();
  // For example, a total level of 16 gives a loudness of 63 - 16 = 47.
  uint16_t level = static_cast<uint16_t>(kLoudest - (field(slot, kTotalLevel) & kLevelMask));
  bool heard = fm_slot_is_carrier[slot].get() != 0 || field(slot, kFrequencyModulation) == 0 ||
               (opl::rhythm_on() && voice > kLastMelodicOrBassDrum);
  // The loudness is scaled by volume/128 with rounding: volume 64 turns 47 into (64*47 + 64) >> 7
  // = 24, while volume 127 keeps 47. A modulator of an FM pair keeps its level unscaled.
  if (heard) level = static_cast<uint16_t>((fm_voice_volume[voice].get() * level + 64) >> 7);
  return level;
}

}  // namespace

int f_1265_022C(CpuState *c) {
  uint16_t voice = farg16(c, 0);
  FarPtr timbre{farg16(c, 1), farg16(c, 2)};
  // The voice count is 9 or 11 once rhythm mode has been set, and 0 before set-up; any voice at or
  // past it is ignored.
  if (voice >= fm_voice_count.get()) return guest_retf(c);
  opl::SlotPair slots = opl::voice_slots(voice);
  set_slot(c, slots.a, timbre, rd16(timbre.seg, static_cast<uint16_t>(timbre.off + 2 * kTimbreWaveAWord)));
  // Voices with only one slot get only the first half of the timbre.
  if (slots.b != kFmNoSlot)
    set_slot(c, slots.b, far_add(timbre, 2 * kTimbreSlotBWord),
             rd16(timbre.seg, static_cast<uint16_t>(timbre.off + 2 * kTimbreWaveBWord)));
  return guest_retf(c);
}

// Every slot first gets the default carrier or modulator record. In rhythm mode, the six drum
// slots are then overwritten with the drum records.
int f_1265_0568(CpuState *c) {
  for (uint16_t slot = 0; slot < kFmSlots; ++slot) {
    set_slot_bytes(c, slot, fm_slot_is_carrier[slot].get() ? fm_default_carrier : fm_default_modulator);
    rt_poll_tick(c, image_addr(opl::kDriverSeg, 0x0568));
  }
  if (opl::rhythm_on()) {
    for (uint32_t i = 0; i < sizeof kDrumSlots; ++i) {
      set_slot_bytes(c, kDrumSlots[i], fm_drum_timbres.row(i));
      rt_poll_tick(c, image_addr(opl::kDriverSeg, 0x0568));
    }
  }
  return guest_retf(c);
}

int f_1265_0696(CpuState *c) {
  uint16_t slot = slot_arg(c);
  FarPtr words{farg16(c, 1), farg16(c, 2)};
  uint16_t waveform = farg16(c, 3);
  for (int f = 0; f < kTimbreFields; ++f) {
    // Only the low byte of each word is kept.
    fm_slot_field(slot, f).set(lo8(rd16(words.seg, static_cast<uint16_t>(words.off + 2 * f))));
    rt_poll_tick(c, image_addr(opl::kDriverSeg, 0x0696));
  }
  // The waveform arrives as a separate argument and is masked to 0-3.
  fm_slot_field(slot, kWaveSelect).set(static_cast<uint8_t>(waveform & kWaveMask));
  opl::call(c, f_1265_07FD, 0x07FD, {slot});
  return guest_retf(c);
}

int f_1265_0702(CpuState *c) {
  uint16_t slot = slot_arg(c);
  FarPtr bytes{farg16(c, 1), farg16(c, 2)};
  uint16_t waveform = farg16(c, 3);
  // The widened copy lives in this routine's stack frame.
  uint16_t sp = c->sp;
  // This reserves 26 bytes on the guest stack for the 13 zero-extended words. Restoring SP
  // afterwards hands the caller back an unchanged frame.
  c->sp = static_cast<uint16_t>(c->sp - 2 * kTimbreFields);
  FarPtr words{c->sp, c->ss};
  for (int f = 0; f < kTimbreFields; ++f) {
    wr16(words.seg, static_cast<uint16_t>(words.off + 2 * f), rd8(bytes.seg, static_cast<uint16_t>(bytes.off + f)));
    rt_poll_tick(c, image_addr(opl::kDriverSeg, 0x0702));
  }
  set_slot(c, slot, words, waveform);
  c->sp = sp;
  return guest_retf(c);
}

int f_1265_07FD(CpuState *c) {
  uint16_t slot = slot_arg(c);
  // The global registers BDh and 08h are written first, then the slot's registers 40h, C0h, 60h,
  // 80h, 20h and E0h.
  opl::call(c, f_1265_0B5E, 0x0B5E);
  opl::call(c, f_1265_093F, 0x093F);
  opl::call(c, f_1265_0852, 0x0852, {slot});
  opl::call(c, f_1265_0972, 0x0972, {slot});
  opl::call(c, f_1265_09E4, 0x09E4, {slot});
  opl::call(c, f_1265_0A3C, 0x0A3C, {slot});
  opl::call(c, f_1265_0A94, 0x0A94, {slot});
  opl::call(c, f_1265_0BCD, 0x0BCD, {slot});
  return guest_retf(c);
}

int f_1265_0852(CpuState *c) {
  uint16_t slot = slot_arg(c);
  // Key-scale level goes in the top two bits and attenuation in the low six: KSL 1 with loudness
  // 47 gives 0x40 | 16 = 0x50.
  uint16_t value = static_cast<uint16_t>((field(slot, kKeyScaleLevel) << 6) | (kLoudest - output_level(slot)));
  opl::write(c, operator_reg(opl::kRegLevel, slot), value);
  return guest_retf(c);
}

int f_1265_0972(CpuState *c) {
  uint16_t slot = slot_arg(c);
  // Only a modulator writes C0h, the register shared by the voice. Feedback goes in bits 1-3, and
  // bit 0 is set when the frequency-modulation field is 0, making the pair additive.
  if (fm_slot_is_carrier[slot].get() == 0) {
    uint16_t value = static_cast<uint16_t>(field(slot, kFeedback) * 2);
    if (field(slot, kFrequencyModulation) == 0) value |= 1;
    opl::write(c, static_cast<uint16_t>(opl::kRegConnection + fm_slot_voice[slot].get()), value);
  }
  return guest_retf(c);
}

int f_1265_09E4(CpuState *c) {
  uint16_t slot = slot_arg(c);
  uint16_t value = static_cast<uint16_t>(field(slot, kAttack) * 16 | (field(slot, kDecay) & kNibble));
  opl::write(c, operator_reg(opl::kRegAttackDecay, slot), value);
  return guest_retf(c);
}

int f_1265_0A3C(CpuState *c) {
  uint16_t slot = slot_arg(c);
  uint16_t value = static_cast<uint16_t>(field(slot, kSustainLevel) * 16 | (field(slot, kRelease) & kNibble));
  opl::write(c, operator_reg(opl::kRegSustainRelease, slot), value);
  return guest_retf(c);
}

int f_1265_0A94(CpuState *c) {
  uint16_t slot = slot_arg(c);
  // For example, multiplier 1 with vibrato on gives 0x41.
  uint16_t value = field(slot, kMultiplier) & kNibble;
  if (field(slot, kTremolo) != 0) value += 0x80;
  if (field(slot, kVibrato) != 0) value += 0x40;
  if (field(slot, kSustaining) != 0) value += 0x20;
  if (field(slot, kKeyScaleRate) != 0) value += 0x10;
  opl::write(c, operator_reg(opl::kRegModulation, slot), value);
  return guest_retf(c);
}

int f_1265_0BCD(CpuState *c) {
  uint16_t slot = slot_arg(c);
  // While wave select is off, the waveform is written as 0 whatever the field holds.
  uint16_t value = fm_wave_enable.get() != 0 ? (field(slot, kWaveSelect) & kWaveMask) : 0;
  opl::write(c, operator_reg(opl::kRegWaveform, slot), value);
  return guest_retf(c);
}

int f_1265_065A(CpuState *c) {
  uint16_t slot = slot_arg(c);
  uint16_t index = farg16(c, 1);
  // Only the record's own fields: a larger index would reach the next
  // slot's record and, past the last slot, the voice state.
  if (index <= kWaveSelect) {
    // Only the one field changes; 0752 then rewrites just the register that holds it.
    fm_slot_field(slot, index).set(lo8(farg16(c, 2)));
    opl::call(c, f_1265_0752, 0x0752, {slot, index});
  }
  return guest_retf(c);
}

int f_1265_0752(CpuState *c) {
  uint16_t slot = slot_arg(c);
  // Fields that share a register are grouped, so each case recomposes that whole register from the
  // record.
  switch (farg16(c, 1)) {
    case kKeyScaleLevel: case kTotalLevel:
      opl::call(c, f_1265_0852, 0x0852, {slot});
      break;
    case kMultiplier: case kSustaining: case kTremolo: case kVibrato: case kKeyScaleRate:
      opl::call(c, f_1265_0A94, 0x0A94, {slot});
      break;
    case kFeedback: case kFrequencyModulation:
      opl::call(c, f_1265_0972, 0x0972, {slot});
      break;
    case kAttack: case kDecay:
      opl::call(c, f_1265_09E4, 0x09E4, {slot});
      break;
    case kSustainLevel: case kRelease:
      opl::call(c, f_1265_0A3C, 0x0A3C, {slot});
      break;
    case kWaveSelect:
      opl::call(c, f_1265_0BCD, 0x0BCD, {slot});
      break;
    // The indexes past the record name the global registers.
    case 14: case 15: case 17:
      opl::call(c, f_1265_0B5E, 0x0B5E);
      break;
    case 16:
      opl::call(c, f_1265_093F, 0x093F);
      break;
    default:
      break;
  }
  return guest_retf(c);
}

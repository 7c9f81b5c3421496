// Digitised voice clips: the Sound Blaster set-up, loading clips from
// "voice.dat" into the work buffer, and starting them through the driver.
// Every routine does nothing while voice is off.
#include "game/crt_calls.h"
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "game/system/system_vars.h"
#include "host/ctvoice.h"

namespace {

constexpr uint16_t kSbBasePort = 0x220;
constexpr uint16_t kSpeakerOn = 1;
constexpr uint16_t kSeekFromStart = 0;
// A Creative Voice File names the offset of its first data block here.
constexpr uint16_t kVocDataOffsetField = 0x14;

// Where the bank starts in the file and how long it is: the routine's own
// constants, which the size table must agree with.
constexpr int32_t kBankFileOffset = 136550;
constexpr uint16_t kBankBytes = 62440;
constexpr int kLastClip = sndv::kVoiceClips - 1;

constexpr int32_t clip_bytes_before(int first, int clip) {
  int32_t sum = 0;
  for (int k = first; k < clip; ++k) sum += sndv::kVoiceClipBytes[k];
  return sum;
}
static_assert(clip_bytes_before(0, sndv::kVoiceBankFirst) == kBankFileOffset);
static_assert(clip_bytes_before(sndv::kVoiceBankFirst, sndv::kVoiceClips) == kBankBytes);
// Every load stays within the work buffer.
static_assert(kBankBytes <= sysv::kWorkBufferBytes);
constexpr bool clips_fit_work_buffer() {
  for (int k = 0; k < sndv::kVoiceBankFirst; ++k)
    if (!sndv::voice_clip_fits(sndv::kVoiceClipBytes[k], sysv::kWorkBufferBytes)) return false;
  return true;
}
static_assert(clips_fit_work_buffer());

bool voice_is_off() { return sndv::voice_off.get() != 0; }

// Stops the clip playing and starts `clip` of the bank that the work buffer
// holds. The place is built in a local and stored once: the keyboard handler
// starts call-outs too, and its interrupt can come at the poll in the loop.
void start_clip(CpuState *c, int16_t clip, uint32_t at) {
  game_call(c, f_159E_0403, 0x159E, 0x0403);
  FarPtr p = sysv::work_buffer.get();
  for (int16_t k = sndv::kVoiceBankFirst; k < clip; ++k) {
    p = far_add(p, static_cast<uint16_t>(sndv::voice_size(k).get()));
    rt_poll_tick(c, at);
  }
  p = far_add(p, rd16(p.seg, static_cast<uint16_t>(p.off + kVocDataOffsetField)));
  sndv::voice_clip_ptr.set(p);
  game_call(c, f_159E_0432, 0x159E, 0x0432, {p.off, p.seg});
}

}  // namespace

static_assert(sndv::sb_irq.loc.iseg == sndv::sb_pic_mask.loc.iseg, "the probe writes both in one segment");

SbIrqVars sound_sb_irq_vars() {
  return SbIrqVars{sndv::sb_irq.loc.iseg, sndv::sb_irq.loc.off, sndv::sb_pic_mask.loc.off};
}

int f_113E_0002(CpuState *c) {
  if (voice_is_off()) return guest_retf(c);
  sndv::sb_port.set(kSbBasePort);
  game_call(c, nullptr, kSbProbeSeg, kSbDetectOff);
  if (c->ax & kSbDspAnswered) {
    game_call(c, nullptr, kSbProbeSeg, kSbIrqProbeOff);
    game_call(c, f_159E_03A5, 0x159E, 0x03A5);
  } else {
    sndv::voice_off.set(1);
  }
  // Also after a failed detection, to a driver that was never initialised.
  game_call(c, f_159E_03DF, 0x159E, 0x03DF, {kSpeakerOn});
  return guest_retf(c);
}

int f_113E_0056(CpuState *c) {
  if (!voice_is_off()) game_call(c, f_159E_040C, 0x159E, 0x040C);
  return guest_retf(c);
}

// Clip numbers past the table would take sizes from whatever follows it, so
// such a request plays nothing and leaves the current clip alone.
int f_113E_007B(CpuState *c) {
  int16_t clip = static_cast<int16_t>(farg16(c, 0));
  if (voice_is_off() || clip > kLastClip) return guest_retf(c);
  start_clip(c, clip, image_addr(0x113E, 0x007B));
  return guest_retf(c);
}

int f_113E_010D(CpuState *c) {
  if (voice_is_off()) return guest_retf(c);
  start_clip(c, sndv::kVoiceBankFirst, image_addr(0x113E, 0x010D));
  return guest_retf(c);
}

// Clips 0-7 one at a time, any higher number the whole bank. Nothing that
// the file calls return is looked at: a missing or short file leaves the
// buffer's earlier bytes where the clip would be.
int f_113E_0178(CpuState *c) {
  uint8_t clip = lo8(farg16(c, 0));
  if (voice_is_off()) return guest_retf(c);
  uint16_t frame = c->sp;
  FarPtr name = guest_stack_text(c, "voice.dat");
  FarPtr mode = guest_stack_text(c, "rb");
  sysv::data_file.set(crt_fopen(c, name, mode));
  int32_t offset = kBankFileOffset;
  uint16_t bytes = kBankBytes;
  if (clip < sndv::kVoiceBankFirst) {
    offset = 0;
    for (int k = 0; k < clip; ++k) {
      offset += sndv::voice_size(k).get();
      rt_poll_tick(c, image_addr(0x113E, 0x0178));
    }
    bytes = static_cast<uint16_t>(sndv::voice_size(clip).get());
  }
  crt_fseek(c, sysv::data_file.get(), offset, kSeekFromStart);
  crt_fread(c, sysv::work_buffer.get(), bytes, 1, sysv::data_file.get());
  crt_fclose(c, sysv::data_file.get());
  c->sp = frame;
  return guest_retf(c);
}

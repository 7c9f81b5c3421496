// Song events on the MIDI devices: each channel message with its own status
// byte, meta events (but end of track and tempo) and SysEx events as they
// stand in the song, all through the MPU-401's data port; and the Roland
// display message with its checksum.
#include "game/sound/song_meta.h"
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "game/sound/track_cursor.h"

namespace {

constexpr uint8_t kEndOfTrack = 0x2F, kSetTempo = 0x51;
constexpr uint8_t kSysexStart = 0xF0, kSysexEnd = 0xF7;
// SysEx start, Roland, device 10h, the SC-55's display, data set.
constexpr uint8_t kDisplayHeader[] = {kSysexStart, 0x41, 0x10, 0x45, 0x12};
constexpr int kChecksumModulus = 128;

// Data bytes of a channel message by the status's high nibble, 8h to Fh.
int channel_data_bytes(uint8_t status) {
  switch (status >> 4) {
    case 0xC:
    case 0xD:
      return 1;
    case 0xF:
      return 0;
    default:
      return 2;
  }
}

// Sends the next n bytes of the track and moves past them; a song that
// ends first ends its track there.
void send_track_bytes(CpuState *c, uint32_t n, uint32_t at) {
  uint8_t b;
  for (uint32_t i = 0; i < n && track_next(&b); ++i) {
    mpu_write(c, b);
    rt_poll_tick(c, at);
  }
}

}  // namespace

int f_030C_10F3(CpuState *c) {
  uint8_t status = static_cast<uint8_t>(farg16(c, 0));
  mpu_write(c, status);
  send_track_bytes(c, static_cast<uint32_t>(channel_data_bytes(status)), image_addr(kMusicCodeSeg, 0x10F3));
  guest_retf(c);
  return 0;
}

int f_030C_11B8(CpuState *c) {
  uint8_t status = static_cast<uint8_t>(farg16(c, 0));
  uint8_t type = track_peek();
  if (type == kEndOfTrack) {
    track_end();
  } else if (type == kSetTempo) {
    song_meta_tempo(c, kTempoLengthThree);
  } else {
    mpu_write(c, status);
    mpu_write(c, type);
    track_skip(1);
    uint32_t length = track_read_number();
    if (!track_has_ended()) send_track_bytes(c, length, image_addr(kMusicCodeSeg, 0x11B8));
  }
  guest_retf(c);
  return 0;
}

int f_030C_1388(CpuState *c) {
  uint8_t status = static_cast<uint8_t>(farg16(c, 0));
  uint32_t length = track_read_number();
  if (!track_has_ended()) {
    mpu_write(c, status);
    send_track_bytes(c, length, image_addr(kMusicCodeSeg, 0x1388));
  }
  guest_retf(c);
  return 0;
}

int f_030C_18E6(CpuState *c) {
  FarPtr bytes{farg16(c, 0), farg16(c, 1)};
  int16_t count = static_cast<int16_t>(farg16(c, 2));
  for (uint8_t b : kDisplayHeader) mpu_write(c, b);
  int sum = 0;
  for (int16_t i = 0; i < count; ++i) {
    uint8_t b = rd8(bytes.seg, static_cast<uint16_t>(bytes.off + i));
    mpu_write(c, b);
    sum += b;
    rt_poll_tick(c, image_addr(kMusicCodeSeg, 0x18E6));
  }
  mpu_write(c, static_cast<uint8_t>((kChecksumModulus - sum % kChecksumModulus) % kChecksumModulus));
  mpu_write(c, kSysexEnd);
  guest_retf(c);
  return 0;
}

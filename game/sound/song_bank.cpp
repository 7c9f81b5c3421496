// Binding the music system to its device: the event handlers and the
// device's preparation once at start-up, and the songs read from the
// device's bank file whenever a screen is about to need them.
#include <stdexcept>
#include <string>

#include "game/calls.h"
#include "game/crt_calls.h"
#include "game/sound/song_bank_format.h"
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "game/system/system.h"

namespace {

constexpr uint16_t kFmPort = 0x388;
constexpr uint8_t kMpuReset = 0xFF, kMpuUartMode = 0x3F;

constexpr uint16_t kFmChannelHandler = 0x0A02, kSpeakerChannelHandler = 0x0BD9;
constexpr uint16_t kSongMetaHandler = 0x0D5D, kSongSysexHandler = 0x0F69;
constexpr uint16_t kMidiChannelHandler = 0x10F3, kMidiMetaHandler = 0x11B8, kMidiSysexHandler = 0x1388;

constexpr uint16_t kSeekSet = 0, kSeekCurrent = 1;
// Every song is a Standard MIDI File once unscrambled.
constexpr uint8_t kSongMagic[] = {'M', 'T', 'h', 'd'};
constexpr uint16_t kMagicBytes = sizeof kSongMagic;
// Songs cannot be loaded: end through the quit routine, with a failure.
constexpr int16_t kLoadFailure = 1;

// Bank file by device; device 0 has none.
const char *const kBankNames[] = {nullptr, "internal.dat", "adlib.dat", "mt32.dat", "sc55.dat"};

void set_handler(GuestFar slot, uint16_t off) { slot.set(FarPtr{off, guest_seg(kMusicCodeSeg)}); }

void mpu_command(CpuState *c, uint8_t command) { game_call(c, f_1129_0037, 0x1129, 0x0037, {command}); }

[[noreturn]] void songs_fail(CpuState *c, const char *bank, const char *what) {
  std::string line = std::string(bank) + what;
  crt_puts(c, guest_stack_text(c, line.c_str()));
  game_quit(c, kLoadFailure);
  throw std::logic_error("quit routine returned");
}

uint16_t song_size(FarPtr header, int n) { return rd16(header.seg, static_cast<uint16_t>(header.off + 2 * n)); }

// The scramble value the bank was written with: a song's first four bytes
// must unscramble to "MThd". The first song that agrees gives it; a bank
// where none does is read with our own value.
uint8_t bank_key(CpuState *c, FarPtr file, FarPtr header) {
  c->sp = static_cast<uint16_t>(c->sp - kMagicBytes);
  FarPtr head{c->sp, c->ss};
  uint32_t at = kSongBankHeaderBytes;
  uint8_t key = kSongBankXor;
  for (int n = 0; n < kSongBankSongs; ++n) {
    uint16_t size = song_size(header, n);
    if (size >= kMagicBytes) {
      crt_fseek(c, file, static_cast<int32_t>(at), kSeekSet);
      if (crt_fread(c, head, kMagicBytes, 1, file) == 1) {
        uint8_t k = static_cast<uint8_t>(rd8(head.seg, head.off) ^ kSongMagic[0]);
        bool agrees = true;
        for (uint16_t i = 1; i < kMagicBytes; ++i)
          agrees =
              agrees && static_cast<uint8_t>(rd8(head.seg, static_cast<uint16_t>(head.off + i)) ^ k) == kSongMagic[i];
        if (agrees) {
          key = k;
          break;
        }
      }
    }
    at += size;
    rt_poll_tick(c, image_addr(kMusicCodeSeg, 0x16AA));
  }
  crt_fseek(c, file, kSongBankHeaderBytes, kSeekSet);
  c->sp = static_cast<uint16_t>(c->sp + kMagicBytes);
  return key;
}

void unscramble(CpuState *c, FarPtr song, uint16_t size, uint8_t key) {
  for (uint16_t i = 0; i < size; ++i) {
    uint16_t at = static_cast<uint16_t>(song.off + i);
    wr8(song.seg, at, static_cast<uint8_t>(rd8(song.seg, at) ^ key));
    rt_poll_tick(c, image_addr(kMusicCodeSeg, 0x16AA));
  }
}

void load_songs(CpuState *c, const char *bank) {
  FarPtr name = guest_stack_text(c, bank);
  FarPtr mode = guest_stack_text(c, "rb");
  FarPtr file = crt_fopen(c, name, mode);
  if (far_is_null(file)) songs_fail(c, bank, ": song bank not found");
  c->sp = static_cast<uint16_t>(c->sp - kSongBankHeaderBytes);
  FarPtr header{c->sp, c->ss};
  crt_fmemset(c, header, 0, kSongBankHeaderBytes);
  crt_fread(c, header, kSongBankHeaderBytes, 1, file);
  uint8_t key = bank_key(c, file, header);
  for (int n = 0; n < sndv::kSongCount; ++n) {
    uint16_t size = song_size(header, n);
    if (GuestU8{sndv::song_wanted.at(static_cast<uint32_t>(n))}.get() == 0) {
      crt_fseek(c, file, size, kSeekCurrent);
    } else {
      FarPtr song = crt_fmalloc(c, size);
      sndv::song_block(n).set(song);
      if (far_is_null(song)) {
        crt_fclose(c, file);
        songs_fail(c, bank, ": no memory for its songs");
      }
      crt_fread(c, song, size, 1, file);
      unscramble(c, song, size, key);
    }
    rt_poll_tick(c, image_addr(kMusicCodeSeg, 0x16AA));
  }
  crt_fclose(c, file);
}

}  // namespace

int f_030C_141C(CpuState *c) {
  uint8_t device = sndv::music_device.get();
  if (device == sndv::kDeviceAdlib || device == sndv::kDeviceSpeaker) {
    if (device == sndv::kDeviceAdlib) {
      set_handler(sndv::channel_handler, kFmChannelHandler);
      game_call(c, f_1265_000E, 0x1265, 0x000E, {kFmPort});
    } else {
      set_handler(sndv::channel_handler, kSpeakerChannelHandler);
    }
    set_handler(sndv::meta_handler, kSongMetaHandler);
    set_handler(sndv::sysex_handler, kSongSysexHandler);
  } else {
    mpu_command(c, kMpuReset);
    mpu_command(c, kMpuUartMode);
    set_handler(sndv::channel_handler, kMidiChannelHandler);
    set_handler(sndv::meta_handler, kMidiMetaHandler);
    set_handler(sndv::sysex_handler, kMidiSysexHandler);
  }
  game_call(c, f_030C_0002, kMusicCodeSeg, 0x0002);
  guest_retf(c);
  return 0;
}

int f_030C_16AA(CpuState *c) {
  uint16_t frame = c->sp;
  music_stop(c);
  uint8_t device = sndv::music_device.get();
  // Device 0 was chosen by a letter that names no device: no bank, no music.
  if (device >= sndv::kDeviceSpeaker && device <= sndv::kDeviceSc55) load_songs(c, kBankNames[device]);
  c->sp = frame;
  guest_retf(c);
  return 0;
}

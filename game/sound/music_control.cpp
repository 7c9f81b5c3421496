// The game's handle on its music: install the music timer once, play the
// song that `music_song` names, stop and silence the music device, and take
// it all down at quit.
#include "game/calls.h"
#include "game/crt_calls.h"
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "game/system/system.h"

namespace {

constexpr int kMidiChannels = 16;
constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kResetControllers = 0x79, kAllNotesOff = 0x7B;
constexpr uint16_t kGameDivisor = 0x4000;

// The same controller message on every MIDI channel, in channel order.
void control_all_channels(CpuState *c, uint8_t controller, uint32_t at) {
  for (int ch = 0; ch < kMidiChannels; ++ch) {
    mpu_write(c, static_cast<uint8_t>(kControlChange + ch));
    mpu_write(c, controller);
    mpu_write(c, 0);
    rt_poll_tick(c, at);
  }
}

void silence_fm(CpuState *c) {
  for (int v = 0; v < sndv::kFmVoices; ++v) {
    sndv::fm_channel_velocity(v).set(0);
    fm_volume(c, static_cast<uint16_t>(v), 0);
    fm_note_off(c, static_cast<uint16_t>(v));
    rt_poll_tick(c, image_addr(kMusicCodeSeg, 0x0475));
  }
}

// A song left playing into the next screen (the opening's into the title)
// is still read by the music interrupt after its screen released it: its
// block stays allocated until the music stops, so that nothing loaded
// meanwhile takes its memory.
FarPtr g_held_song{0, 0};

void release_held_song(CpuState *c) {
  if (far_is_null(g_held_song)) return;
  crt_ffree(c, g_held_song);
  g_held_song = FarPtr{0, 0};
}

}  // namespace

// The block the music interrupt reads: every track's read pointer lies in
// the playing song, of which only the offset moves.
bool music_hold_song(CpuState *c, FarPtr song) {
  if (sndv::music_playing.get() == 0 || far_is_null(song) || song.seg != sndv::track_ptr(0).get().seg) return false;
  release_held_song(c);
  g_held_song = song;
  return true;
}

int f_030C_0002(CpuState *c) {
  if (sndv::music_timer_installed.get() == 0) {
    game_call(c, f_1337_0064, sndv::kMusicTimerSeg, 0x0064);
    sndv::music_timer_installed.set(1);
  }
  guest_retf(c);
  return 0;
}

int f_030C_002C(CpuState *c) {
  uint16_t started = 0;
  if (sndv::music_timer_installed.get() != 0) {
    music_stop(c);
    int n = sndv::music_song.get();
    // A song number past the table or a song not loaded plays nothing.
    FarPtr song = n < sndv::kSongCount ? sndv::song_block(n).get() : FarPtr{0, 0};
    if (!far_is_null(song)) {
      game_call(c, f_030C_030C, kMusicCodeSeg, 0x030C, {song.off, song.seg});
      sndv::music_loop.set(sndv::song_loop(n).get());
      control_all_channels(c, kResetControllers, image_addr(kMusicCodeSeg, 0x002C));
      game_call(c, f_030C_040C, kMusicCodeSeg, 0x040C);
      started = 1;
    }
  }
  c->ax = started;
  guest_retf(c);
  return 0;
}

int f_030C_00D5(CpuState *c) {
  music_stop(c);
  if (sndv::music_timer_installed.get() != 0) game_call(c, f_1337_00AC, sndv::kMusicTimerSeg, 0x00AC);
  sndv::music_timer_installed.set(0);
  game_call(c, f_1129_0000, 0x1129, 0x0000);
  game_call(c, f_113E_0056, 0x113E, 0x0056);
  guest_retf(c);
  return 0;
}

int f_030C_0475(CpuState *c) {
  sndv::music_playing.set(0);
  // A song whose screen released it while it still played kept its block
  // until now, so that nothing loaded meanwhile could take its memory.
  release_held_song(c);
  game_call(c, f_030C_0537, kMusicCodeSeg, 0x0537);
  switch (sndv::music_device.get()) {
    case sndv::kDeviceAdlib:
      silence_fm(c);
      break;
    case sndv::kDeviceSpeaker:
      game_call(c, f_0E0C_0090, 0x0E0C, 0x0090, {0});
      break;
    default:
      control_all_channels(c, kAllNotesOff, image_addr(kMusicCodeSeg, 0x0475));
      break;
  }
  guest_retf(c);
  return 0;
}

int f_030C_0537(CpuState *c) {
  game_call(c, f_1337_0040, sndv::kMusicTimerSeg, 0x0040, {kGameDivisor});
  guest_retf(c);
  return 0;
}

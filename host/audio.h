// The host mixer: OPL FM chip, PC speaker, voice clips and arranged music
// into one 16-bit stereo stream, on the SDL audio thread or, without a
// device, rendered by the poll on the main thread.
#pragma once
#include <atomic>
#include <cstdint>

struct AudioStats {
  uint32_t opl_writes;
  uint32_t opl_dropped;
  uint32_t voice_clips;
  uint32_t voice_frames;
};

// A decoded voice: 8-bit unsigned mono PCM (80h is silence) in its own
// malloc'd copy. Whoever holds the record frees the bytes and the record.
struct VoiceClip {
  uint8_t *data;
  uint32_t length;
  uint32_t rate_hz;
};

// OPL register writes travel from the main thread to the mixer through a
// single-producer single-consumer ring: entries are (register << 8) | value.
constexpr uint32_t kOplRingSize = 8192;
extern uint32_t g_ring[kOplRingSize];
extern std::atomic<uint32_t> ring_write;
extern std::atomic<uint32_t> ring_read;
extern AudioStats audio_counts;

void audio_opl_write(int reg, int value);
uint8_t audio_opl_status();
// Empties the ring and clears the status and counters.
void audio_opl_reset();

// Resets the chip for `rate` (44100 when 0 or less) and, with open_device,
// opens and starts the SDL playback device. 0 on success, -1 without a device.
int audio_init(int rate, int open_device);
void audio_shutdown();
int audio_sample_rate();
// 1 while a playback device renders on its own thread; otherwise the poll
// must call audio_render to keep the sound moving.
int audio_has_device();

// Fills `frames` interleaved stereo frames (left, right).
void audio_render(int16_t *out, int frames);
void sdl_cb(void *user, uint8_t *stream, int len);

// Posts a copy of the samples; a rate of 0 plays at 8000 Hz.
void audio_voice_play(const uint8_t *samples, uint32_t count, uint32_t rate_hz);
void audio_voice_stop();
// 1 from a post until the mixer has finished or dropped every posted clip.
int audio_voice_busy();

// Percent, clamped to 0..100.
void audio_set_master_volume(int percent);
void audio_set_music_volume(int percent);
void audio_set_sfx_volume(int percent);
void audio_set_voice_volume(int percent);
int audio_get_master_volume();
int audio_get_music_volume();
int audio_get_sfx_volume();
int audio_get_voice_volume();

AudioStats audio_stats();

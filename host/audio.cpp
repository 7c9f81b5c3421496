/*
 * Mixes the FM chip, the PC speaker tone, one voice clip and, while one plays, the arranged music
 * track into 16-bit stereo, block by block. The main thread queues OPL register writes in the ring
 * and posts or stops clips through atomic slots. Each audio_render first drains the ring into the
 * chip, then takes the clip requests, reads the four volumes once and renders blocks of at most
 * 512 frames. An arranged track replaces the FM output, while the voice and the speaker are added
 * on top of either. audio_init must run first; open_device may then move the rate to what SDL
 * grants and reset the chip again.
 */
#include "host/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/enhanced_music.h"
#include "host/opl_chip.h"
#include "runtime/ports.h"

opl3_chip g_chip;

namespace {

constexpr int kDefaultRateHz = 44100;
// Largest block render_block fills at once; it also sizes the buffer asked of SDL.
constexpr int kBlockFrames = 512;
constexpr uint32_t kDefaultVoiceRateHz = 8000;
constexpr int kFullVolume = 100;

constexpr int kRegRhythm = 0xBD;
constexpr int kRegKeyOnFirst = 0xB0;
constexpr int kRegKeyOnLast = 0xB8;
constexpr int kKeyOnBit = 0x20;

// A tone's pitch is this clock over the channel-2 reload, e.g. reload 1193 gives 1000 Hz.
constexpr uint32_t kPitClockHz = 1193182;
// Both bits of port 61h must be set for the speaker to sound.
constexpr uint8_t kSpeakerGate = 0x03;
// Reload 60 gives about 19886 Hz and 59659 about 20 Hz; reloads outside this range stay silent.
constexpr uint16_t kSpeakerReloadMin = 60;
constexpr uint16_t kSpeakerReloadMax = 59659;
constexpr int kSpeakerLevel = 2000;

int audio_rate = kDefaultRateHz;
SDL_AudioDeviceID audio_device;

// Handing a clip over by exchange gives it to exactly one side, which then owns and frees it.
std::atomic<VoiceClip *> voice_pending;
std::atomic<int> voice_stop_request;
// A clip is live from its post until the mixer ends it or a later post or
// stop discards it; the two counts make "busy" exact across both threads.
std::atomic<uint32_t> voice_posted;
std::atomic<uint32_t> voice_retired;
// Owned by the mixer alone; voice_pos and voice_step are 32.32 fixed point in clip samples.
VoiceClip *voice_current;
uint64_t voice_pos;
uint64_t voice_step;

// The top bit picks the half of the square wave, so the phase wraps without a test.
uint32_t speaker_phase;

// Set from the main thread, read once per audio_render.
std::atomic<int> vol_master{kFullVolume};
std::atomic<int> vol_music{kFullVolume};
std::atomic<int> vol_sfx{kFullVolume};
std::atomic<int> vol_voice{kFullVolume};

// ---- FM chip ----

constexpr int kFirstSlot = 1;
constexpr int kSecondSlot = 2;
constexpr int kBothSlots = kFirstSlot | kSecondSlot;

// The BDh bit of one rhythm voice, its channel and which of its operators it uses.
struct RhythmVoice {
  uint8_t bit;
  uint8_t channel;
  uint8_t slots;
};

// Bass drum, snare, tom-tom, cymbal, hi-hat.
constexpr RhythmVoice kRhythmVoices[] = {
    {0x10, 6, kBothSlots}, {0x08, 7, kSecondSlot}, {0x04, 8, kFirstSlot},
    {0x02, 8, kSecondSlot}, {0x01, 7, kFirstSlot},
};

// Puts the chosen operators' envelopes straight into release.
void force_release(int channel, int slots) {
  opl3_channel &ch = g_chip.channel[channel];
  if (slots & kFirstSlot) ch.slots[0]->eg_gen = kOplEgRelease;
  if (slots & kSecondSlot) ch.slots[1]->eg_gen = kOplEgRelease;
}

// A keyed-off operator must start its release at once, not when the chip
// would get round to it, or the game's short notes smear into each other.
void release_after_write(int reg, int value) {
  int low = reg & 0xFF;
  // Each rhythm voice whose bit is clear is released; e.g. value 30h keeps the bass drum (10h) and
  // releases the other four.
  if (low == kRegRhythm) {
    for (const RhythmVoice &r : kRhythmVoices)
      if (!(value & r.bit)) force_release(r.channel, r.slots);
  } else if (low >= kRegKeyOnFirst && low <= kRegKeyOnLast && !(value & kKeyOnBit)) {
    // The low nibble is the channel: B3h releases both operators of channel 3.
    force_release(reg & 0x0F, kBothSlots);
  }
}

// The consumer side: the acquire load makes every entry written before the index visible, and the
// release store lets the producer reuse the slots. Entries are applied in order, so each forced
// release follows its own register write.
void drain_ring() {
  uint32_t r = ring_read.load(std::memory_order_relaxed);
  uint32_t w = ring_write.load(std::memory_order_acquire);
  for (uint32_t i = r; i != w; ++i) {
    // Indices run free and wrap; masking works because the ring size is a power of two.
    uint32_t e = g_ring[i & (kOplRingSize - 1)];
    int reg = int(e >> 8), value = int(e & 0xFF);
    OPL3_WriteReg(&g_chip, uint16_t(reg), uint8_t(value));
    release_after_write(reg, value);
  }
  ring_read.store(w, std::memory_order_release);
}

// ---- voice clips ----

void voice_clip_free(VoiceClip *clip) {
  std::free(clip->data);
  std::free(clip);
}

VoiceClip *voice_clip_new(const uint8_t *samples, uint32_t count, uint32_t rate_hz) {
  auto *clip = static_cast<VoiceClip *>(std::malloc(sizeof(VoiceClip)));
  if (!clip) return nullptr;
  // At least one byte is allocated, so an empty clip still has a buffer; on failure nothing leaks.
  clip->data = static_cast<uint8_t *>(std::malloc(std::max<uint32_t>(count, 1)));
  if (!clip->data) {
    std::free(clip);
    return nullptr;
  }
  if (count) std::memcpy(clip->data, samples, count);
  clip->length = count;
  clip->rate_hz = rate_hz ? rate_hz : kDefaultVoiceRateHz;
  return clip;
}

// Every retire matches one post, so busy falls to 0 once each posted clip is gone.
void voice_retire(VoiceClip *clip) {
  voice_clip_free(clip);
  voice_retired.fetch_add(1);
}

void voice_drop_current() {
  if (!voice_current) return;
  voice_retire(voice_current);
  voice_current = nullptr;
}

// The stop is taken before the pending clip, so a clip posted after a stop still plays.
void voice_take_requests() {
  if (voice_stop_request.exchange(0)) voice_drop_current();
  VoiceClip *next = voice_pending.exchange(nullptr);
  if (next) {
    voice_drop_current();
    voice_current = next;
    voice_pos = 0;
  }
  // E.g. an 8000 Hz clip at 44100 Hz steps about 0.18 sample per frame, each sample lasting about
  // 5.5 frames.
  voice_step = voice_current ? (uint64_t(voice_current->rate_hz) << 32) / uint64_t(audio_rate) : 0;
}

// Used only while no device thread renders: before the device opens and after it closes.
void voice_discard_all() {
  VoiceClip *pending = voice_pending.exchange(nullptr);
  if (pending) voice_retire(pending);
  voice_drop_current();
  voice_stop_request.store(0);
}

// ---- mixing ----

struct Levels {
  int master, music, sfx, voice;
};

// E.g. 1000 at 50 percent gives 500.
inline int scale(int sample, int percent) { return percent == kFullVolume ? sample : sample * percent / 100; }

int voice_sample(int percent) {
  if (!voice_current) return 0;
  uint64_t at = voice_pos >> 32;
  // The clip ends as soon as the position passes its last sample and is retired at once.
  if (at >= voice_current->length) {
    voice_drop_current();
    return 0;
  }
  // Unsigned samples centred on 128: 128 gives 0, 255 gives 16256, 0 gives -16384.
  int v = (voice_current->data[at] - 128) * 128;
  voice_pos += voice_step;
  ++audio_counts.voice_frames;
  return scale(v, percent);
}

struct SpeakerTone {
  bool sounding;
  uint32_t step;
};

// Port 61h and channel 2 belong to the main thread; a stale read only
// moves a tone change by one block.
SpeakerTone speaker_tone() {
  uint8_t gate = g_io.port61.load(std::memory_order_relaxed);
  uint16_t reload = g_io.pit_reload[2].load(std::memory_order_relaxed);
  // The phase is reset so the next tone starts from the same half of the wave.
  if ((gate & kSpeakerGate) != kSpeakerGate || reload < 2) {
    speaker_phase = 0;
    return {false, 0};
  }
  if (reload < kSpeakerReloadMin || reload > kSpeakerReloadMax) return {false, 0};
  uint64_t hz = kPitClockHz / reload;
  // Step is the pitch times 2^32 over the rate: 1000 Hz at 44100 Hz makes one period about every
  // 44 frames.
  return {true, uint32_t((hz << 32) / uint64_t(audio_rate))};
}

int speaker_sample(const SpeakerTone &tone, int percent) {
  if (!tone.sounding) return 0;
  int s = int32_t(speaker_phase) < 0 ? kSpeakerLevel : -kSpeakerLevel;
  speaker_phase += tone.step;
  return scale(s, percent);
}

inline int16_t clamp16(int v) { return int16_t(std::clamp(v, -32768, 32767)); }

// frames must not exceed kBlockFrames, the size of the music buffer.
void render_block(int16_t *out, int frames, const Levels &lv, bool track) {
  int16_t music[2 * kBlockFrames];
  if (track) enhanced_music_render(music, uint32_t(frames));
  SpeakerTone tone = speaker_tone();
  for (int i = 0; i < frames; ++i) {
    int16_t fm[2];
    // The chip is advanced even when the track replaces its output, so its timing keeps pace.
    OPL3_GenerateResampled(&g_chip, fm);
    const int16_t *m = track ? music + 2 * i : fm;
    int extra = voice_sample(lv.voice) + speaker_sample(tone, lv.sfx);
    // Music is scaled, voice and speaker added, then master scales the sum: music 20000 at 50 plus
    // 5000 gives 15000; the clamp catches overflow.
    out[2 * i] = clamp16(scale(scale(m[0], lv.music) + extra, lv.master));
    out[2 * i + 1] = clamp16(scale(scale(m[1], lv.music) + extra, lv.master));
  }
}

// E.g. 150 becomes 100 and -5 becomes 0.
void set_volume(std::atomic<int> &vol, int percent) { vol.store(std::clamp(percent, 0, kFullVolume)); }

int open_device() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return -1;
  SDL_AudioSpec want{}, have{};
  want.freq = audio_rate;
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  want.samples = kBlockFrames;
  want.callback = sdl_cb;
  audio_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  // The subsystem is shut again so a failed open leaves nothing running.
  if (!audio_device) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return -1;
  }
  // Chip and voice steps follow the rate actually granted.
  if (have.freq != audio_rate) {
    audio_rate = have.freq;
    OPL3_Reset(&g_chip, uint32_t(audio_rate));
  }
  SDL_PauseAudioDevice(audio_device, 0);
  return 0;
}

}  // namespace

// With open 0 no device exists and the caller must drive audio_render itself.
int audio_init(int rate, int open) {
  audio_rate = rate > 0 ? rate : kDefaultRateHz;
  OPL3_Reset(&g_chip, uint32_t(audio_rate));
  audio_opl_reset();
  speaker_phase = 0;
  voice_discard_all();
  if (!open) return 0;
  return open_device();
}

// Closing the device first stops the callback, so the discard below cannot race the mixer.
void audio_shutdown() {
  if (audio_device) {
    SDL_CloseAudioDevice(audio_device);
    audio_device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  voice_discard_all();
}

int audio_sample_rate() { return audio_rate; }

int audio_has_device() { return audio_device != 0; }

void audio_render(int16_t *out, int frames) {
  drain_ring();
  voice_take_requests();
  const Levels lv{vol_master.load(), vol_music.load(), vol_sfx.load(), vol_voice.load()};
  const bool track = enhanced_music_is_playing() != 0;
  // E.g. 1100 frames render as 512, 512 and 76.
  for (int done = 0; done < frames; done += kBlockFrames)
    render_block(out + 2 * done, std::min(kBlockFrames, frames - done), lv, track);
}

// Each stereo frame is four bytes.
void sdl_cb(void *, uint8_t *stream, int len) { audio_render(reinterpret_cast<int16_t *>(stream), len / 4); }

// On allocation failure nothing is posted and busy is unchanged; a clip still pending is replaced
// and retired here.
void audio_voice_play(const uint8_t *samples, uint32_t count, uint32_t rate_hz) {
  VoiceClip *clip = voice_clip_new(samples, count, rate_hz);
  if (!clip) return;
  // Counted before it is published, so the mixer can never retire it first.
  voice_posted.fetch_add(1);
  VoiceClip *replaced = voice_pending.exchange(clip);
  if (replaced) voice_retire(replaced);
  ++audio_counts.voice_clips;
}

void audio_voice_stop() {
  VoiceClip *pending = voice_pending.exchange(nullptr);
  if (pending) voice_retire(pending);
  // The mixer drops the playing clip at its next request take.
  voice_stop_request.store(1);
}

int audio_voice_busy() { return voice_posted.load() != voice_retired.load(); }

void audio_set_master_volume(int percent) { set_volume(vol_master, percent); }
void audio_set_music_volume(int percent) { set_volume(vol_music, percent); }
void audio_set_sfx_volume(int percent) { set_volume(vol_sfx, percent); }
void audio_set_voice_volume(int percent) { set_volume(vol_voice, percent); }
int audio_get_master_volume() { return vol_master.load(); }
int audio_get_music_volume() { return vol_music.load(); }
int audio_get_sfx_volume() { return vol_sfx.load(); }
int audio_get_voice_volume() { return vol_voice.load(); }

AudioStats audio_stats() { return audio_counts; }

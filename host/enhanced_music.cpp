#include "host/enhanced_music.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <strings.h>

#include "host/audio.h"
#include "host/ogg_track.h"
#include "runtime/host_file.h"

namespace {

enum MusicMode { kModeNone = 0, kModeOgg = 1, kModeWav = 2 };

constexpr int kChannels = 2;
constexpr int kFrameBytes = 4;
constexpr int kSongCount = 20;
constexpr size_t kExtensionChars = 4;

int g_enabled = 1;
int g_verbose;
char g_music_dir[kTrackPathSize] = "enhanced_music";

// Guards the track below; music_mode is also read alone as a quick test.
SDL_mutex *music_mutex;
std::atomic<int> music_mode{kModeNone};
OggTrack *music_ogg;
int16_t *music_wav;
uint32_t music_wav_frames;
uint32_t music_wav_pos;
// The file of the track that plays (main thread only).
char music_path[kTrackPathSize];

// Track names by the game's own song numbers; null: numbered files only.
const char *const kTrackNames[kSongCount] = {
    nullptr,  "boss",   "stage_clear", "gameover", "title",  "stage1", "stage2",
    "stage3", "stage4", "stage5",      "stage6",   nullptr,  nullptr,  "intro",
    "intro",  "intro",  "intro",       "ending",   "ending", nullptr,
};

const char *const kFallbackFolders[] = {
    "enhanced_music",
    "kez-torvin/enhanced_music",
    "KezTorvin.app/Contents/Resources/enhanced_music",
    "../Resources/enhanced_music",
};

const char *const kNumberedForms[] = {"%s/track_%02d.%s", "%s/track%02d.%s", "%s/track_%d.%s",
                                      "%s/track%d.%s",    "%s/%02d.%s",      "%s/%d.%s"};
const char *const kExtensions[] = {"ogg", "wav"};

// A folder counts as holding tracks when one of the usual first songs is
// there under its name or its number.
const char *const kProbeTracks[] = {
    "title.ogg",    "title.wav",    "stage1.ogg",  "stage1.wav", "intro.ogg", "intro.wav",
    "track_01.ogg", "track_01.wav", "track01.ogg", "track01.wav", "01.ogg",   "01.wav",
};

// A FIFO under a track's name would block the game when its song starts.
bool file_opens(const char *path) {
  FILE *f = host_fopen_regular(path, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// Forms a candidate and tries it; a path too long for the buffer is not
// tried at all, as its cut form could name another file.
bool try_path(char *out, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(out, kTrackPathSize, fmt, ap);
  va_end(ap);
  return n > 0 && n < kTrackPathSize && file_opens(out);
}

bool try_named(char *out, const char *dir, const char *name) {
  for (const char *ext : kExtensions)
    if (try_path(out, "%s/%s.%s", dir, name, ext)) return true;
  return false;
}

bool try_numbered(char *out, const char *dir, int song) {
  for (const char *ext : kExtensions)
    for (const char *form : kNumberedForms)
      if (try_path(out, form, dir, song, ext)) return true;
  return false;
}

bool has_extension(const char *path, const char *ext) {
  size_t n = std::strlen(path);
  return n > kExtensionChars && strcasecmp(path + n - kExtensionChars, ext) == 0;
}

void ensure_mutex() {
  if (!music_mutex) music_mutex = SDL_CreateMutex();
}

// Drops the current track; the caller holds the lock when one exists.
void release_track() {
  music_mode.store(kModeNone);
  ogg_track_close(music_ogg);
  music_ogg = nullptr;
  std::free(music_wav);
  music_wav = nullptr;
  music_wav_frames = 0;
  music_wav_pos = 0;
}

void refuse(const char *path, const char *why) {
  if (g_verbose) std::fprintf(stderr, "arranged track %s refused: %s\n", path, why);
}

// Converts the loaded samples in a buffer of the converter's size: null
// with the samples in *pcm, or why they cannot be converted.
const char *convert_wav(const SDL_AudioSpec &wav_format, const Uint8 *data, Uint32 bytes, int16_t **pcm,
                        uint32_t *frames) {
  SDL_AudioCVT cvt{};
  if (SDL_BuildAudioCVT(&cvt, wav_format.format, wav_format.channels, wav_format.freq, AUDIO_S16LSB, kChannels,
                        audio_sample_rate()) < 0)
    return "its sample format cannot be converted";
  uint64_t room = uint64_t(bytes) * uint64_t(cvt.len_mult);
  if (room > uint64_t(INT_MAX)) return "too long to convert";
  cvt.buf = static_cast<Uint8 *>(std::malloc(room));
  if (!cvt.buf) return "no memory to convert it";
  std::memcpy(cvt.buf, data, bytes);
  cvt.len = static_cast<int>(bytes);
  if (SDL_ConvertAudio(&cvt) != 0) {
    std::free(cvt.buf);
    return "its sample format cannot be converted";
  }
  *frames = static_cast<uint32_t>(cvt.len_cvt / kFrameBytes);
  *pcm = reinterpret_cast<int16_t *>(cvt.buf);
  return nullptr;
}

// The whole file as 16-bit stereo at the mixer's rate: null, or why not.
// A track with no samples would loop over nothing.
const char *load_wav(const char *path, int16_t **pcm, uint32_t *frames) {
  SDL_AudioSpec wav_format;
  Uint8 *data = nullptr;
  Uint32 bytes = 0;
  if (!SDL_LoadWAV_RW(SDL_RWFromFile(path, "rb"), 1, &wav_format, &data, &bytes)) return SDL_GetError();
  const char *why = bytes == 0 || !data ? "it holds no sound" : convert_wav(wav_format, data, bytes, pcm, frames);
  SDL_FreeWAV(data);
  return why;
}

// Prepares the file's track outside the lock (a WAV is converted whole)
// and hands it to the mixer under it.
int start_track(const char *path) {
  OggTrack *ogg = nullptr;
  int16_t *wav = nullptr;
  uint32_t wav_frames = 0;
  int mode = kModeNone;
  const char *why = "neither .ogg nor .wav";
  if (has_extension(path, ".ogg")) {
    ogg = ogg_track_open(host_fopen_regular(path, "rb"), audio_sample_rate());
    why = ogg ? nullptr : "not an Ogg Vorbis stream that can be played";
    mode = kModeOgg;
  } else if (has_extension(path, ".wav")) {
    why = load_wav(path, &wav, &wav_frames);
    mode = kModeWav;
  }
  if (why) {
    refuse(path, why);
    return 0;
  }
  SDL_LockMutex(music_mutex);
  music_ogg = ogg;
  music_wav = wav;
  music_wav_frames = wav_frames;
  music_wav_pos = 0;
  music_mode.store(mode);
  SDL_UnlockMutex(music_mutex);
  std::snprintf(music_path, sizeof music_path, "%s", path);
  return 1;
}

void render_wav(int16_t *out, uint32_t frames) {
  if (music_wav_frames == 0) {
    std::fill(out, out + kChannels * frames, int16_t(0));
    return;
  }
  for (uint32_t done = 0; done < frames;) {
    if (music_wav_pos >= music_wav_frames) music_wav_pos = 0;
    uint32_t n = std::min(frames - done, music_wav_frames - music_wav_pos);
    std::copy_n(music_wav + kChannels * music_wav_pos, kChannels * n, out + kChannels * done);
    music_wav_pos += n;
    done += n;
  }
}

}  // namespace

void enhanced_music_init(const char *dir) {
  ensure_mutex();
  if (dir && dir[0]) std::snprintf(g_music_dir, sizeof g_music_dir, "%s", dir);
}

void enhanced_music_set_enabled(int on) {
  g_enabled = on;
  if (!on) enhanced_music_stop();
}

int enhanced_music_is_enabled() { return g_enabled; }

void enhanced_music_set_verbose(int on) { g_verbose = on; }

int find_track_file(int song, const char *name, char *out) {
  if (!name && song >= 0 && song < kSongCount) name = kTrackNames[song];
  if (song < 0 && !name) return 0;
  const char *folders[1 + std::size(kFallbackFolders)] = {g_music_dir};
  std::copy(std::begin(kFallbackFolders), std::end(kFallbackFolders), folders + 1);
  for (const char *dir : folders) {
    if (!dir[0]) continue;
    if (name && try_named(out, dir, name)) return 1;
    if (song >= 0 && try_numbered(out, dir, song)) return 1;
  }
  return 0;
}

int enhanced_music_play_track(int song) {
  if (!g_enabled) return 0;
  char path[kTrackPathSize];
  if (!find_track_file(song, nullptr, path)) {
    enhanced_music_stop();
    return 0;
  }
  if (music_mode.load() != kModeNone && std::strcmp(path, music_path) == 0) return 1;
  return enhanced_music_play_name(path);
}

int enhanced_music_play_name(const char *path_or_name) {
  if (!g_enabled) return 0;
  ensure_mutex();
  char found[kTrackPathSize];
  const char *path = path_or_name;
  if (!path || !file_opens(path)) {
    if (!path || !find_track_file(-1, path, found)) {
      enhanced_music_stop();
      return 0;
    }
    path = found;
  }
  enhanced_music_stop();
  return start_track(path);
}

void enhanced_music_stop() {
  if (!music_mutex) return;
  SDL_LockMutex(music_mutex);
  release_track();
  SDL_UnlockMutex(music_mutex);
  music_path[0] = '\0';
}

int enhanced_music_is_playing() { return music_mode.load() != kModeNone; }

void enhanced_music_render(int16_t *out, uint32_t frames) {
  if (!music_mutex || music_mode.load() == kModeNone) {
    std::fill(out, out + kChannels * frames, int16_t(0));
    return;
  }
  SDL_LockMutex(music_mutex);
  switch (music_mode.load()) {
    case kModeOgg:
      ogg_track_read(music_ogg, out, frames);
      break;
    case kModeWav:
      render_wav(out, frames);
      break;
    default:
      std::fill(out, out + kChannels * frames, int16_t(0));
  }
  SDL_UnlockMutex(music_mutex);
}

int enhanced_music_has_tracks(const char *dir) {
  if (!dir || !dir[0]) dir = g_music_dir;
  char path[kTrackPathSize];
  for (const char *name : kProbeTracks)
    if (try_path(path, "%s/%s", dir, name)) return 1;
  return 0;
}

void enhanced_music_shutdown() {
  enhanced_music_stop();
  SDL_DestroyMutex(music_mutex);
  music_mutex = nullptr;
}

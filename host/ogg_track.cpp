#include "host/ogg_track.h"

#include <algorithm>
#include <new>

#include "host/vorbis_check.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace {

constexpr int kDecodeFrames = 512;
constexpr int kChannels = 2;
constexpr int kFracBits = 32;
constexpr uint64_t kOne = uint64_t(1) << kFracBits;
constexpr int kBlendBits = 16;
// Far above any real recording; a crafted rate would make every output
// frame skip through thousands of source frames.
constexpr unsigned kMaxSourceRateHz = 192000;

}  // namespace

// Linear interpolation between the source frames `prev` and `next`; `phase`
// is the position between them in 32.32 fixed point.
struct OggTrack {
  stb_vorbis *vorbis;
  uint64_t step;
  uint64_t phase;
  int16_t prev[kChannels];
  int16_t next[kChannels];
  int16_t block[kChannels * kDecodeFrames];
  int block_frames;
  int block_pos;
  bool ended;
};

namespace {

int decode_block(OggTrack *t) {
  return stb_vorbis_get_samples_short_interleaved(t->vorbis, kChannels, t->block, kChannels * kDecodeFrames);
}

// The next source frame; at the end of the stream it starts again once.
bool pull_frame(OggTrack *t, int16_t frame[kChannels]) {
  if (t->block_pos >= t->block_frames) {
    int n = decode_block(t);
    if (n <= 0 && stb_vorbis_seek_start(t->vorbis)) n = decode_block(t);
    if (n <= 0) return false;
    t->block_frames = n;
    t->block_pos = 0;
  }
  std::copy_n(t->block + kChannels * t->block_pos++, kChannels, frame);
  return true;
}

// Moves past the source frames that the output position has left behind.
void advance(OggTrack *t) {
  t->phase += t->step;
  while (t->phase >= kOne && !t->ended) {
    t->phase -= kOne;
    std::copy_n(t->next, kChannels, t->prev);
    t->ended = !pull_frame(t, t->next);
  }
}

}  // namespace

OggTrack *ogg_track_open(FILE *f, int out_rate_hz) {
  if (!f) return nullptr;
  long start = std::ftell(f);
  if (start < 0 || !vorbis_headers_ok(f) || std::fseek(f, 0, SEEK_END) != 0) {
    std::fclose(f);
    return nullptr;
  }
  long end = std::ftell(f);
  if (end < start || std::fseek(f, start, SEEK_SET) != 0) {
    std::fclose(f);
    return nullptr;
  }
  int error = 0;
  stb_vorbis *v = stb_vorbis_open_file_section(f, 1, &error, nullptr, static_cast<unsigned>(end - start));
  if (!v) return nullptr;
  stb_vorbis_info info = stb_vorbis_get_info(v);
  OggTrack *t = new (std::nothrow) OggTrack{};
  if (!t || out_rate_hz <= 0 || info.sample_rate > kMaxSourceRateHz) {
    delete t;
    stb_vorbis_close(v);
    return nullptr;
  }
  t->vorbis = v;
  t->step = (uint64_t(info.sample_rate) << kFracBits) / uint64_t(out_rate_hz);
  t->ended = !pull_frame(t, t->prev) || !pull_frame(t, t->next);
  return t;
}

void ogg_track_read(OggTrack *t, int16_t *out, uint32_t frames) {
  for (uint32_t i = 0; i < frames; ++i) {
    if (t->ended) {
      std::fill(out + kChannels * i, out + kChannels * frames, int16_t(0));
      return;
    }
    int64_t blend = static_cast<int64_t>(t->phase >> (kFracBits - kBlendBits));
    for (int ch = 0; ch < kChannels; ++ch) {
      int64_t a = t->prev[ch], b = t->next[ch];
      out[kChannels * i + ch] = static_cast<int16_t>(a + (((b - a) * blend) >> kBlendBits));
    }
    advance(t);
  }
}

void ogg_track_close(OggTrack *t) {
  if (!t) return;
  stb_vorbis_close(t->vorbis);
  delete t;
}

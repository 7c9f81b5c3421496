// libFuzzer target: arbitrary bytes as an arranged OGG track, through the
// header check, the decoder, the resampler and the loop at the stream's end.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "host/ogg_track.h"

namespace {

constexpr int kOutRateHz = 44100;
constexpr uint32_t kBlockFrames = 512;
// Enough blocks to pass the end of a short stream and loop a few times.
constexpr int kBlocks = 48;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  OggTrack *t = ogg_track_open(f, kOutRateHz);
  if (!t) return 0;
  int16_t out[2 * kBlockFrames];
  for (int i = 0; i < kBlocks; ++i) ogg_track_read(t, out, kBlockFrames);
  ogg_track_close(t);
  return 0;
}

// A voice chain whose repeat blocks would make one clip play for minutes
// is cut at the driver's bound on a clip's playing time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "host/ctvoice.h"
#include "runtime/memory.h"
#include "tests/support/testkit.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kSeg = 0x3000;

struct LengthCase {
  const char *what;
  Bytes chain;
  uint32_t rate_hz;
};

TEST(VocLength, AClipPlaysAtMostTheBoundAtItsRate) {
  // FFFEh repeats of 65,536 silent bytes.
  const Bytes repeat = {6, 2, 0, 0, 0xFE, 0xFF};
  const Bytes repeat_end = {7, 0, 0, 0};
  const Bytes end = {0};
  auto looping_silence = [&](uint8_t tc) {
    Bytes c = repeat;
    c.insert(c.end(), {3, 3, 0, 0, 0xFF, 0xFF, tc});
    c.insert(c.end(), repeat_end.begin(), repeat_end.end());
    c.insert(c.end(), end.begin(), end.end());
    return c;
  };
  // 60,000 bytes a turn with no rate anywhere: the default's.
  Bytes unrated = repeat;
  unrated.insert(unrated.end(), {2, 0x60, 0xEA, 0});
  unrated.resize(unrated.size() + 60000, 0x42);
  unrated.insert(unrated.end(), repeat_end.begin(), repeat_end.end());
  unrated.insert(unrated.end(), end.begin(), end.end());
  const LengthCase cases[] = {
      {"lowest rate", looping_silence(0x00), 3906},
      {"10 kHz", looping_silence(0x9C), 10000},
      {"default rate", unrated, 8000},
  };
  for (const LengthCase &k : cases) {
    SCOPED_TRACE(k.what);
    kit_reset();
    for (size_t i = 0; i < k.chain.size(); ++i) mem_write_lin(uint32_t(lin_addr(kSeg, 0) + i), k.chain[i]);
    VoiceClip clip = voc_decode(kSeg, 0);
    EXPECT_EQ(clip.rate_hz, k.rate_hz);
    EXPECT_EQ(clip.length, k.rate_hz * 30);
    std::free(clip.data);
  }
}

}  // namespace

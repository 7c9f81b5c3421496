// The start-up check that every clip loads into the work buffer: the load
// reads a clip's signed size as an unsigned count.
#include <gtest/gtest.h>

#include "game/sound/sound_vars.h"
#include "game/system/system_vars.h"

namespace {

struct SizeCase {
  int16_t size;
  bool fits;
};

TEST(VoiceClipSize, TheSizeAsTheLoadReadsItMustFitTheWorkBuffer) {
  const SizeCase cases[] = {
      {1, true},
      {17423, true},
      {32767, true},
      {0, false},
      // Read as 64,000 bytes: exactly the buffer.
      {-1536, true},
      {-1535, false},
      {-1, false},
  };
  for (const SizeCase &k : cases)
    EXPECT_EQ(sndv::voice_clip_fits(k.size, sysv::kWorkBufferBytes), k.fits) << k.size;
}

}  // namespace

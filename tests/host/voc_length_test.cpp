// A voice chain that would play longer than the driver's bound on a clip's
// playing time is given up whole; one that plays up to the bound is kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "host/ctvoice.h"
#include "runtime/memory.h"
#include "tests/support/testkit.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kSeg = 0x3000;
constexpr uint8_t kNoRate = 0xFF;  // a time constant of FFh is never asked for here

void add(Bytes &c, std::initializer_list<uint8_t> bytes) { c.insert(c.end(), bytes); }

// `n` bytes of silence at time constant `tc`, set first by a sound block
// without samples; kNoRate: as many guest bytes in one block, no rate at all.
Bytes lasting(uint32_t n, uint8_t tc) {
  Bytes c;
  if (tc == kNoRate) {
    add(c, {2, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16)});
    c.resize(c.size() + n, 0x80);
  } else {
    add(c, {1, 2, 0, 0, tc, 0});
    uint32_t turns = n / 65536, rest = n % 65536;
    if (turns) {
      add(c, {6, 2, 0, 0, uint8_t(turns - 1), uint8_t((turns - 1) >> 8)});
      add(c, {3, 3, 0, 0, 0xFF, 0xFF, tc});
      add(c, {7, 0, 0, 0});
    }
    if (rest) add(c, {3, 3, 0, 0, uint8_t(rest - 1), uint8_t((rest - 1) >> 8), tc});
  }
  c.push_back(0);
  return c;
}

// FFFEh repeats of 65,536 silent bytes: 18 minutes at the lowest rate.
Bytes looping_silence(uint8_t tc) {
  return {6, 2, 0, 0, 0xFE, 0xFF, 3, 3, 0, 0, 0xFF, 0xFF, tc, 7, 0, 0, 0, 0};
}

// `n` guest bytes before any rate, then a sound block that sets one.
Bytes rated_after(uint32_t n, uint8_t tc) {
  Bytes c = lasting(n, kNoRate);
  c.pop_back();
  add(c, {1, 2, 0, 0, tc, 0, 0});
  return c;
}

// One more silent sample in a block of its own.
Bytes and_one_more(Bytes c, uint8_t tc) {
  c.pop_back();
  add(c, {3, 3, 0, 0, 0, 0, tc, 0});
  return c;
}

struct LengthCase {
  const char *what;
  Bytes chain;
  uint32_t rate_hz;
  uint32_t length;  // 0: given up as too long
};

TEST(VocLength, AClipLongerThanSixSecondsAtItsRateIsGivenUp) {
  const LengthCase cases[] = {
      {"3906 Hz, just under", lasting(23435, 0x00), 3906, 23435},
      {"3906 Hz, exactly 6 s", lasting(23436, 0x00), 3906, 23436},
      {"3906 Hz, just over", lasting(23437, 0x00), 3906, 0},
      {"default 8000 Hz, just under", lasting(47999, kNoRate), 8000, 47999},
      {"default 8000 Hz, exactly 6 s", lasting(48000, kNoRate), 8000, 48000},
      {"default 8000 Hz, just over", lasting(48001, kNoRate), 8000, 0},
      {"11111 Hz, just under", lasting(66665, 0xA6), 11111, 66665},
      {"11111 Hz, exactly 6 s", lasting(66666, 0xA6), 11111, 66666},
      {"11111 Hz, just over", lasting(66667, 0xA6), 11111, 0},
      {"11111 Hz, exactly 6 s and one block more", and_one_more(lasting(66666, 0xA6), 0xA6), 11111, 0},
      {"22222 Hz, exactly 6 s", lasting(133332, 0xD3), 22222, 133332},
      {"22222 Hz, just over", lasting(133333, 0xD3), 22222, 0},
      {"500000 Hz, exactly 6 s", lasting(3000000, 0xFE), 500000, 3000000},
      {"500000 Hz, just over", lasting(3000001, 0xFE), 500000, 0},
      // Too long at the default rate, not at the one a later block sets.
      {"rate set late, under", rated_after(50000, 0xA6), 11111, 50000},
      {"rate set late, over", rated_after(66667, 0xA6), 11111, 0},
      {"18 minutes at 3906 Hz", looping_silence(0x00), 3906, 0},
      {"7 minutes at 10 kHz", looping_silence(0x9C), 10000, 0},
  };
  for (const LengthCase &k : cases) {
    SCOPED_TRACE(k.what);
    kit_reset();
    for (size_t i = 0; i < k.chain.size(); ++i) mem_write_lin(uint32_t(lin_addr(kSeg, 0) + i), k.chain[i]);
    bool too_long = k.length != 0;  // the wrong answer, so a missing store shows
    VoiceClip clip = voc_decode(kSeg, 0, &too_long);
    EXPECT_EQ(clip.rate_hz, k.rate_hz);
    EXPECT_EQ(clip.length, k.length);
    EXPECT_EQ(too_long, k.length == 0);
    EXPECT_EQ(clip.data == nullptr, k.length == 0);
    std::free(clip.data);
  }
}

}  // namespace

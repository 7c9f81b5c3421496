/*
 * Tests voc_decode on voice chains written into guest memory. The builders below put together
 * blocks, each a type byte and a 24-bit little-endian length followed by a body, and end a chain
 * with one zero byte. place copies a chain to a linear address, and decode_at copies the decoded
 * clip into a vector before freeing it. Memory is reset before each test and before each table
 * case, so no bytes from an earlier chain sit behind a later one. Cases cover rates, silence,
 * repeats, the bound on block visits, the size cap and chains that run off the end of memory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/ctvoice.h"
#include "runtime/memory.h"
#include "tests/support/testkit.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kSeg = 0x3000;

// The length is stored low byte first in three bytes, so 0x110 becomes 10h 01h 00h. Anything above
// 24 bits is dropped.
Bytes header(uint8_t type, uint32_t length) {
  return {type, uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16)};
}

Bytes block(uint8_t type, const Bytes &body) {
  Bytes b = header(type, uint32_t(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// A type 1 body is a time constant, a codec byte, then the samples. The table expects the usual
// 1,000,000 / (256 − tc) rate, so A6h gives 1,000,000 / 90 = 11111 Hz and 9Ch gives 10000 Hz.
Bytes sound(uint8_t tc, uint8_t codec, const Bytes &samples) {
  Bytes body{tc, codec};
  body.insert(body.end(), samples.begin(), samples.end());
  return block(1, body);
}
Bytes more(const Bytes &samples) { return block(2, samples); }
// The count is stored minus one, so silence(99, …) decodes to 100 bytes of 80h.
Bytes silence(uint16_t count_minus_1, uint8_t tc) {
  return block(3, {uint8_t(count_minus_1), uint8_t(count_minus_1 >> 8), tc});
}
// The cases below expect a count of 3 to give four copies of the body and a count of 2 to give
// three. Both 0 and FFFFh give a single copy.
Bytes repeat(uint16_t count) { return block(6, {uint8_t(count), uint8_t(count >> 8)}); }
Bytes repeat_end() { return block(7, {}); }
// The terminator is a bare type byte with no length field.
Bytes end() { return {0}; }

Bytes chain(std::initializer_list<Bytes> blocks) {
  Bytes all;
  for (const Bytes &b : blocks) all.insert(all.end(), b.begin(), b.end());
  return all;
}

void place(uint32_t lin, const Bytes &bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) mem_write_lin(uint32_t(lin + i), bytes[i]);
}

struct Decoded {
  Bytes bytes;
  uint32_t rate_hz;
};

// The clip owns a malloc'd buffer, so its bytes are copied out before std::free. A clip with no
// length must also have a null data pointer.
Decoded decode_at(uint16_t seg, uint16_t off) {
  VoiceClip clip = voc_decode(seg, off);
  Decoded d{Bytes(clip.data, clip.data + clip.length), clip.rate_hz};
  if (!clip.length) {
    EXPECT_EQ(clip.data, nullptr);
  }
  std::free(clip.data);
  return d;
}

Decoded decode(const Bytes &bytes) {
  place(lin_addr(kSeg, 0), bytes);
  return decode_at(kSeg, 0);
}

class Voc : public testing::Test {
 protected:
  void SetUp() override { kit_reset(); }
};

struct ChainCase {
  const char *name;
  Bytes chain;
  Bytes expect;
  uint32_t rate_hz;
};

// A chain with no sound block decodes at the 8000 Hz default, and only the first time constant met
// sets the rate.
TEST_F(Voc, DecodesTheBlockTypes) {
  const ChainCase cases[] = {
      {"pcm", chain({sound(0xA6, 0, {1, 2, 3}), end()}), {1, 2, 3}, 11111},
      {"no rate", chain({more({9, 8}), end()}), {9, 8}, 8000},
      {"first rate wins", chain({sound(0x9C, 0, {1}), sound(0xA6, 0, {2}), end()}), {1, 2}, 10000},
      {"silence", chain({silence(3, 0x9C), more({7}), end()}), {0x80, 0x80, 0x80, 0x80, 7}, 10000},
      {"other codec sets rate only", chain({sound(0xA6, 4, {1, 2, 3}), more({5}), end()}), {5}, 11111},
      {"short sound block", chain({block(1, {0xA6}), block(0, {})}), {}, 11111},
      {"repeat 3", chain({repeat(3), more({1, 2}), repeat_end(), end()}), {1, 2, 1, 2, 1, 2, 1, 2}, 8000},
      {"repeat endless", chain({repeat(0xFFFF), more({1, 2}), repeat_end(), end()}), {1, 2}, 8000},
      {"repeat 0", chain({repeat(0), more({1, 2}), repeat_end(), end()}), {1, 2}, 8000},
      {"skipped types", chain({block(5, {'h', 'i', 0}), block(8, {1, 2, 3, 4}), more({4}), end()}), {4}, 8000},
      {"only unsupported", chain({block(9, {1, 2}), end()}), {}, 8000},
  };
  for (const ChainCase &c : cases) {
    kit_reset();
    Decoded d = decode(c.chain);
    EXPECT_EQ(d.bytes, c.expect) << c.name;
    EXPECT_EQ(d.rate_hz, c.rate_hz) << c.name;
  }
}

TEST_F(Voc, SilenceBlockOfAHundred) {
  Decoded d = decode(chain({silence(99, 0x9C), end()}));
  EXPECT_EQ(d.bytes, Bytes(100, 0x80));
  EXPECT_EQ(d.rate_hz, 10000u);
}

// Taken at face value this chain would append FFFEh copies, so the bound on visits is what stops
// it.
TEST_F(Voc, BlockVisitsAreBounded) {
  Decoded d = decode(chain({repeat(0xFFFE), more({1}), repeat_end(), end()}));
  EXPECT_EQ(d.bytes.size(), 2048u);  // every other of 4096 visits appends
}

// sound(0xFF, …) sets 1 MHz and adds no samples. Only whole 60000-byte blocks are appended, so the
// expected size rounds the cap down to a multiple of n; a cap of 1,000,000 would give 16 blocks,
// or 960,000 bytes.
TEST_F(Voc, LoopingChainStopsAtTheSizeCap) {
  const uint32_t n = 60000;
  // At 1 MHz the cap comes long before the bound on playing time.
  Decoded d = decode(chain({sound(0xFF, 0, {}), repeat(0xFFFE), more(Bytes(n, 0x42)), repeat_end(), end()}));
  EXPECT_EQ(d.bytes.size(), kVocMaxBytes / n * n);
}

// The second header claims far more bytes than follow it. The whole block is dropped and the bytes
// decoded before it are kept.
TEST_F(Voc, BlockLongerThanMemoryEndsTheChain) {
  Bytes c = chain({more({1, 2}), header(2, 0xFFFFFF), Bytes(16, 3)});
  Decoded d = decode(c);
  EXPECT_EQ(d.bytes, (Bytes{1, 2}));
}

// The chain's first block takes 6 bytes and the next header 4, so the second body would need 0x110
// − 10 + 0x10 bytes, which ends 0x10 bytes past the end of RAM.
TEST_F(Voc, ChainRunningOffTheEndOfMemory) {
  // FFFF:FF00, 110h bytes below the end of memory.
  const uint32_t start = kRamSize - 0x110;
  const uint16_t seg = 0xFFFF, off = uint16_t(start - 0xFFFF0);
  // The second block's body would end 0x10 bytes past memory.
  place(start, chain({more({1, 2}), header(2, 0x110 - 6 - 4 + 0x10)}));
  Decoded d = decode_at(seg, off);
  EXPECT_EQ(d.bytes, (Bytes{1, 2}));

  // The last body fits exactly; the next header has no room for its length.
  const uint32_t fits = 0x110 - 6 - 4 - 2;
  place(start, chain({more({1, 2}), header(2, fits)}));
  // The two bytes left after the last body would read as a zero terminator, so a block type is
  // written there. Its length then runs off the end of memory and the chain stops after 2 + fits
  // bytes.
  mem_write_lin(kRamSize - 2, 2);
  d = decode_at(seg, off);
  EXPECT_EQ(d.bytes.size(), 2 + fits);

  // A repeat end whose header takes the last four bytes still repeats.
  const uint32_t body = 0x110 - 6 - 4 - 4;
  place(start, chain({repeat(2), more(Bytes(body, 0x33)), repeat_end()}));
  d = decode_at(seg, off);
  EXPECT_EQ(d.bytes, Bytes(3 * body, 0x33));
}

}  // namespace

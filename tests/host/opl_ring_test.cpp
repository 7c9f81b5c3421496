/*
 * Tests the OPL register-write ring of the audio host: filling it to capacity, counting writes
 * that arrive when it is full, how an entry is packed, and the status byte produced by writes to
 * the timer-control registers. Each test calls audio_opl_reset first, so the ring and its counters
 * start empty.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "host/audio.h"

namespace {

TEST(OplRing, AllSlotsUsableThenWritesDropAndCount) {
  audio_opl_reset();
  // Entry i packs register 0x20 + (i & 15) above its value, so g_ring[5] holds 0x25 << 8 | 5.
  for (uint32_t i = 0; i < kOplRingSize; ++i) audio_opl_write(0x20 + (i & 0x0F), int(i & 0xFF));
  EXPECT_EQ(audio_counts.opl_writes, kOplRingSize);
  EXPECT_EQ(audio_counts.opl_dropped, 0u);
  audio_opl_write(0x1B0, 0x31);
  EXPECT_EQ(audio_counts.opl_dropped, 1u);
  EXPECT_EQ(ring_write.load(), kOplRingSize);
  EXPECT_EQ(g_ring[5], (0x25u << 8) | 5);
}

TEST(OplRing, EntryKeepsTheSecondRegisterSet) {
  audio_opl_reset();
  audio_opl_write(0x1B0, 0x31);
  // Bit 8 of the register is kept, so 0x1B0 and 0x31 pack to 0x1B031.
  EXPECT_EQ(g_ring[0], 0x1B031u);
}

TEST(OplRing, TimerControlDrivesTheStatus) {
  struct Case {
    std::vector<std::pair<int, int>> writes;  // register, value
    uint8_t status;
  } cases[] = {
      {{{0x04, 0x01}}, 0xC0},
      {{{0x04, 0x02}}, 0xA0},
      {{{0x04, 0x01}, {0x04, 0x02}}, 0xE0},
      {{{0x04, 0x01}, {0x104, 0x80}}, 0x00},
      {{{0x04, 0x81}}, 0x00},  // the reset bit wins over the start bits
      {{{0x04, 0x01}, {0x04, 0x00}}, 0xC0},
      {{{0x05, 0x01}, {0x14, 0x03}}, 0x00},
  };
  for (const Case &k : cases) {
    audio_opl_reset();
    for (const auto &[reg, value] : k.writes) audio_opl_write(reg, value);
    EXPECT_EQ(audio_opl_status(), k.status) << k.writes.size() << " writes, first " << k.writes[0].second;
  }
}

}  // namespace

#include <gtest/gtest.h>

#include "host/audio.h"

namespace {

TEST(OplRing, AllSlotsUsableThenWritesDropAndCount) {
  audio_opl_reset();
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
  EXPECT_EQ(g_ring[0], 0x1B031u);
}

TEST(OplRing, TimerControlDrivesTheStatus) {
  audio_opl_reset();
  audio_opl_write(0x04, 0x01);
  EXPECT_EQ(audio_opl_status(), 0xC0);
  audio_opl_write(0x04, 0x02);
  EXPECT_EQ(audio_opl_status(), 0xE0);
  audio_opl_write(0x104, 0x80);
  EXPECT_EQ(audio_opl_status(), 0x00);
}

}  // namespace

/*
 * Queues the game's FM register writes for the mixer and answers the chip's status reads. Each
 * ring entry packs the 9-bit register above the 8-bit value. The write index is released only
 * after its slot is filled, so a reader that acquires the index also sees the entry. When the ring
 * is full, a write is dropped and counted.
 */
#include "host/audio.h"

uint32_t g_ring[kOplRingSize];
std::atomic<uint32_t> ring_write;
std::atomic<uint32_t> ring_read;
AudioStats audio_counts;

namespace {

constexpr int kOplTimerControl = 0x04;
uint8_t opl_status;

// No timers run: the status only answers the game's chip detection
// (start a timer, read the status, reset).
void opl_timer_control(int value) {
  if (value & 0x80)
    opl_status = 0;
  else {
    if (value & 0x01) opl_status |= 0xC0;
    if (value & 0x02) opl_status |= 0xA0;
  }
}

}  // namespace

void audio_opl_write(int reg, int value) {
  if ((reg & 0xFF) == kOplTimerControl) opl_timer_control(value);
  uint32_t w = ring_write.load(std::memory_order_relaxed);
  uint32_t r = ring_read.load(std::memory_order_acquire);
  // The unsigned indices wrap freely and w - r is the fill count; indexing by mask needs
  // kOplRingSize to be a power of two.
  if (w - r >= kOplRingSize) {
    ++audio_counts.opl_dropped;
    return;
  }
  g_ring[w & (kOplRingSize - 1)] = (uint32_t(reg & 0x1FF) << 8) | (value & 0xFF);
  ring_write.store(w + 1, std::memory_order_release);
  ++audio_counts.opl_writes;
}

uint8_t audio_opl_status() { return opl_status; }

void audio_opl_reset() {
  ring_write.store(0);
  ring_read.store(0);
  opl_status = 0;
  audio_counts = AudioStats{};
}

// The host mixer's interface to the emulated machine and to start-up.
#pragma once
#include <atomic>
#include <cstdint>

struct AudioStats {
  uint32_t opl_writes;
  uint32_t opl_dropped;
  uint32_t voice_clips;
  uint32_t voice_frames;
};

// OPL register writes travel from the main thread to the mixer through a
// single-producer single-consumer ring: entries are (register << 8) | value.
constexpr uint32_t kOplRingSize = 8192;
extern uint32_t g_ring[kOplRingSize];
extern std::atomic<uint32_t> ring_write;
extern std::atomic<uint32_t> ring_read;
extern AudioStats audio_counts;

void audio_opl_write(int reg, int value);
uint8_t audio_opl_status();
// Empties the ring and clears the status and counters.
void audio_opl_reset();

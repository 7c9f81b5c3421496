// The MPU-401 in UART mode at 330h (data) and 331h (status, commands).
// Every wait on the interface is bounded: with nothing answering, as here,
// each runs out and the byte goes out all the same.
#include "game/crt_calls.h"
#include "game/sound/sound.h"

namespace {

constexpr uint16_t kMpuSeg = 0x1129;
constexpr uint16_t kMpuData = 0x330, kMpuStatus = 0x331;
// Status bits: the interface cannot take a byte; no input byte waits.
constexpr uint8_t kNotReady = 0x40, kNoInput = 0x80;
constexpr uint8_t kAcknowledge = 0xFE, kReset = 0xFF;
// A wait reads the status at most this often.
constexpr int kWaitReads = 256;
constexpr uint8_t kNothingRead = 0xFF;

// Reads the status until `bit` is clear, counting on `*count` (which the
// caller may carry across waits); false when the reads ran out.
bool wait_clear(CpuState *c, uint8_t bit, int *count, uint32_t at) {
  while (crt_inp(c, kMpuStatus) & bit) {
    if (*count >= kWaitReads - 1) return false;
    ++*count;
    rt_poll_tick(c, at);
  }
  return true;
}

}  // namespace

int f_1129_0000(CpuState *c) {
  crt_inp(c, kMpuData);
  game_call(c, f_1129_0037, kMpuSeg, 0x0037, {kReset});
  c->ax = 1;
  guest_retf(c);
  return 0;
}

int f_1129_0037(CpuState *c) {
  uint8_t command = static_cast<uint8_t>(farg16(c, 0));
  uint32_t at = image_addr(kMpuSeg, 0x0037);
  int count = 0;
  wait_clear(c, kNotReady, &count, at);
  crt_outp(c, kMpuStatus, command);
  // The acknowledge wait counts status reads only; an interface that kept
  // offering other bytes would hold it for ever, so those are counted too.
  count = 0;
  for (int offered = 0; offered < kWaitReads; ++offered) {
    wait_clear(c, kNoInput, &count, at);
    if (crt_inp(c, kMpuData) == kAcknowledge || count >= kWaitReads - 1) break;
    rt_poll_tick(c, at);
  }
  guest_retf(c);
  return 0;
}

int f_1129_00CF(CpuState *c) {
  uint8_t byte = static_cast<uint8_t>(farg16(c, 0));
  int count = 0;
  wait_clear(c, kNotReady, &count, image_addr(kMpuSeg, 0x00CF));
  crt_outp(c, kMpuData, byte);
  guest_retf(c);
  return 0;
}

// Nothing calls it. The wait is bounded like the others; when no byte
// comes the result is FFh, what an absent interface reads as.
int f_1129_0116(CpuState *c) {
  int count = 0;
  bool offered = wait_clear(c, kNoInput, &count, image_addr(kMpuSeg, 0x0116));
  c->ax = offered ? crt_inp(c, kMpuData) : kNothingRead;
  guest_retf(c);
  return 0;
}

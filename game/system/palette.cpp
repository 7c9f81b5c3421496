// The DAC: loading colour ranges, the 16-step fades and the vertical
// retrace wait they pace themselves by; and the BIOS mode switch.
#include <algorithm>

#include "game/calls.h"
#include "game/crt_calls.h"
#include "game/system/system.h"
#include "game/system/system_vars.h"
#include "runtime/dos.h"
#include "runtime/ports.h"

namespace {

constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kBiosDataSeg = 0x0040;
constexpr uint16_t kBiosCrtcPortOff = 0x0063;
constexpr uint16_t kInputStatusFromCrtc = 6;
constexpr uint8_t kVerticalRetrace = 0x08;

constexpr int kColours = 256;
constexpr uint16_t kPaletteBytes = 3 * kColours;
// Sixteen steps of four give caps 63, 59, … 3 when going to dark, and 0, 4, … 60 otherwise.
constexpr int kFadeSteps = 16;
constexpr int kFadeStepSize = 4;
constexpr int kMaxComponent = 63;

// Every component of the master palette capped at `cap`, into the copy.
void fill_capped(CpuState *c, FarPtr copy, int16_t cap) {
  FarPtr master = sysv::palette.get();
  for (uint16_t i = 0; i < kPaletteBytes; ++i) {
    int16_t v = rd8(master.seg, static_cast<uint16_t>(master.off + i));
    wr8(copy.seg, static_cast<uint16_t>(copy.off + i), static_cast<uint8_t>(std::min(v, cap)));
    rt_poll_tick(c, image_addr(0x04A4, 0x0CCA));
  }
}

}  // namespace

int f_04A4_0B74(CpuState *c) {
  FarPtr pal{farg16(c, 0), farg16(c, 1)};
  uint16_t first = farg16(c, 2);
  uint16_t count = farg16(c, 3);
  // The DAC write index advances by itself after every three components, so one index write covers
  // all `count` colours.
  crt_outp(c, kDacWriteIndex, lo8(first));
  // Waiting for a retrace before and after the writes keeps the palette change inside blanking.
  page_wait_retrace(c);
  for (uint16_t n = 0; n < count; ++n) {
    // The table is indexed by colour number: it is always the full table.
    uint16_t at = static_cast<uint16_t>(pal.off + 3 * (first + n));
    for (uint16_t k = 0; k < 3; ++k) crt_outp(c, kDacData, rd8(pal.seg, static_cast<uint16_t>(at + k)));
    rt_poll_tick(c, image_addr(0x04A4, 0x0B74));
  }
  page_wait_retrace(c);
  return guest_retf(c);
}

int f_04A4_0CCA(CpuState *c) {
  bool to_dark = farg16(c, 0) != 0;
  uint16_t frame = c->sp;
  // The 768-byte capped copy lives on the guest stack for the length of the fade.
  c->sp = static_cast<uint16_t>(c->sp - kPaletteBytes);
  FarPtr copy{c->sp, c->ss};
  for (int step = 0; step < kFadeSteps; ++step) {
    int s = step * kFadeStepSize;
    // Each step rebuilds the copy from the master palette, so the master itself is never changed
    // by a fade.
    fill_capped(c, copy, static_cast<int16_t>(to_dark ? kMaxComponent - s : s));
    palette_load(c, copy, 0, kColours);
    page_wait_retrace(c);
    rt_poll_tick(c, image_addr(0x04A4, 0x0CCA));
  }
  c->sp = static_cast<uint16_t>(frame + 4);
  return 0;
}

int f_04A4_11A1(CpuState *c) {
  // The BIOS data area holds the CRTC base port. Base + 6 is the input status register.
  uint16_t status = static_cast<uint16_t>(rd16(kBiosDataSeg, kBiosCrtcPortOff) + kInputStatusFromCrtc);
  while (port_in8(status) & kVerticalRetrace) rt_poll_tick(c, image_addr(0x04A4, 0x11A1));
  while (!(port_in8(status) & kVerticalRetrace)) rt_poll_tick(c, image_addr(0x04A4, 0x11A1));
  return guest_retf(c);
}

int f_04A4_0C1F(CpuState *c) {
  // AX is passed whole to INT 10h, so the caller's high byte chooses the BIOS function as well as
  // the mode.
  c->ax = farg16(c, 0);
  rt_interrupt(c, 0x10);
  return guest_retf(c);
}

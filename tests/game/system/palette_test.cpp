/*
 * Checks the palette fades, the palette range load, the retrace wait and the BIOS mode set,
 * observing the DAC through an I/O trace of ports 3C8h and 3C9h. Retrace is simulated by a poll
 * hook that flips the status bit only inside the retrace-wait routine, so g_events shows each DAC
 * write between the retraces the game waited for. SetUp places a 768-byte master palette at
 * 3000:0000 and points sysv::palette at it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/system/system_vars.h"
#include "runtime/loader.h"
#include "runtime/vga.h"
#include "tests/game/system/crt_stand_ins.h"

namespace {

constexpr uint16_t kMasterSeg = 0x3000;
constexpr int kPaletteBytes = 768;

// What the DAC and the display saw, in order: 'I' a DAC index write, 'D' a
// DAC data write, 'R' the start of a retrace.
std::string g_events;
// The bytes written to the DAC data port in order; fade step n occupies the 768 bytes from n *
// 768.
std::vector<uint8_t> g_dac_data;

void record_port(int direction, uint16_t port, uint8_t value) {
  if (direction != 1) return;
  if (port == 0x3C8) g_events += 'I';
  if (port == 0x3C9) {
    g_events += 'D';
    g_dac_data.push_back(value);
  }
}

// The display changes the retrace bit only while the game waits for it, so
// every retrace that begins is one the game waited for.
void retrace_poll(CpuState *, uint32_t at) {
  // Only polls inside the retrace-wait routine flip the bit, so each poll there is one change of
  // state, and 'R' marks each entry into retrace.
  if (at != image_addr(0x04A4, 0x11A1)) return;
  g_vga.in_retrace ^= 1;
  if (g_vga.in_retrace) g_events += 'R';
}

class PaletteTest : public testing::Test {
 protected:
  void SetUp() override {
    kit_reset();
    ASSERT_EQ(mz_load(nullptr, 0x0800, nullptr, nullptr), 0);
    recomp_register_all();
    crt_stand_ins();
    g_events.clear();
    g_dac_data.clear();
    g_io.trace = record_port;
    kit_set_poll(retrace_poll, 20000);
    // Component i holds i cut to a byte, so component 767, the blue of colour 255, holds 255.
    for (int i = 0; i < kPaletteBytes; ++i) master.push_back(static_cast<uint8_t>(i));
    kit_poke(kMasterSeg, 0, master);
    sysv::palette.set(FarPtr{0, kMasterSeg});
  }

  // The 768 components of fade step n as the DAC received them.
  std::vector<uint8_t> step(int n) {
    auto from = g_dac_data.begin() + n * kPaletteBytes;
    return std::vector<uint8_t>(from, from + kPaletteBytes);
  }

  std::vector<uint8_t> capped(int cap) {
    std::vector<uint8_t> out;
    for (uint8_t m : master) out.push_back(static_cast<uint8_t>(std::min<int>(m, cap)));
    return out;
  }

  std::vector<uint8_t> master;
};

// One fade step as the DAC sees it: the start index, a retrace, all 768 components, then two more
// retraces.
std::string fade_step_events() { return "IR" + std::string(kPaletteBytes, 'D') + "RR"; }

std::string repeated(const std::string &s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The cap rises by 4 a step from 0 to 60 over 16 steps; the blue of colour 255 is 255 capped to
// 60, and the red of colour 10 is component 30.
TEST_F(PaletteTest, FadeUpStartsBlackAndEndsCappedAt60) {
  kit_call(0x04A4, 0x0CCA, {0});
  EXPECT_EQ(g_events, repeated(fade_step_events(), 16));
  EXPECT_EQ(step(0), std::vector<uint8_t>(kPaletteBytes, 0));
  EXPECT_EQ(step(1), capped(4));
  EXPECT_EQ(step(15), capped(60));
  EXPECT_EQ(g_vga.dac_palette[255][2], 60);
  EXPECT_EQ(g_vga.dac_palette[10][0], 30);
}

TEST_F(PaletteTest, FadeToDarkStartsAtTheMasterAndEndsCappedAt3) {
  kit_call(0x04A4, 0x0CCA, {1});
  EXPECT_EQ(g_events, repeated(fade_step_events(), 16));
  // The cap falls by 4 a step from 63 to 3, and step 0 is already capped at 63, so master bytes
  // above 63 never reach the DAC.
  EXPECT_EQ(step(0), capped(63));
  EXPECT_EQ(step(15), capped(3));
  // A colour whose components are all 3 or less never changes.
  for (int n = 0; n < 16; ++n) EXPECT_EQ(step(n)[1], 1);
  EXPECT_EQ(g_vga.dac_palette[200][1], 3);
}

TEST_F(PaletteTest, SetRangeLoadsFromTheColoursOwnPlaceInTheTable) {
  // Arguments are table offset, segment, first colour and count; colour 10 starts at component 30,
  // so the six bytes 30 to 35 go out.
  kit_call(0x04A4, 0x0B74, {0, kMasterSeg, 10, 2});
  EXPECT_EQ(g_events, "IR" + std::string(6, 'D') + "R");
  EXPECT_EQ(g_dac_data, (std::vector<uint8_t>{30, 31, 32, 33, 34, 35}));
  EXPECT_EQ(g_vga.dac_palette[11][2], 35);
}

TEST_F(PaletteTest, SetRangeWithCountZeroWritesOnlyTheIndex) {
  kit_call(0x04A4, 0x0B74, {0, kMasterSeg, 7, 0});
  EXPECT_EQ(g_events, "IRR");
  EXPECT_EQ(g_vga.dac_write_index, 7);
}

TEST_F(PaletteTest, RetraceWaitInsideARetraceWaitsForTheNextOne) {
  g_io.trace = [](int direction, uint16_t port, uint8_t) {
    if (direction == 0) g_events += port == 0x3DA ? 's' : '?';
  };
  g_vga.in_retrace = 1;
  kit_call(0x04A4, 0x11A1);
  // Two polls: the first ends the retrace already in progress and the second begins the next one,
  // with only status port 3DAh read.
  EXPECT_EQ(kit_poll_count(), 2);
  EXPECT_EQ(g_vga.in_retrace, 1);
  EXPECT_EQ(g_events.find('?'), std::string::npos);

  kit_set_poll(retrace_poll, 20000);
  g_vga.in_retrace = 0;
  kit_call(0x04A4, 0x11A1);
  EXPECT_EQ(kit_poll_count(), 1);
}

TEST_F(PaletteTest, RetraceWaitReadsTheStatusPortOfTheBiosCrtcBase) {
  // The BIOS data word at 0040:0063 holds the CRTC base; the wait reads base + 6, here 3BAh.
  wr16(0x0040, 0x0063, 0x3B4);
  g_io.trace = [](int direction, uint16_t port, uint8_t) {
    if (direction == 0 && port != 0x3BA) g_events += '?';
  };
  kit_call(0x04A4, 0x11A1);
  EXPECT_EQ(kit_poll_count(), 1);
  EXPECT_EQ(g_events, "R");
}

TEST_F(PaletteTest, SetVideoModeAsksTheBios) {
  vga_kez_set_mode_y(&g_vga);
  kit_call(0x04A4, 0x0C1F, {0x0013});
  EXPECT_EQ(g_vga.seq[4] & 0x08, 0x08);  // chained again: mode 13h
  EXPECT_EQ(g_cpu.ax, 0x0013);
}

}  // namespace

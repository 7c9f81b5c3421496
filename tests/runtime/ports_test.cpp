/*
 * Tests the emulated I/O ports. port_out8 and port_in8 dispatch by port number to the timer,
 * interrupt controller, keyboard, speaker gate, OPL and VGA state in g_io and g_vga, and count
 * accesses to other ports in g_io.unhandled. The 16-bit forms split into byte accesses on port and
 * port + 1. A trace hook in g_io sees every byte access, and record collects them in g_seen.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "host/audio.h"
#include "runtime/ports.h"
#include "runtime/vga.h"
#include "tests/support/testkit.h"

namespace {

// direction is 1 for a write and 0 for a read, as the traces below show.
struct Access {
  int direction;
  uint16_t port;
  uint8_t value;
  bool operator==(const Access &o) const {
    return std::tie(direction, port, value) == std::tie(o.direction, o.port, o.value);
  }
};

std::vector<Access> g_seen;

void record(int direction, uint16_t port, uint8_t value) { g_seen.push_back({direction, port, value}); }

class PortsTest : public testing::Test {
 protected:
  void SetUp() override {
    kit_reset();
    // The OPL is reset too, so status reads start from 00h.
    audio_opl_reset();
    g_seen.clear();
  }
};

TEST_F(PortsTest, TimerReloadTakesLowThenHighByte) {
  // The default reload of 0 counts 65536, giving about 1.19318 MHz / 65536; reload 4000h gives
  // that clock / 16384, about 72.83 Hz.
  EXPECT_DOUBLE_EQ(pit_ch0_hz(), 18.206507369995116);
  port_out8(0x43, 0x36);
  port_out8(0x40, 0x00);
  port_out8(0x40, 0x40);
  EXPECT_EQ(g_io.pit_reload[0], 0x4000);
  EXPECT_EQ(g_io.pit_mode[0], 0x36);
  EXPECT_DOUBLE_EQ(pit_ch0_hz(), 72.82602947998046);
  // A single byte only moves pit_hilo to 1 and leaves the reload as it was; the next byte
  // completes 0000h.
  port_out8(0x40, 0x00);
  EXPECT_EQ(g_io.pit_hilo[0], 1);
  EXPECT_EQ(g_io.pit_reload[0], 0x4000);
  port_out8(0x40, 0x00);
  EXPECT_DOUBLE_EQ(pit_ch0_hz(), 18.206507369995116) << "reload 0 counts 65536";
}

// Everything a port access can change, for comparing whole states.
std::vector<unsigned> io_fields() {
  std::vector<unsigned> v;
  for (int c = 0; c < 3; ++c) {
    v.push_back(g_io.pit_reload[c].load());
    v.push_back(g_io.pit_hilo[c]);
    v.push_back(g_io.pit_mode[c]);
  }
  for (unsigned x : {unsigned(g_io.pic_mask), unsigned(g_io.kbd_data), unsigned(g_io.port61.load()),
                     unsigned(g_io.opl_index), unsigned(g_io.unhandled)})
    v.push_back(x);
  return v;
}

// The read-back command (channel bits 11b) changes nothing at all.
TEST_F(PortsTest, ReadBackCommandChangesNothing) {
  port_out8(0x43, 0xB6);
  port_out8(0x42, 0x34);
  port_out8(0x21, 0x5A);
  port_out8(0x61, 0x03);
  // C0h, C2h and FEh all carry channel bits 11b, and the earlier writes make the compared state
  // nonzero.
  for (uint8_t v : {0xC0, 0xC2, 0xFE}) {
    std::vector<unsigned> before = io_fields();
    port_out8(0x43, v);
    EXPECT_EQ(io_fields(), before) << int(v);
  }
}

TEST_F(PortsTest, ControlByteRestartsOnlyItsChannel) {
  port_out8(0x42, 0x34);
  port_out8(0x40, 0x12);
  // B6h addresses channel 2, so only its half-written reload restarts, and channel 0 keeps waiting
  // for its high byte.
  port_out8(0x43, 0xB6);
  EXPECT_EQ(g_io.pit_hilo[2], 0);
  EXPECT_EQ(g_io.pit_hilo[0], 1);
  EXPECT_EQ(g_io.pit_mode[2], 0xB6);
  port_out8(0x42, 0xA9);
  port_out8(0x42, 0x04);
  EXPECT_EQ(g_io.pit_reload[2], 0x04A9);
  port_out8(0x43, 0xC0);
  EXPECT_EQ(g_io.pit_mode[0], 0);
  EXPECT_EQ(g_io.pit_hilo[0], 1) << "read-back command is ignored";
  EXPECT_EQ(g_io.unhandled, 0u);
}

TEST_F(PortsTest, InterruptMaskKeyboardAndSpeakerGate) {
  port_out8(0x21, 0xFD);
  EXPECT_EQ(port_in8(0x21), 0xFD);
  port_out8(0x20, 0x20);
  EXPECT_EQ(port_in8(0x64), 0x14);
  EXPECT_EQ(port_in8(0x60), 0x00);
  g_io.kbd_data = 0x1D;
  EXPECT_EQ(port_in8(0x60), 0x1D);
  port_out8(0x61, 0x03);
  EXPECT_EQ(port_in8(0x61), 0x03);
  EXPECT_EQ(g_io.port61, 0x03);
  EXPECT_EQ(g_io.unhandled, 0u);
}

TEST_F(PortsTest, UnservedPortsReadFFAndCount) {
  // Reading the timer ports 40h and 43h and the controller port 20h is not served either.
  for (uint16_t port : {0x331, 0x379, 0x40, 0x43, 0x20, 0x330, 0x3AF, 0x3E0}) {
    uint32_t before = g_io.unhandled;
    EXPECT_EQ(port_in8(port), 0xFF) << port;
    EXPECT_EQ(g_io.unhandled, before + 1) << port;
  }
  g_io.unhandled = 0;
  // Writes to the keyboard ports count as unserved, and one to 60h leaves kbd_data alone.
  for (uint16_t port : {0x60, 0x64, 0x330, 0x378}) port_out8(port, 0x5A);
  EXPECT_EQ(g_io.unhandled, 4u);
  EXPECT_EQ(g_io.kbd_data, 0);
  g_io.unhandled = 0;
  EXPECT_EQ(port_in8(0x3DF), 0xFF);
  port_out8(0x3B0, 0x00);
  EXPECT_EQ(g_io.unhandled, 0u) << "the VGA range belongs to the VGA";
}

struct OplCase {
  uint16_t index_port;
  uint8_t reg;
  uint16_t data_port;
  uint8_t value;
  uint32_t entry;
};

TEST_F(PortsTest, OplWritesReachTheMixerRing) {
  // Each entry packs bank << 16 | register << 8 | value. Index port 38Ah selects bank 1, and 228h
  // is another bank-0 index port.
  const OplCase cases[] = {
      {0x388, 0x20, 0x389, 0x01, 0x02001},
      {0x38A, 0x05, 0x38B, 0x01, 0x10501},
      {0x228, 0xB0, 0x229, 0x31, 0x0B031},
      {0x388, 0x40, 0x38B, 0x3F, 0x0403F},  // data ports do not pick the bank
  };
  for (const OplCase &c : cases) {
    uint32_t at = ring_write.load();
    port_out8(c.index_port, c.reg);
    port_out8(c.data_port, c.value);
    ASSERT_EQ(ring_write.load(), at + 1);
    EXPECT_EQ(g_ring[at], c.entry) << std::hex << c.entry;
  }
  EXPECT_EQ(g_io.unhandled, 0u);
}

TEST_F(PortsTest, OplStatusAnswersBothIndexPorts) {
  EXPECT_EQ(port_in8(0x388), 0x00);
  // After 01h goes into register 4, the status reads C0h from either index port.
  port_out8(0x388, 0x04);
  port_out8(0x389, 0x01);
  EXPECT_EQ(port_in8(0x388), 0xC0);
  EXPECT_EQ(port_in8(0x228), 0xC0);
}

TEST_F(PortsTest, WithoutAnOplSinkWritesGoNowhereAndTheStatusReadsFF) {
  // An empty OplSink has nothing to take writes or answer the status.
  g_opl_sink = OplSink{};
  uint32_t at = ring_write.load();
  port_out8(0x388, 0x04);
  port_out8(0x389, 0x01);
  EXPECT_EQ(port_in8(0x388), 0xFF);
  EXPECT_EQ(ring_write.load(), at);
  EXPECT_EQ(g_io.unhandled, 0u);
}

TEST_F(PortsTest, WordWritesSplitIntoBytes) {
  g_io.trace = record;
  port_out16(0x3C4, 0x0F02);
  EXPECT_EQ(g_vga.seq_index, 0x02);
  EXPECT_EQ(g_vga.seq[2], 0x0F);
  port_out16(0x40, 0x1234);
  EXPECT_EQ(g_io.pit_reload[0], 0x0034);
  EXPECT_EQ(g_io.pit_reload[1], 0x0012);
  // The high byte goes to port + 1, which wraps from FFFFh to 0000h.
  port_out16(0xFFFF, 0xAABB);
  const std::vector<Access> want = {{1, 0x3C4, 0x02}, {1, 0x3C5, 0x0F}, {1, 0x40, 0x34},
                                    {1, 0x41, 0x12},  {1, 0xFFFF, 0xBB}, {1, 0x0000, 0xAA}};
  EXPECT_EQ(g_seen, want);
}

TEST_F(PortsTest, TraceSeesReadResultsAndWordReads) {
  port_out8(0x3C4, 0x04);
  g_io.trace = record;
  // Sequencer index 04h is selected, so the word read returns it from 3C4h and the register's
  // value 0Eh from 3C5h.
  EXPECT_EQ(port_in16(0x3C4), 0x0E04);
  EXPECT_EQ(port_in8(0x331), 0xFF);
  const std::vector<Access> want = {{0, 0x3C4, 0x04}, {0, 0x3C5, 0x0E}, {0, 0x331, 0xFF}};
  EXPECT_EQ(g_seen, want);
}

}  // namespace

/*
 * Tests the VGA model through the same I/O ports and video window a guest uses. The areas covered
 * are the indexed register groups, the DAC, the status port, planar memory with its latches, the
 * write and read modes, chain-four addressing, the size of the frame taken from the CRTC, and
 * rendering into buffers supplied by the host. Each test starts from kit_reset and works on the
 * global g_vga. It uses port_out8/port_in8 and wr8/rd8 at segment A000h, or calls vga_read and
 * vga_write directly. The mode presets vga_set_mode13 and vga_kez_set_mode_y are checked register
 * by register, including what they keep and what they clear.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/memory.h"
#include "runtime/ports.h"
#include "runtime/vga.h"
#include "tests/support/testkit.h"

namespace {

constexpr uint16_t kVideoSeg = 0xA000;
constexpr int kW = 320;
constexpr int kH = 200;

class VgaTest : public testing::Test {
 protected:
  void SetUp() override { kit_reset(); }
};

// Each indexed group takes the register number on one port and the value on the next.
void set_seq(uint8_t index, uint8_t v) {
  port_out8(0x3C4, index);
  port_out8(0x3C5, v);
}

void set_gc(uint8_t index, uint8_t v) {
  port_out8(0x3CE, index);
  port_out8(0x3CF, v);
}

void set_crtc(uint8_t index, uint8_t v) {
  port_out8(0x3D4, index);
  port_out8(0x3D5, v);
}

// Selects the register on the index port, then reads it back through the data port.
uint8_t get_crtc(uint8_t index) {
  port_out8(0x3D4, index);
  return port_in8(0x3D5);
}

// Selects a DAC entry to write, then sends red, green and blue, each 6 bits. The write index moves
// to the next entry after blue.
void set_colour(uint8_t entry, uint8_t r, uint8_t g, uint8_t b) {
  port_out8(0x3C8, entry);
  port_out8(0x3C9, r);
  port_out8(0x3C9, g);
  port_out8(0x3C9, b);
}

// Renders the whole frame as 32-bit ARGB into a buffer of w by h pixels, with rows w pixels apart.
std::vector<uint32_t> render(int w = kW, int h = kH) {
  std::vector<uint32_t> out(size_t(w) * h);
  vga_render_argb(&g_vga, out.data(), w, w, h);
  return out;
}

TEST_F(VgaTest, ResetGivesBlackPaletteFullMaskAndMode13) {
  // The status hook must survive a reset, while the palette and planes are cleared.
  auto hook = [](VgaState *) {};
  g_vga.status_hook = hook;
  g_vga.dac_palette[7][1] = 9;
  g_vga.planes[3][100] = 1;
  vga_reset(&g_vga);
  for (auto &entry : g_vga.dac_palette)
    for (uint8_t c : entry) ASSERT_EQ(c, 0);
  EXPECT_EQ(g_vga.planes[3][100], 0);
  EXPECT_EQ(g_vga.dac_mask, 0xFF);
  EXPECT_EQ(g_vga.status_hook, hook);
  EXPECT_EQ(vga_width(&g_vga), 320);
  EXPECT_EQ(vga_height(&g_vga), 200);
  EXPECT_EQ(g_vga.misc, 0x63);
  EXPECT_EQ(g_vga.seq[4], 0x0E);
  EXPECT_EQ(g_vga.attr[0x0B], 0x0B);
  EXPECT_EQ(g_vga.attr[0x10], 0x41);
  EXPECT_EQ(g_vga.attr[0x12], 0x0F);
  const uint8_t crtc[25] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
  EXPECT_EQ(0, std::memcmp(g_vga.crtc, crtc, sizeof crtc));
  const uint8_t gc[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF};
  EXPECT_EQ(0, std::memcmp(g_vga.gc, gc, sizeof gc));
}

TEST_F(VgaTest, ModeYPresetKeepsTheDacAndUnchainsMemory) {
  // The palette entry, pel mask, start address and plane byte are set beforehand to show what the
  // preset keeps: the DAC and its mask survive, while start address byte 0Ch and the planes are
  // cleared.
  set_colour(3, 1, 2, 3);
  port_out8(0x3C6, 0x7F);
  set_crtc(0x0C, 0x40);
  g_vga.planes[2][0x1234] = 0x55;
  vga_kez_set_mode_y(&g_vga);
  const uint8_t seq[5] = {0x03, 0x01, 0x0F, 0x00, 0x06};
  EXPECT_EQ(0, std::memcmp(g_vga.seq, seq, sizeof seq));
  EXPECT_EQ(g_vga.seq_index, 0x02);
  EXPECT_EQ(g_vga.gc_index, 0x06);
  EXPECT_EQ(g_vga.crtc_index, 0x17);
  EXPECT_EQ(g_vga.crtc[0x14], 0x00);
  EXPECT_EQ(g_vga.crtc[0x17], 0xE3);
  EXPECT_EQ(g_vga.crtc[0x0C], 0x00);
  EXPECT_EQ(g_vga.misc, 0x63);
  EXPECT_EQ(g_vga.planes[2][0x1234], 0);
  EXPECT_EQ(g_vga.dac_palette[3][2], 3);
  EXPECT_EQ(g_vga.dac_mask, 0x7F);
  EXPECT_EQ(vga_width(&g_vga), 320);
  EXPECT_EQ(vga_height(&g_vga), 200);
}

TEST_F(VgaTest, Mode13PresetRestoresChainFourAndClearsPlanes) {
  vga_kez_set_mode_y(&g_vga);
  set_colour(9, 4, 5, 6);
  g_vga.planes[0][0] = 0x77;
  vga_set_mode13(&g_vga);
  EXPECT_EQ(g_vga.seq[4], 0x0E);
  EXPECT_EQ(g_vga.crtc[0x14], 0x40);
  EXPECT_EQ(g_vga.crtc[0x17], 0xA3);
  EXPECT_EQ(g_vga.planes[0][0], 0);
  EXPECT_EQ(g_vga.dac_palette[9][0], 4);
  // Entry 9 was written last, so the write index of 10 shows the preset leaves the DAC's position
  // alone.
  EXPECT_EQ(g_vga.dac_write_index, 10);
}

// One window write in unchained memory: latches loaded from offset 100h,
// registers set, byte written at 200h whose planes held AAh beforehand.
struct WriteCase {
  const char *name;
  // mode is ORed into GC register 5. set_reset, enable, rotate and bit_mask go to GC registers 0,
  // 1, 3 and 8, and map_mask goes to sequencer register 2. In rotate, bits 0-2 are the count and
  // bits 3-4 choose replace, AND, OR or XOR.
  uint8_t mode, set_reset, enable, rotate, bit_mask, map_mask;
  // Loaded into the latches by reading offset 100h before the write.
  std::array<uint8_t, 4> latch;
  uint8_t cpu;
  // Plane bytes expected at offset 200h after the write.
  std::array<uint8_t, 4> planes;
};

// Worked examples. For "m0 rotate", 01h rotated right by 3 is 20h. For "m0 bit mask", bits come
// from the data where the mask is set and from the latch elsewhere: (ABh & F0h) | (12h & 0Fh) =
// A2h. For "m3 masked set/reset", data 3Ch ANDed with mask F0h gives 30h. Set/reset 3 XOR latch
// 0Fh gives F0h on planes 0 and 1, and (F0h & 30h) | (0Fh & CFh) = 3Fh. In mode 2, data bit i
// fills plane i, and rotation is ignored.
const WriteCase kWriteCases[] = {
    {"m0 replace", 0, 0x00, 0x0, 0x00, 0xFF, 0xF, {0, 0, 0, 0}, 0x5A, {0x5A, 0x5A, 0x5A, 0x5A}},
    {"m0 map mask", 0, 0x00, 0x0, 0x00, 0xFF, 0x2, {0, 0, 0, 0}, 0x5A, {0xAA, 0x5A, 0xAA, 0xAA}},
    {"m0 rotate", 0, 0x00, 0x0, 0x03, 0xFF, 0xF, {0, 0, 0, 0}, 0x01, {0x20, 0x20, 0x20, 0x20}},
    {"m0 and", 0, 0x00, 0x0, 0x08, 0xFF, 0xF, {0x3C, 0x3C, 0x3C, 0x3C}, 0x0F, {0x0C, 0x0C, 0x0C, 0x0C}},
    {"m0 or", 0, 0x00, 0x0, 0x10, 0xFF, 0xF, {0x30, 0x30, 0x30, 0x30}, 0x03, {0x33, 0x33, 0x33, 0x33}},
    {"m0 xor", 0, 0x00, 0x0, 0x18, 0xFF, 0xF, {0x0F, 0x0F, 0x0F, 0x0F}, 0xFF, {0xF0, 0xF0, 0xF0, 0xF0}},
    {"m0 set/reset", 0, 0x05, 0xF, 0x00, 0xFF, 0xF, {0, 0, 0, 0}, 0x33, {0xFF, 0x00, 0xFF, 0x00}},
    {"m0 set/reset one plane", 0, 0x01, 0x1, 0x00, 0xFF, 0xF, {0, 0, 0, 0}, 0x33, {0xFF, 0x33, 0x33, 0x33}},
    {"m0 bit mask", 0, 0x00, 0x0, 0x00, 0xF0, 0xF, {0x12, 0x34, 0x56, 0x78}, 0xAB, {0xA2, 0xA4, 0xA6, 0xA8}},
    {"m1 latches", 1, 0x0F, 0xF, 0x18, 0x00, 0xF, {0x11, 0x22, 0x33, 0x44}, 0xFF, {0x11, 0x22, 0x33, 0x44}},
    {"m1 map mask", 1, 0x00, 0x0, 0x00, 0xFF, 0x9, {0x11, 0x22, 0x33, 0x44}, 0x00, {0x11, 0xAA, 0xAA, 0x44}},
    {"m2 colour", 2, 0x00, 0x0, 0x00, 0xFF, 0xF, {0, 0, 0, 0}, 0x05, {0xFF, 0x00, 0xFF, 0x00}},
    {"m2 no rotate", 2, 0x00, 0x0, 0x03, 0x0F, 0xF, {0x12, 0x34, 0x56, 0x78}, 0x05, {0x1F, 0x30, 0x5F, 0x70}},
    {"m2 xor", 2, 0x00, 0x0, 0x18, 0xFF, 0xF, {0x0F, 0x0F, 0x0F, 0x0F}, 0x03, {0xF0, 0xF0, 0x0F, 0x0F}},
    {"m3 masked set/reset", 3, 0x03, 0x0, 0x18, 0xF0, 0xF, {0x0F, 0x0F, 0x0F, 0x0F}, 0x3C, {0x3F, 0x3F, 0x0F, 0x0F}},
    {"m3 rotated mask", 3, 0x0F, 0x0, 0x04, 0xFF, 0xF, {0, 0, 0, 0}, 0x0F, {0xF0, 0xF0, 0xF0, 0xF0}},
};

TEST_F(VgaTest, WriteModesCombineDataLatchesAndMasks) {
  for (const WriteCase &c : kWriteCases) {
    SCOPED_TRACE(c.name);
    // The preset clears memory and turns chain-four off, so offsets 100h and 200h address each
    // plane directly.
    vga_kez_set_mode_y(&g_vga);
    for (int i = 0; i < 4; ++i) {
      g_vga.planes[i][0x100] = c.latch[i];
      g_vga.planes[i][0x200] = 0xAA;
    }
    vga_read(&g_vga, 0x100);
    set_gc(0, c.set_reset);
    set_gc(1, c.enable);
    set_gc(3, c.rotate);
    // Bit 6 stays set as the preset leaves it, and the low bits choose the write mode.
    set_gc(5, static_cast<uint8_t>(0x40 | c.mode));
    set_gc(8, c.bit_mask);
    set_seq(2, c.map_mask);
    vga_write(&g_vga, 0x200, c.cpu);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g_vga.planes[i][0x200], c.planes[i]) << "plane " << i;
    // Only plane 0's latch is checked, against the value loaded from 100h.
    EXPECT_EQ(g_vga.latch[0], c.latch[0]) << "writes leave the latches";
  }
}

struct ReadCase {
  const char *name;
  // mode goes to GC register 5 (08h selects colour compare), read_map to GC 4, compare to GC 2 and
  // dont_care to GC 7.
  uint8_t mode, read_map, compare, dont_care;
  uint8_t result;
};

// Planes at offset 40h: F0h, CCh, AAh, 00h.
const ReadCase kReadCases[] = {
    {"m0 plane 0", 0x00, 0, 0x0, 0x0, 0xF0},
    {"m0 plane 2", 0x00, 2, 0x0, 0x0, 0xAA},
    {"m0 select wraps", 0x00, 7, 0x0, 0x0, 0x00},
    {"m1 all planes", 0x08, 0, 0x3, 0xF, 0x40},
    {"m1 one plane", 0x08, 0, 0x1, 0x1, 0xF0},
    {"m1 none compared", 0x08, 0, 0x0, 0x0, 0xFF},
    {"m1 compare zero", 0x08, 0, 0x0, 0x8, 0xFF},
};

TEST_F(VgaTest, ReadModesAndLatchLoading) {
  // In colour compare, a bit of the result is set where every compared plane's bit equals its
  // compare bit. With compare 3 over all planes the bits must read 1,1,0,0 in planes 0-3, and of
  // F0h, CCh, AAh, 00h only bit 6 does, giving 40h. Read map 7 wraps to plane 3. dont_care 8
  // compares only plane 3, which is all zeros, so every bit matches compare 0.
  const uint8_t planes[4] = {0xF0, 0xCC, 0xAA, 0x00};
  for (const ReadCase &c : kReadCases) {
    SCOPED_TRACE(c.name);
    vga_kez_set_mode_y(&g_vga);
    for (int i = 0; i < 4; ++i) g_vga.planes[i][0x40] = planes[i];
    set_gc(2, c.compare);
    set_gc(4, c.read_map);
    set_gc(5, static_cast<uint8_t>(0x40 | c.mode));
    set_gc(7, c.dont_care);
    EXPECT_EQ(vga_read(&g_vga, 0x40), c.result);
    // Every read, in either mode, loads all four latches from the offset it reads.
    EXPECT_EQ(0, std::memcmp(g_vga.latch, planes, 4));
  }
}

TEST_F(VgaTest, ModeYWriteOneMappedPlaneThenReadItBack) {
  vga_kez_set_mode_y(&g_vga);
  // Map mask 2 lets only plane 1 take the write. Read map 1 then reads plane 1 back, while the
  // latches still take all four planes.
  set_seq(2, 0x02);
  wr8(kVideoSeg, 10, 5);
  EXPECT_EQ(g_vga.planes[1][10], 5);
  EXPECT_EQ(g_vga.planes[0][10] | g_vga.planes[2][10] | g_vga.planes[3][10], 0);
  g_vga.planes[3][10] = 0x66;
  set_gc(4, 1);
  EXPECT_EQ(rd8(kVideoSeg, 10), 5);
  const uint8_t latch[4] = {0, 5, 0, 0x66};
  EXPECT_EQ(0, std::memcmp(g_vga.latch, latch, 4));
}

TEST_F(VgaTest, LatchCopyMovesFourPlanesInOneWrite) {
  vga_kez_set_mode_y(&g_vga);
  for (int i = 0; i < 4; ++i) g_vga.planes[i][0x4000 + 7] = static_cast<uint8_t>(0x10 + i);
  // Write mode 1 stores the latches as they are, so data 99h and the zero bit mask have no effect.
  set_gc(5, 0x41);
  set_gc(8, 0x00);
  rd8(kVideoSeg, 0x4007);
  wr8(kVideoSeg, 0x0003, 0x99);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g_vga.planes[i][3], 0x10 + i);
}

TEST_F(VgaTest, ChainFourAddressesOnePlanePerByte) {
  // In chain-four, address 13 goes to plane 13 & 3 = 1 at offset 13 >> 2 = 3. Address 14 is plane
  // 2 at the same offset.
  wr8(kVideoSeg, 13, 0x42);
  EXPECT_EQ(g_vga.planes[1][3], 0x42);
  for (int i : {0, 2, 3}) EXPECT_EQ(g_vga.planes[i][3], 0);
  g_vga.planes[2][3] = 0x24;
  EXPECT_EQ(rd8(kVideoSeg, 13), 0x42);
  EXPECT_EQ(rd8(kVideoSeg, 14), 0x24);
  // Map mask 0Dh lacks bit 1, so plane 1 is not written.
  set_seq(2, 0x0D);
  wr8(kVideoSeg, 13, 0x11);
  EXPECT_EQ(g_vga.planes[1][3], 0x42) << "map mask still gates chained writes";
}

TEST_F(VgaTest, DacWritesAdvanceByComponentsAndWrap) {
  set_colour(5, 0x3F, 0x00, 0x20);
  EXPECT_EQ(g_vga.dac_write_index, 6);
  EXPECT_EQ(port_in8(0x3C8), 6);
  EXPECT_EQ(g_vga.dac_palette[5][0], 0x3F);
  EXPECT_EQ(g_vga.dac_palette[5][2], 0x20);
  port_out8(0x3C8, 0xFF);
  // Each component keeps its low 6 bits: FFh becomes 3Fh and 41h becomes 01h. After entry 255 the
  // index wraps to 0, and 07h is held as entry 0's pending red.
  for (uint8_t v : {0xFF, 0x41, 0x02, 0x07}) port_out8(0x3C9, v);
  EXPECT_EQ(g_vga.dac_palette[255][0], 0x3F) << "components keep 6 bits";
  EXPECT_EQ(g_vga.dac_palette[255][1], 0x01);
  EXPECT_EQ(g_vga.dac_write_index, 0);
  EXPECT_EQ(g_vga.dac_write_step, 1);
  EXPECT_EQ(g_vga.dac_palette[0][0], 0) << "an entry changes only after its third component";
  // Selecting a new entry to write drops the pending component.
  port_out8(0x3C8, 0x10);
  EXPECT_EQ(g_vga.dac_write_step, 0);
}

TEST_F(VgaTest, DacReadsStepThroughComponentsThenEntries) {
  set_colour(5, 1, 2, 3);
  set_colour(6, 4, 5, 6);
  port_out8(0x3C7, 5);
  std::vector<uint8_t> got;
  // Each read of 3C9h steps through red, green and blue, then on to the next entry, so the fourth
  // read is entry 6's red.
  for (int i = 0; i < 4; ++i) got.push_back(port_in8(0x3C9));
  EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(g_vga.dac_read_index, 6);
  port_out8(0x3C7, 5);
  EXPECT_EQ(port_in8(0x3C9), 1) << "selecting an entry restarts at red";
  EXPECT_EQ(port_in8(0x3C7), 0);
}

// A retrace clock like the host's: 70 frames a second, the last 1.4 ms of
// each frame in vertical retrace.
constexpr int kFrameUs = 14268;
constexpr int kRetraceUs = 1400;
int g_clock_us;
int g_hook_calls;

// Worked example: 2 * 14268 - 10 = 28526 is 14258 into its frame, which is at or past 14268 - 1400
// = 12868, so it falls in retrace.
void retrace_clock(VgaState *s) {
  ++g_hook_calls;
  s->in_retrace = g_clock_us % kFrameUs >= kFrameUs - kRetraceUs;
}

TEST_F(VgaTest, StatusPortFollowsTheRetraceClock) {
  g_vga.status_hook = retrace_clock;
  g_hook_calls = 0;
  struct Sample {
    int us;
    uint8_t status;
  };
  const Sample samples[] = {{0, 0x00},           {5000, 0x00},      {kFrameUs - kRetraceUs, 0x09},
                            {kFrameUs - 1, 0x09}, {kFrameUs, 0x00}, {2 * kFrameUs - 10, 0x09}};
  for (const Sample &s : samples) {
    g_clock_us = s.us;
    // The status byte reads 09h in retrace and 00h otherwise, on both the colour and the mono
    // port.
    EXPECT_EQ(port_in8(0x3DA), s.status) << s.us;
    EXPECT_EQ(port_in8(0x3BA), s.status) << s.us;
  }
  // The hook runs on every status read: six samples on two ports make twelve calls.
  EXPECT_EQ(g_hook_calls, 12);
}

TEST_F(VgaTest, StatusReadResetsTheAttributeFlipFlop) {
  g_vga.in_retrace = 1;
  // The attribute port alternates between index and data writes. The status read below sends it
  // back to index, so 12h is dropped as an index.
  port_out8(0x3C0, 0x12);
  EXPECT_EQ(port_in8(0x3DA), 0x09);
  // Index byte 30h selects register 10h with bit 5 set, and 3C0h reads back the whole index byte.
  port_out8(0x3C0, 0x30);
  EXPECT_EQ(port_in8(0x3C0), 0x30);
  port_out8(0x3C0, 0x07);
  EXPECT_EQ(g_vga.attr[0x10], 0x07);
  EXPECT_EQ(g_vga.attr[0x12], 0x0F) << "the index before the status read was dropped";
  EXPECT_EQ(port_in8(0x3C1), 0x07);
  // 3Fh keeps its low 5 bits as index 1Fh.
  port_out8(0x3C0, 0x3F);
  port_out8(0x3C0, 0x55);
  EXPECT_EQ(port_in8(0x3C1), 0x00) << "index 1Fh lies beyond the registers";
}

TEST_F(VgaTest, CrtcProtectionGuardsTheTimingRegisters) {
  // Bit 7 of CRTC 11h, set at reset, protects registers 00h-07h, so register 01h keeps 4Fh.
  set_crtc(0x01, 0xFF);
  EXPECT_EQ(g_vga.crtc[0x01], 0x4F);
  // While protected, only bit 4 of register 07h takes a write. EFh turns 1Fh into 0Fh, and 10h,
  // written through the mono pair 3B4h/3B5h, sets it again.
  set_crtc(0x07, 0xEF);
  EXPECT_EQ(g_vga.crtc[0x07], 0x0F);
  port_out8(0x3B4, 0x07);
  port_out8(0x3B5, 0x10);
  EXPECT_EQ(g_vga.crtc[0x07], 0x1F);
  // Clearing bit 7 of register 11h lifts the protection.
  set_crtc(0x11, 0x0E);
  set_crtc(0x01, 0x27);
  EXPECT_EQ(get_crtc(0x01), 0x27);
  // The index keeps 5 bits, so 39h reads back as 19h. That is past the last register: reads give
  // FFh and writes are dropped.
  port_out8(0x3D4, 0x39);
  EXPECT_EQ(port_in8(0x3D4), 0x19);
  port_out8(0x3D5, 0x12);
  EXPECT_EQ(port_in8(0x3D5), 0xFF);
}

TEST_F(VgaTest, IndexedRegistersOutOfRangeAndUnknownPorts) {
  port_out8(0x3C4, 0x0F);
  // The sequencer index keeps 3 bits and the GC index 4, so 0Fh becomes 07h and 1Fh becomes 0Fh,
  // both naming no register.
  EXPECT_EQ(port_in8(0x3C4), 0x07);
  port_out8(0x3C5, 0x12);
  EXPECT_EQ(port_in8(0x3C5), 0xFF);
  port_out8(0x3CE, 0x1F);
  EXPECT_EQ(port_in8(0x3CE), 0x0F);
  port_out8(0x3CF, 0x12);
  EXPECT_EQ(port_in8(0x3CF), 0xFF);
  // The misc register is written at 3C2h and read back at 3CCh.
  port_out8(0x3C2, 0x67);
  EXPECT_EQ(port_in8(0x3CC), 0x67);
  port_out8(0x3C6, 0x3F);
  EXPECT_EQ(port_in8(0x3C6), 0x3F);
  for (uint16_t port : {0x3B0, 0x3C3, 0x3D0, 0x3DF}) EXPECT_EQ(port_in8(port), 0xFF) << port;
  // A 16-bit write puts the index in the low byte and the data in the high byte.
  vga_port_out16(&g_vga, 0x3CE, 0x0308);
  EXPECT_EQ(g_vga.gc[8], 0x03);
}

// The last register of each indexed group takes a write; the index past it
// names no register, and a write there changes nothing at all.
TEST_F(VgaTest, LastIndexedRegisterAndTheOnePastIt) {
  constexpr long kNone = -1;
  struct Case {
    const char *name;
    uint16_t index_port, data_port;
    uint8_t index;
    long field;  // offset in VgaState of the register written, or kNone
  } cases[] = {
      {"seq 4", 0x3C4, 0x3C5, 4, long(offsetof(VgaState, seq)) + 4},
      {"seq 5", 0x3C4, 0x3C5, 5, kNone},
      {"gc 8", 0x3CE, 0x3CF, 8, long(offsetof(VgaState, gc)) + 8},
      {"gc 9", 0x3CE, 0x3CF, 9, kNone},
      {"crtc 18h", 0x3D4, 0x3D5, 0x18, long(offsetof(VgaState, crtc)) + 0x18},
      {"crtc 19h", 0x3D4, 0x3D5, 0x19, kNone},
      {"attr 14h", 0x3C0, 0x3C0, 0x14, long(offsetof(VgaState, attr)) + 0x14},
      {"attr 15h", 0x3C0, 0x3C0, 0x15, kNone},
  };
  // Snapshot of the whole VgaState, so the comparison catches a change to any byte, not just the
  // register under test.
  auto want = std::make_unique<VgaState>();
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    vga_reset(&g_vga);
    port_in8(0x3DA);  // attribute flip-flop to the index
    port_out8(k.index_port, k.index);
    std::memcpy(want.get(), &g_vga, sizeof g_vga);
    // A data write sends the attribute flip-flop back to index, which is the one other byte it
    // changes.
    if (k.index_port == 0x3C0) want->attr_flip = 0;
    if (k.field != kNone) reinterpret_cast<uint8_t *>(want.get())[k.field] = 0x5A;
    port_out8(k.data_port, 0x5A);
    EXPECT_EQ(std::memcmp(want.get(), &g_vga, sizeof g_vga), 0);
    uint16_t read_port = k.index_port == 0x3C0 ? 0x3C1 : k.data_port;
    // A register past the end reads FFh on the data ports and 00h through 3C1h.
    EXPECT_EQ(port_in8(read_port), k.field == kNone ? (k.index_port == 0x3C0 ? 0x00 : 0xFF) : 0x5A);
  }
}

// Register 08h and up stay writable while 00h-07h are protected.
TEST_F(VgaTest, CrtcProtectionEndsAtRegister07h) {
  set_crtc(0x08, 0x12);
  EXPECT_EQ(g_vga.crtc[0x08], 0x12);
  // Register 06h is still protected and keeps its reset value BFh.
  set_crtc(0x06, 0x12);
  EXPECT_EQ(g_vga.crtc[0x06], 0xBF);
}

struct GeometryCase {
  uint8_t hdisp, vdisp, overflow, max_scan;
  int width, height;
};

// Width is (CRTC 01h + 1) * 4, so 4Fh gives 320. Height is CRTC 12h, plus overflow bit 1 as bit 8
// and bit 6 as bit 9, plus 1, divided by the line repeat. The repeat is the low 5 bits of 09h plus
// 1, doubled when bit 7 is set. So 8Fh + 100h + 1 = 400 lines over 2 gives 200, and 9Fh repeats 64
// times, 480 / 64 rounding down to 7.
TEST_F(VgaTest, GeometryFromTheCrtc) {
  const GeometryCase cases[] = {
      {0x4F, 0x8F, 0x1F, 0x41, 320, 200},   // both presets
      {0xFF, 0x8F, 0x1F, 0x41, 1024, 200},  // widest
      {0x59, 0xDF, 0x02, 0x40, 360, 480},   // 480 lines, no doubling
      {0x4F, 0xDF, 0x02, 0x41, 320, 240},
      {0x4F, 0xDF, 0x02, 0x9F, 320, 7},     // 64 repeats
      {0x4F, 0xDF, 0x42, 0x40, 320, 200},   // 992 lines: beyond the limit
      {0x4F, 0x00, 0x00, 0x01, 320, 200},   // repeat longer than the frame
      {0x4F, 0x01, 0x00, 0x01, 320, 1},     // repeat as long as the frame
  };
  // Two cases fall back to 200: 992 lines, and a frame of 1 line over a repeat of 2, which is 0.
  for (const GeometryCase &c : cases) {
    g_vga.crtc[0x01] = c.hdisp;
    g_vga.crtc[0x12] = c.vdisp;
    g_vga.crtc[0x07] = c.overflow;
    g_vga.crtc[0x09] = c.max_scan;
    EXPECT_EQ(vga_width(&g_vga), c.width);
    EXPECT_EQ(vga_height(&g_vga), c.height) << int(c.vdisp) << " " << int(c.max_scan);
  }
}

TEST_F(VgaTest, RendersAMode13Pattern) {
  set_colour(1, 0x3F, 0x00, 0x20);
  set_colour(2, 0x00, 0x3F, 0x00);
  set_colour(0x82, 0x01, 0x02, 0x03);
  wr8(kVideoSeg, 13, 1);
  wr8(kVideoSeg, 199 * kW + 319, 2);
  wr8(kVideoSeg, 5 * kW + 6, 0x82);
  std::vector<uint32_t> frame = render();
  // A 6-bit component v becomes (v << 2) | (v >> 4), so 3Fh gives FFh and 20h gives 82h, with
  // alpha FFh on top.
  EXPECT_EQ(frame[13], 0xFFFF0082u);
  EXPECT_EQ(frame[12], 0xFF000000u);
  EXPECT_EQ(frame[199 * kW + 319], 0xFF00FF00u);
  EXPECT_EQ(frame[5 * kW + 6], 0xFF04080Cu);
  port_out8(0x3C6, 0x7F);
  // The pel mask is ANDed with each pixel before the palette lookup.
  EXPECT_EQ(render()[5 * kW + 6], 0xFF00FF00u) << "pel mask turns 82h into 02h";
  std::vector<uint8_t> indexed(size_t(kW) * kH);
  // The indexed render applies the pel mask as well, giving 02h.
  vga_render_indexed(&g_vga, indexed.data(), kW, kW, kH);
  EXPECT_EQ(indexed[13], 1);
  EXPECT_EQ(indexed[5 * kW + 6], 0x02);
}

TEST_F(VgaTest, RendersTheModeYPageAtTheStartAddress) {
  vga_kez_set_mode_y(&g_vga);
  set_colour(7, 0x3F, 0x3F, 0x3F);
  set_colour(9, 0x00, 0x00, 0x3F);
  set_seq(2, 0x0F);
  wr8(kVideoSeg, 0x0000, 9);  // first page, must stay hidden
  // Segment A400h is window offset 4000h. Unchained, pixel x of row y lies in plane x & 3 at start
  // + y * 80 + x / 4. So offset 0 in plane 1 is pixel 1, and 199 * 80 + 79 in plane 2 is pixel
  // (318, 199).
  const uint16_t page = 0xA400;
  set_seq(2, 0x02);
  wr8(page, 0, 7);  // pixel (1, 0): plane 1
  set_seq(2, 0x04);
  wr8(page, 199 * 80 + 79, 9);  // pixel (318, 199): plane 2
  // Start address high byte 40h and low byte 00h make 4000h, so the page at A000h stays off
  // screen.
  set_crtc(0x0C, 0x40);
  set_crtc(0x0D, 0x00);
  EXPECT_EQ(vga_start_addr(&g_vga), 0x4000);
  std::vector<uint32_t> frame = render();
  EXPECT_EQ(frame[0], 0xFF000000u);
  EXPECT_EQ(frame[1], 0xFFFFFFFFu);
  EXPECT_EQ(frame[2], 0xFF000000u);
  EXPECT_EQ(frame[199 * kW + 318], 0xFF0000FFu);
  EXPECT_EQ(frame[199 * kW + 317], 0xFF000000u);
}

// The display reads the planes from the start address on, wrapping at the
// end of the 64 KB planes.
TEST_F(VgaTest, DisplayedOffsetsWrapAtTheEndOfThePlanes) {
  vga_kez_set_mode_y(&g_vga);
  set_colour(7, 0x3F, 0x3F, 0x3F);
  struct Case {
    uint16_t start;
    uint16_t offset;  // plane byte holding colour 7 in plane 1
    int x, y;         // where it shows
  } cases[] = {
      {0xC000, 0xC000, 1, 0},
      {0xC000, 0xC000 + 199 * 80 + 10, 41, 199},
      {0xFFF0, 0x0000, 65, 0},
      {0xFFF0, 0x0000 + 80, 65, 1},
  };
  // With start FFF0h, offset 0 lies 16 bytes on after wrapping, so it shows as pixel 16 * 4 + 1 =
  // 65, and offset 80 is the next row. With C000h, 199 * 80 + 10 gives x = 10 * 4 + 1 = 41.
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.start << " " << k.offset);
    // All planes are cleared, so only the one byte set below can light a pixel.
    std::memset(g_vga.planes, 0, sizeof g_vga.planes);
    g_vga.planes[1][k.offset] = 7;
    set_crtc(0x0C, uint8_t(k.start >> 8));
    set_crtc(0x0D, uint8_t(k.start));
    std::vector<uint32_t> frame = render();
    int lit = 0;
    for (uint32_t p : frame) lit += p != 0xFF000000u;
    EXPECT_EQ(lit, 1);
    EXPECT_EQ(frame[size_t(k.y) * kW + k.x], 0xFFFFFFFFu);
  }
}

// A guest that widens and lengthens the frame must not make the renderer
// write past the buffer the host handed it; run under the sanitizers.
TEST_F(VgaTest, RenderStaysInsideTheCallersBuffer) {
  vga_kez_set_mode_y(&g_vga);
  // Lifts the CRTC protection, then sets a frame 1024 wide and 480 lines with no repeat starting
  // at FFFFh, larger than the 320 by 200 buffer both ways.
  set_crtc(0x11, 0x0E);
  set_crtc(0x01, 0xFF);
  set_crtc(0x12, 0xDF);
  set_crtc(0x07, 0x02);
  set_crtc(0x09, 0x40);
  set_crtc(0x0C, 0xFF);
  set_crtc(0x0D, 0xFF);
  ASSERT_EQ(vga_width(&g_vga), 1024);
  ASSERT_EQ(vga_height(&g_vga), 480);
  // Entry 0 is white, so every pixel of the cleared planes renders white, the buffer's last one
  // included.
  set_colour(0, 0x3F, 0x3F, 0x3F);
  std::vector<uint32_t> exact(size_t(kW) * kH);
  vga_render_argb(&g_vga, exact.data(), kW, kW, kH);
  EXPECT_EQ(exact.back(), 0xFFFFFFFFu);
  std::vector<uint8_t> indexed(size_t(kW) * kH);
  vga_render_indexed(&g_vga, indexed.data(), kW, kW, kH);

  // A buffer wider than the frame keeps its columns beyond the frame.
  set_crtc(0x01, 0x4F);
  // The height stays 480, more than the four rows given, and the width is 320 again.
  constexpr int kWide = 400;
  std::vector<uint32_t> wide(size_t(kWide) * 4, 0x12345678u);
  vga_render_argb(&g_vga, wide.data(), kWide, kWide, 4);
  EXPECT_EQ(wide[319], 0xFFFFFFFFu);
  EXPECT_EQ(wide[320], 0x12345678u);
  EXPECT_EQ(wide[3 * kWide + 399], 0x12345678u);
}

TEST_F(VgaTest, SetModeYNativeStandsAtTheGamesRoutine) {
  // natives_register installs a routine at image 04A4:00A2. Called there, it leaves sp balanced,
  // sets sequencer memory mode 06h and clears the planes while keeping the DAC.
  natives_register();
  set_colour(4, 1, 1, 1);
  wr8(kVideoSeg, 0, 0x33);
  uint16_t sp = g_cpu.sp;
  kit_call(0x04A4, 0x00A2);
  EXPECT_EQ(g_cpu.sp, sp);
  EXPECT_EQ(g_vga.seq[4], 0x06);
  EXPECT_EQ(g_vga.planes[0][0], 0);
  EXPECT_EQ(g_vga.dac_palette[4][0], 1);
}

}  // namespace

// The MPU-401 port routines against a scripted interface (the run-time
// library's port reads answered by the test), and the MIDI devices' event
// handlers and display message as byte streams on the data port.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "runtime/crt.h"
#include "tests/game/sound/song_kit.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Port reads answer from a script per port, FFh (nothing there) once it is
// used up; every access is logged as "r331", "r330" or "w330 90".
class MpuPortTest : public testing::Test {
 protected:
  // Each test starts from a reset kit with every routine registered. The library's inp and outp
  // are then replaced by fakes that answer reads from the scripts and log every access.
  void SetUp() override {
    kit_reset();
    recomp_register_all();
    KitFake &inp = kit_fake(kCrtCodeSeg, crt_entry::kInp, 1);
    inp.action = [this](CpuState *c) {
      uint16_t port = farg16(c, 0);
      // Port 331h reads from the status script, any other port from the data script.
      std::deque<uint8_t> &script = port == 0x331 ? status : data;
      uint8_t v = 0xFF;
      if (!script.empty()) {
        v = script.front();
        script.pop_front();
      }
      log.push_back("r" + hex(port));
      // The byte read is returned in AX.
      c->ax = v;
    };
    KitFake &outp = kit_fake(kCrtCodeSeg, crt_entry::kOutp, 2);
    // Only the low byte of the value written is logged.
    outp.action = [this](CpuState *c) { log.push_back("w" + hex(farg16(c, 0)) + " " + hex(farg16(c, 1) & 0xFF)); };
  }

  // Upper-case hex without leading zeros, as the log entries are written.
  static std::string hex(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%X", v);
    return b;
  }

  // The log with runs of one entry folded: "r331 x256".
  std::vector<std::string> folded() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < log.size();) {
      size_t j = i;
      while (j < log.size() && log[j] == log[i]) ++j;
      // The count suffix appears only for runs longer than one.
      out.push_back(j - i > 1 ? log[i] + " x" + std::to_string(j - i) : log[i]);
      i = j;
    }
    return out;
  }

  // Scripted answers for reads of 331h and 330h, taken from the front.
  std::deque<uint8_t> status, data;
  std::vector<std::string> log;
};

using Strings = std::vector<std::string>;

TEST_F(MpuPortTest, ADataByteWaitsAtMostTheBoundThenGoesOut) {
  // With no status script every read is FFh, so the routine polls 256 times and writes the byte
  // anyway.
  kit_call(0x1129, 0x00CF, {0x90});
  EXPECT_EQ(folded(), (Strings{"r331 x256", "w330 90"}));

  log.clear();
  status = {0x00};
  // The argument 0190h puts only 90h on the data port.
  kit_call(0x1129, 0x00CF, {0x0190});
  EXPECT_EQ(folded(), (Strings{"r331", "w330 90"})) << "ready at once, low byte only";

  log.clear();
  // 40h, 40h, then BFh: the wait ends at the first status with bit 40h clear.
  status = {0x40, 0x40, 0xBF};
  kit_call(0x1129, 0x00CF, {0x3C});
  EXPECT_EQ(folded(), (Strings{"r331 x3", "w330 3C"}));
}

TEST_F(MpuPortTest, ACommandWaitsForItsAcknowledgeWithinOneBound) {
  // Nothing answering: 256 reads, the command, 256 reads, one data read.
  kit_call(0x1129, 0x0037, {0x3F});
  EXPECT_EQ(folded(), (Strings{"r331 x256", "w331 3F", "r331 x256", "r330"}));

  // Ready at once, then two bytes offered before the acknowledge.
  log.clear();
  // 00h lets the command out. Then 80h and 00h come before a data read of 12h, 00h before 34h, and
  // 80h, 80h, 00h before FEh, which ends the wait.
  status = {0x00, 0x80, 0x00, 0x00, 0x80, 0x80, 0x00};
  data = {0x12, 0x34, 0xFE, 0x56};
  kit_call(0x1129, 0x0037, {0xFF});
  EXPECT_EQ(folded(), (Strings{"r331", "w331 FF", "r331 x2", "r330", "r331", "r330", "r331 x3", "r330"}));

  // An interface that keeps offering other bytes cannot hold the wait.
  log.clear();
  status.assign(2000, 0x00);
  data.assign(2000, 0x12);
  kit_call(0x1129, 0x0037, {0xFF});
  // Every status is ready and every byte is 12h, never FEh. The bound must end the wait: two
  // accesses for the command plus at most 256 status and data pairs.
  EXPECT_LE(log.size(), 2u + 2 * 256u);
}

TEST_F(MpuPortTest, ResetReadsOnceSendsTheResetCommandAndReportsSuccess) {
  g_cpu.ax = 0;
  // AX is 1 even though nothing answered.
  kit_call(0x1129, 0x0000);
  EXPECT_EQ(g_cpu.ax, 1);
  // A data read comes before the status wait and the FFh command.
  EXPECT_EQ(folded(), (Strings{"r330", "r331 x256", "w331 FF", "r331 x256", "r330"}));

  log.clear();
  status = {0x00, 0x00};
  // The first data byte, 00h, answers the initial read, and FEh is the acknowledge.
  data = {0x00, 0xFE};
  g_cpu.ax = 0;
  kit_call(0x1129, 0x0000);
  EXPECT_EQ(g_cpu.ax, 1);
  EXPECT_EQ(folded(), (Strings{"r330", "r331", "w331 FF", "r331", "r330"}));
}

TEST_F(MpuPortTest, ReadingDataGivesUpAfterTheBound) {
  // With no ready status, the routine polls 256 times and returns FFh in AX without reading data.
  kit_call(0x1129, 0x0116);
  EXPECT_EQ(g_cpu.ax, 0xFF);
  EXPECT_EQ(folded(), (Strings{"r331 x256"}));

  log.clear();
  // 80h is not ready and 00h is, so 42h is read from the data port.
  status = {0x80, 0x00};
  data = {0x42};
  kit_call(0x1129, 0x0116);
  EXPECT_EQ(g_cpu.ax, 0x42);
  EXPECT_EQ(folded(), (Strings{"r331 x2", "r330"}));
}

// ---- the MIDI devices' handlers ----

class MidiOutputTest : public skit::SongTest {
 protected:
  // The bytes stand in song 0's block at the current track's read pointer.
  void at_track(const Bytes &bytes) {
    // Clears the data-port record so only the handler's bytes are compared.
    put_at_track(bytes);
    mpu->calls.clear();
  }
  Bytes sent() const {
    Bytes out;
    // Each data-port call's first argument, truncated to a byte.
    for (const KitCall &k : mpu->calls) out.push_back(static_cast<uint8_t>(k.args[0]));
    return out;
  }
  // The offset of track 0's read pointer in the song block.
  uint16_t read_at() const { return sndv::track_ptr(0).get().off; }
};

TEST_F(MidiOutputTest, ChannelMessagesGoOutWithTheirStatusAndDataBytes) {
  struct Case {
    uint8_t status;
    Bytes track;
    Bytes out;
  };
  // The status comes from the argument, so the pointer stops one short of the bytes sent, before
  // each track's spare 00h. C5h and D5h take one data byte; F3h sends only its status.
  const Case cases[] = {
      {0x90, {0x3C, 0x40, 0x00}, {0x90, 0x3C, 0x40}},  // running status in the file
      {0x83, {0x3C, 0x00, 0x00}, {0x83, 0x3C, 0x00}},
      {0xA1, {0x3C, 0x20, 0x00}, {0xA1, 0x3C, 0x20}},
      {0xB2, {0x07, 0x64, 0x00}, {0xB2, 0x07, 0x64}},
      {0xC5, {0x10, 0x00}, {0xC5, 0x10}},
      {0xD5, {0x20, 0x00}, {0xD5, 0x20}},
      {0xE1, {0x00, 0x60, 0x00}, {0xE1, 0x00, 0x60}},
      {0xF3, {0x00}, {0xF3}},
  };
  for (const Case &k : cases) {
    at_track(k.track);
    kit_call(0x030C, 0x10F3, {k.status});
    EXPECT_EQ(sent(), k.out) << std::hex << int(k.status);
    EXPECT_EQ(read_at(), k.out.size() - 1) << std::hex << int(k.status);
  }
}

TEST_F(MidiOutputTest, MetaEventsGoOutWithoutTheirLengthButEndAndTempoSendNothing) {
  // Type 03h with length 5 sends FFh, the type and five bytes but not the length, and the pointer
  // stops at 7.
  at_track({0x03, 0x05, 'S', 'o', 'n', 'g', '1', 0x00});
  kit_call(0x030C, 0x11B8, {0xFF});
  EXPECT_EQ(sent(), (Bytes{0xFF, 0x03, 'S', 'o', 'n', 'g', '1'}));
  EXPECT_EQ(read_at(), 7);

  at_track({0x7F, 0x06, 0x00, 0x00, 0x3F, 0x00, 0x03, 0x02, 0x00});
  kit_call(0x030C, 0x11B8, {0xFF});
  EXPECT_EQ(sent(), (Bytes{0xFF, 0x7F, 0x00, 0x00, 0x3F, 0x00, 0x03, 0x02})) << "FM events go out too";

  // End of track sends nothing and sets the track status to 2Fh.
  at_track({0x2F, 0x00, 0x00});
  kit_call(0x030C, 0x11B8, {0xFF});
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(sndv::track_status(0).get(), 0x2F);

  at_track({0x51, 0x03, 0x07, 0xA1, 0x20, 0x00});
  // With 96 ticks per quarter, 500000 µs gives 6218, as in the sequencer tests.
  sndv::ticks_per_quarter.set(96);
  kit_call(0x030C, 0x11B8, {0xFF});
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(read_at(), 5);
  EXPECT_EQ(sndv::mt_divisor.get(), 6218);

  // A length running past the song sends what the song holds and ends it.
  at_track({0x01, 0x7F, 'a', 'b'});
  // A length of 7Fh with only two bytes left sends those two and ends the track.
  kit_call(0x030C, 0x11B8, {0xFF});
  EXPECT_EQ(sent(), (Bytes{0xFF, 0x01, 'a', 'b'}));
  EXPECT_EQ(sndv::track_status(0).get(), 0x2F);
}

TEST_F(MidiOutputTest, SysexEventsGoOutWithTheirStatusAndData) {
  // A length byte of 9 is followed by the body, F7h included, and the pointer ends at 10, past the
  // body.
  Bytes body = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0xF7};
  Bytes track = {0x09};
  track.insert(track.end(), body.begin(), body.end());
  track.push_back(0x00);
  at_track(track);
  kit_call(0x030C, 0x1388, {0xF0});
  Bytes want = {0xF0};
  want.insert(want.end(), body.begin(), body.end());
  EXPECT_EQ(sent(), want);
  EXPECT_EQ(read_at(), 10);

  at_track({0x02, 0x12, 0x34, 0x00});
  // An F7h escape sends F7h and its two bytes.
  kit_call(0x030C, 0x1388, {0xF7});
  EXPECT_EQ(sent(), (Bytes{0xF7, 0x12, 0x34}));
  EXPECT_EQ(read_at(), 3);
}

TEST_F(MidiOutputTest, TheDisplayMessageCarriesItsChecksum) {
  const uint16_t seg = 0x3000;
  struct Case {
    Bytes bytes;
    int16_t count;
    uint8_t checksum;
  };
  // The checksum brings the data bytes after the 5-byte header, summed with it, to a multiple of
  // 128. Four 7Fh sum to 508, 508 mod 128 = 124, so the checksum is 4; 40h+40h = 128 gives 0. A
  // count of 0 or below sends no data and checksum 0.
  const Case cases[] = {
      {{}, 0, 0x00},
      {{0x10, 0x00, 0x00, 'H', 'i'}, 5, static_cast<uint8_t>((128 - (0x10 + 'H' + 'i') % 128) % 128)},
      {{0x7F, 0x7F, 0x7F, 0x7F}, 4, 0x04},
      {{0x40, 0x40}, 2, 0x00},
      {{0x55}, -3, 0x00},
  };
  for (const Case &k : cases) {
    kit_poke(seg, 0x10, k.bytes);
    mpu->calls.clear();
    kit_call(0x030C, 0x18E6, {0x0010, seg, static_cast<uint16_t>(k.count)});
    Bytes want = {0xF0, 0x41, 0x10, 0x45, 0x12};
    if (k.count > 0) want.insert(want.end(), k.bytes.begin(), k.bytes.end());
    want.push_back(k.checksum);
    want.push_back(0xF7);
    EXPECT_EQ(sent(), want) << "count " << k.count;
    // The checksum is always below 80h, a valid data byte.
    EXPECT_LT(sent()[sent().size() - 2], 0x80);
  }
}

}  // namespace

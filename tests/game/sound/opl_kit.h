// Shared by the OPL driver tests: a fresh machine with the driver and the
// run-time library registered, the sound system's initialised data in
// memory, and what reached the chip: the register writes from the host's
// ring and every access of the OPL ports.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "game/image_tables.h"
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "host/audio.h"
#include "runtime/crt.h"
#include "runtime/image.h"
#include "runtime/ports.h"
#include "tests/support/testkit.h"

namespace oplkit {

constexpr uint16_t kPort = 0x388;

struct RegWrite {
  uint16_t reg;
  uint8_t value;
  bool operator==(const RegWrite &o) const { return reg == o.reg && value == o.value; }
};
using Writes = std::vector<RegWrite>;

inline void PrintTo(const RegWrite &w, std::ostream *os) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02X<-%02X", w.reg, w.value);
  *os << buf;
}

struct PortAccess {
  int direction;  // 1 write, 0 read
  uint16_t port;
  uint8_t value;
};

inline std::vector<PortAccess> &accesses() {
  static std::vector<PortAccess> log;
  return log;
}

inline void record_access(int direction, uint16_t port, uint8_t value) {
  accesses().push_back(PortAccess{direction, port, value});
}

// Ring entries already looked at by the test.
inline uint32_t &ring_mark() {
  static uint32_t mark;
  return mark;
}

// The register writes the chip received since the last call.
inline Writes take() {
  Writes out;
  uint32_t end = ring_write.load();
  for (uint32_t i = ring_mark(); i < end; ++i)
    out.push_back(RegWrite{static_cast<uint16_t>(g_ring[i] >> 8), static_cast<uint8_t>(g_ring[i])});
  ring_mark() = end;
  return out;
}

// Every chip register as last written since the machine's reset; -1 never.
inline std::array<int, 256> chip() {
  std::array<int, 256> regs;
  regs.fill(-1);
  for (uint32_t i = 0; i < ring_write.load(); ++i) regs[(g_ring[i] >> 8) & 0xFF] = g_ring[i] & 0xFF;
  return regs;
}

struct Routine {
  uint16_t seg, off;
  GuestFn fn;
};

inline void register_driver() {
  const Routine routines[] = {
      {0x1255, 0x0002, f_1255_0002}, {0x1258, 0x000E, f_1258_000E}, {0x1265, 0x000E, f_1265_000E},
      {0x1265, 0x0038, f_1265_0038}, {0x1265, 0x00EE, f_1265_00EE}, {0x1265, 0x016B, f_1265_016B},
      {0x1265, 0x01C7, f_1265_01C7}, {0x1265, 0x01F7, f_1265_01F7}, {0x1265, 0x022C, f_1265_022C},
      {0x1265, 0x02FF, f_1265_02FF}, {0x1265, 0x03A3, f_1265_03A3}, {0x1265, 0x0400, f_1265_0400},
      {0x1265, 0x04DF, f_1265_04DF}, {0x1265, 0x0568, f_1265_0568}, {0x1265, 0x065A, f_1265_065A},
      {0x1265, 0x0696, f_1265_0696}, {0x1265, 0x0702, f_1265_0702}, {0x1265, 0x0752, f_1265_0752},
      {0x1265, 0x07FD, f_1265_07FD}, {0x1265, 0x0852, f_1265_0852}, {0x1265, 0x093F, f_1265_093F},
      {0x1265, 0x0972, f_1265_0972}, {0x1265, 0x09E4, f_1265_09E4}, {0x1265, 0x0A3C, f_1265_0A3C},
      {0x1265, 0x0A94, f_1265_0A94}, {0x1265, 0x0B5E, f_1265_0B5E}, {0x1265, 0x0BCD, f_1265_0BCD},
      {0x1265, 0x0C1B, f_1265_0C1B}, {0x1265, 0x0C5A, f_1265_0C5A},
  };
  for (const Routine &r : routines) far_register(r.seg, r.off, r.fn, "opl driver");
}

// A machine as the game finds it before the driver's set-up.
inline void reset() {
  kit_reset();
  register_driver();
  crt_register();
  for (size_t i = 0; i < kSoundImageRows.count; ++i) {
    const ImageRow &row = kSoundImageRows.rows[i];
    kit_poke(static_cast<uint16_t>(g_load_seg + row.seg), row.off, row.bytes);
  }
  audio_opl_reset();
  ring_mark() = 0;
  accesses().clear();
  g_io.trace = record_access;
}

// The driver's set-up as the game runs it, its writes already taken.
inline uint16_t set_up() {
  kit_call(0x1265, 0x000E, {kPort});
  take();
  accesses().clear();
  return g_cpu.ax;
}

// The writes of one driver call; accesses() holds its port accesses.
inline Writes call(uint16_t off, std::initializer_list<uint16_t> args = {}, uint16_t seg = 0x1265) {
  take();
  accesses().clear();
  kit_call(seg, off, args);
  return take();
}

// Checks that every OPL port access in `log` belongs to a whole register
// write (the index to the status port, six status reads, the value to the
// data port, thirty-five status reads) or is a status read of its own.
struct WriteShape {
  int writes = 0;
  int other_reads = 0;
  bool whole = true;
  // The status reads of their own after each count of whole writes: [0]
  // before the first write, [k] after the k-th.
  std::vector<int> reads_after;
};

inline WriteShape write_shape(const std::vector<PortAccess> &log, uint16_t port = kPort) {
  constexpr size_t kIndexReads = 6, kDataReads = 35;
  WriteShape shape;
  auto is_read = [&](size_t i) { return i < log.size() && log[i].direction == 0 && log[i].port == port; };
  size_t i = 0;
  while (i < log.size()) {
    if (is_read(i)) {
      ++shape.other_reads;
      shape.reads_after.resize(std::max<size_t>(shape.reads_after.size(), shape.writes + 1));
      ++shape.reads_after[shape.writes];
      ++i;
      continue;
    }
    bool ok = log[i].direction == 1 && log[i].port == port;
    for (size_t k = 1; ok && k <= kIndexReads; ++k) ok = is_read(i + k);
    size_t data = i + 1 + kIndexReads;
    ok = ok && data < log.size() && log[data].direction == 1 && log[data].port == port + 1;
    for (size_t k = 1; ok && k <= kDataReads; ++k) ok = is_read(data + k);
    if (!ok) {
      shape.whole = false;
      return shape;
    }
    ++shape.writes;
    i = data + 1 + kDataReads;
  }
  shape.reads_after.resize(std::max<size_t>(shape.reads_after.size(), shape.writes + 1));
  return shape;
}

}  // namespace oplkit

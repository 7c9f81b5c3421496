// Songs written in the test as Standard MIDI Files, placed in heap blocks
// as the song loader leaves them, and played through the real music timer:
// each delivered timer interrupt is one tick. A recording channel handler
// logs every channel event with the tick it came at.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/flow/flow_vars.h"
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "game/sound/track_cursor.h"
#include "runtime/heap.h"
#include "tests/game/system/handler_kit.h"

namespace skit {

using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

inline void append(Bytes &out, const Bytes &more) { out.insert(out.end(), more.begin(), more.end()); }
inline Bytes be16(uint16_t v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }
inline Bytes be32(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v)};
}

inline Bytes chunk(const char *type, const Bytes &data) {
  Bytes out(type, type + 4);
  append(out, be32(static_cast<uint32_t>(data.size())));
  append(out, data);
  return out;
}

// A song with the header's track count given apart from the chunks.
inline Bytes smf_counted(uint16_t format, uint16_t count, uint16_t division, const std::vector<Bytes> &tracks) {
  Bytes header = be16(format);
  append(header, be16(count));
  append(header, be16(division));
  Bytes out = chunk("MThd", header);
  for (const Bytes &t : tracks) append(out, chunk("MTrk", t));
  return out;
}

inline Bytes smf(uint16_t division, const std::vector<Bytes> &tracks) {
  return smf_counted(tracks.size() == 1 ? 0 : 1, static_cast<uint16_t>(tracks.size()), division, tracks);
}

const Bytes kEnd = {0xFF, 0x2F, 0x00};

// Image address of the recording channel handler, and the game clock.
constexpr uint16_t kChannelSeg = 0x2000, kChannelOff = 0x0010;
constexpr uint16_t kClockSeg = 0x2000, kClockOff = 0x0100;
constexpr uint16_t kMusicAbsSeg = 0x0800 + 0x030C;

inline std::string pit_divisor() {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%u", g_io.pit_reload[0].load());
  return buf;
}

class SongTest : public testing::Test {
 protected:
  void SetUp() override {
    kit_reset();
    heap_init(0x4000, 0x6000);
    hkit::install_natives();
    clock = &kit_fake(kClockSeg, kClockOff, 0, kFarIsr, "game clock");
    clock->action = hkit::bios_iret;
    channel = &kit_fake(kChannelSeg, kChannelOff, 1, 0, "channel events");
    channel->action = [this](CpuState *) { log_channel_event(); };
    fm_event = &kit_intercept(0x030C, 0x0CBE, 3);
    mpu = &kit_intercept(0x1129, 0x00CF, 1);
    mpu_reset = &kit_intercept(0x1129, 0x0000, 0);
    fm_volume = &kit_intercept(0x1265, 0x02FF, 2);
    fm_off = &kit_intercept(0x1265, 0x04DF, 1);
    voice_down = &kit_intercept(0x113E, 0x0056, 0);
    recomp_register_all();
    hkit::set_vector(8, static_cast<uint16_t>(0x0800 + kClockSeg), kClockOff);
    sndv::channel_handler.set(FarPtr{kChannelOff, static_cast<uint16_t>(0x0800 + kChannelSeg)});
    sndv::meta_handler.set(FarPtr{0x0D5D, kMusicAbsSeg});
    sndv::sysex_handler.set(FarPtr{0x0F69, kMusicAbsSeg});
    sndv::music_device.set(sndv::kDeviceAdlib);
    flowv::score.set(0x12345678);
    flowv::stage_index.set(3);
    // A wait inside one interrupt that never ends fails the test.
    kit_set_poll([](CpuState *, uint32_t) {}, 100000);
    now = 0;
    log.clear();
  }
  void TearDown() override { hkit::remove_natives(); }

  void log_channel_event() {
    uint8_t status = static_cast<uint8_t>(channel->calls.back().args[0]);
    int data = (status & 0xE0) == 0xC0 ? 1 : 2;
    char buf[32];
    if (data == 1)
      std::snprintf(buf, sizeof buf, "%d:%02X %02X", now, status, track_peek());
    else
      std::snprintf(buf, sizeof buf, "%d:%02X %02X %02X", now, status, track_peek(), track_peek(1));
    log.push_back(buf);
    track_skip(static_cast<uint32_t>(data));
  }

  FarPtr load(int n, const Bytes &song) {
    uint16_t seg = heap_alloc_paras(static_cast<uint32_t>(song.size() ? song.size() : 1));
    kit_poke(seg, 0, song);
    FarPtr p{0, seg};
    sndv::song_block(n).set(p);
    return p;
  }
  // The bytes stand in song 0's block at the current track's read pointer,
  // after a running status of 90h.
  void put_at_track(const Bytes &bytes) {
    FarPtr song = load(0, bytes);
    song_extent_set(song);
    sndv::track_ptr(0).set(song);
    sndv::track_status(0).set(0x90);
    sndv::cur_track_ptr.set(sndv::track_ptr(0).loc.ptr());
    sndv::cur_status_ptr.set(sndv::track_status(0).loc.ptr());
  }
  void install() { kit_call(0x030C, 0x0002); }
  int play(int n) {
    sndv::music_song.set(static_cast<uint8_t>(n));
    kit_call(0x030C, 0x002C);
    return g_cpu.ax;
  }
  // Installs the timer, plays song 0 and runs `ticks` interrupts.
  void play_song(const Bytes &song, uint8_t loops, int ticks) {
    load(0, song);
    sndv::song_loop(0).set(loops);
    install();
    play(0);
    run(ticks);
  }
  void run(int ticks) {
    for (int i = 0; i < ticks; ++i) {
      ++now;
      hkit::deliver_irq(&g_cpu, 0);
    }
  }
  void expect_tables_kept() {
    EXPECT_EQ(flowv::score.get(), 0x12345678u);
    EXPECT_EQ(flowv::stage_index.get(), 3);
  }

  KitFake *clock, *channel, *fm_event, *mpu, *mpu_reset, *fm_volume, *fm_off, *voice_down;
  int now = 0;
  Strings log;
};

}  // namespace skit

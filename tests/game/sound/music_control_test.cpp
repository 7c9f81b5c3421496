/*
 * Tests the music control routines around the sequencer (play, stop, install and shutdown) on each
 * device setting. Every test starts with a one-note song in slot 4 whose end of track comes 60h
 * ticks after the note. mpu_bytes reads the data-port fake's arguments as the bytes sent.
 * on_every_channel builds the 48 bytes of one controller message to all 16 channels, to recognise
 * the reset-all-controllers (79h) and all-notes-off (7Bh) messages.
 */
#include <gtest/gtest.h>

#include "tests/game/sound/song_kit.h"

namespace {

using skit::Bytes;
using skit::Strings;

// The segment the vector for interrupt 8 is expected to hold after install.
constexpr uint16_t kMusicTimerAbsSeg = 0x0800 + 0x1337;

class MusicControlTest : public skit::SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    song = skit::smf(96, {{0x00, 0x90, 0x3C, 0x40, 0x60, 0xFF, 0x2F, 0x00}});
    load(4, song);
  }

  std::vector<uint16_t> mpu_bytes() const {
    std::vector<uint16_t> out;
    for (const KitCall &k : mpu->calls) out.push_back(k.args[0]);
    return out;
  }

  Bytes song;
};

std::vector<uint16_t> on_every_channel(uint8_t controller) {
  std::vector<uint16_t> out;
  // Three bytes per channel: B0h plus the channel, the controller, then value 0.
  for (uint16_t ch = 0; ch < 16; ++ch) out.insert(out.end(), {static_cast<uint16_t>(0xB0 + ch), controller, 0});
  return out;
}

TEST_F(MusicControlTest, PlayBeforeInstallOrAfterShutdownRefuses) {
  // A music_playing value set by hand must survive the refused play.
  sndv::music_playing.set(1);
  EXPECT_EQ(play(4), 0);
  EXPECT_TRUE(mpu->calls.empty());
  EXPECT_TRUE(fm_off->calls.empty());
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(sndv::music_playing.get(), 1);
  install();
  // Shutdown, after which play refuses again.
  kit_call(0x030C, 0x00D5);
  mpu->calls.clear();
  EXPECT_EQ(play(4), 0);
  EXPECT_TRUE(mpu->calls.empty());
  EXPECT_TRUE(log.empty());
}

TEST_F(MusicControlTest, PlayResetsTheControllersOnEveryDevice) {
  for (uint8_t device = 0; device <= sndv::kDeviceSc55; ++device) {
    SCOPED_TRACE(device);
    SetUp();
    sndv::music_device.set(device);
    sndv::song_loop(4).set(1);
    install();
    // The reset reaches the device before the song's first event.
    std::vector<uint16_t> at_first_event;
    // Takes the data-port bytes at the first channel event, to show the reset comes before the
    // song starts.
    channel->action = [this, &at_first_event](CpuState *) {
      if (log.empty()) at_first_event = mpu_bytes();
      log_channel_event();
    };
    EXPECT_EQ(play(4), 1);
    ASSERT_GE(at_first_event.size(), 48u);
    // The last 48 bytes before the first event are the reset-all-controllers message on every
    // channel.
    EXPECT_EQ(std::vector<uint16_t>(at_first_event.end() - 48, at_first_event.end()), on_every_channel(0x79));
    // Nothing more reaches the data port after the first event.
    EXPECT_EQ(mpu_bytes(), at_first_event);
    EXPECT_EQ(log, (Strings{"0:90 3C 40"}));
    EXPECT_EQ(sndv::music_loop.get(), 1);
    EXPECT_EQ(sndv::music_playing.get(), 1);
    // The countdown is the 60h delta to the end of track.
    EXPECT_EQ(sndv::mt_countdown.get(), 0x60);
  }
}

TEST_F(MusicControlTest, ASongNotLoadedOrPastTheTablePlaysNothing) {
  // Slot 3 is empty; 20 and 255 lie past the table.
  for (uint8_t n : {3, 20, 255}) {
    SCOPED_TRACE(n);
    SetUp();
    install();
    // music_loop stays 7, so a failed play writes no loop flag.
    sndv::music_loop.set(7);
    EXPECT_EQ(play(n), 0);
    EXPECT_TRUE(mpu->calls.empty());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(sndv::music_playing.get(), 0);
    EXPECT_EQ(sndv::music_loop.get(), 7);
    // The music playing before is stopped all the same.
    EXPECT_EQ(fm_off->calls.size(), static_cast<size_t>(sndv::kFmVoices));
  }
}

TEST_F(MusicControlTest, StopOnTheFmDeviceSilencesEveryVoiceInTurn) {
  install();
  play(4);
  for (int v = 0; v < sndv::kFmVoices; ++v) sndv::fm_channel_velocity(v).set(100);
  std::vector<std::string> order;
  // Before the device is touched, the interrupt no longer plays and the
  // timer is back at the game's rate.
  int playing_at_silence = -1, divisor_at_silence = -1;
  // Records, at the first voice touched, whether music still plays and the timer divisor.
  fm_volume->action = [&](CpuState *c) {
    if (order.empty()) playing_at_silence = sndv::music_playing.get(), divisor_at_silence = sndv::mt_divisor.get();
    order.push_back("volume " + std::to_string(farg16(c, 0)) + "," + std::to_string(farg16(c, 1)));
  };
  fm_off->action = [&](CpuState *c) { order.push_back("off " + std::to_string(farg16(c, 0))); };
  kit_call(0x030C, 0x0475);
  std::vector<std::string> expected;
  for (int v = 0; v < sndv::kFmVoices; ++v) {
    // Each voice gets volume 0 and is then turned off before the next voice.
    expected.push_back("volume " + std::to_string(v) + ",0");
    expected.push_back("off " + std::to_string(v));
    EXPECT_EQ(sndv::fm_channel_velocity(v).get(), 0);
  }
  EXPECT_EQ(order, expected);
  EXPECT_EQ(playing_at_silence, 0);
  EXPECT_EQ(divisor_at_silence, 0x4000);
  EXPECT_EQ(sndv::music_playing.get(), 0);
  EXPECT_EQ(sndv::mt_divisor.get(), 0x4000);
  EXPECT_EQ(g_io.pit_reload[0].load(), 0x4000);
  // These are play's 48 reset bytes; stopping on FM sends nothing to the data port.
  EXPECT_EQ(mpu->calls.size(), 48u);
}

TEST_F(MusicControlTest, StopOnTheSpeakerTurnsTheToneOff) {
  sndv::music_device.set(sndv::kDeviceSpeaker);
  install();
  hkit::events().clear();
  kit_call(0x030C, 0x0475);
  // The speaker stop is port writes only; neither the MPU nor the FM voices are called.
  EXPECT_EQ(hkit::port_writes(), (Strings{"out 43 36", "out 40 00", "out 40 40", "out 61 4C"}));
  EXPECT_TRUE(mpu->calls.empty());
  EXPECT_TRUE(fm_off->calls.empty());
}

TEST_F(MusicControlTest, StopOnTheMidiDevicesAndNoneSendsAllNotesOff) {
  for (uint8_t device : {sndv::kDeviceNone, sndv::kDeviceMt32, sndv::kDeviceSc55}) {
    SCOPED_TRACE(device);
    SetUp();
    sndv::music_device.set(device);
    kit_call(0x030C, 0x0475);
    // All notes off goes to every channel, with no device set as well.
    EXPECT_EQ(mpu_bytes(), on_every_channel(0x7B));
    EXPECT_EQ(sndv::mt_divisor.get(), 0x4000);
  }
}

TEST_F(MusicControlTest, PlayingAgainStopsTheSongThatPlays) {
  install();
  play(4);
  size_t offs = fm_off->calls.size();
  run(10);
  // The old song is silenced while the sequencer still holds it (its next
  // event at tick 60h), before the new one is opened.
  std::vector<uint32_t> now_at_stop;
  // Records the sequencer's time at each voice-off.
  fm_off->action = [&now_at_stop](CpuState *) { now_at_stop.push_back(sndv::seq_now.get()); };
  EXPECT_EQ(play(4), 1);
  // Every voice stops while seq_now still shows 60h, the old song's next event.
  EXPECT_EQ(now_at_stop, std::vector<uint32_t>(sndv::kFmVoices, 0x60));
  EXPECT_EQ(fm_off->calls.size(), offs + sndv::kFmVoices);
  // The new song's note starts at tick 10, when play is called again.
  EXPECT_EQ(log, (Strings{"0:90 3C 40", "10:90 3C 40"}));
}

TEST_F(MusicControlTest, InstallHappensOnce) {
  install();
  EXPECT_EQ(sndv::music_timer_installed.get(), 1);
  install();
  // The second install leaves the saved old vector as the clock's, not the music timer's.
  EXPECT_EQ(sndv::mt_old_int8.get().off, skit::kClockOff);
  // Vector 8, at 0:20h, still points at offset 00D3h in kMusicTimerAbsSeg.
  EXPECT_EQ(rd16(0, 0x20), 0x00D3);
  EXPECT_EQ(rd16(0, 0x22), kMusicTimerAbsSeg);
}

TEST_F(MusicControlTest, ShutdownStopsRemovesTheTimerAndResetsThePorts) {
  std::vector<std::string> order;
  mpu_reset->action = [&](CpuState *) { order.push_back("mpu reset"); };
  voice_down->action = [&](CpuState *) { order.push_back("voice shutdown"); };
  install();
  play(4);
  kit_call(0x030C, 0x00D5);
  // The MPU reset comes before the voice shutdown.
  EXPECT_EQ(order, (Strings{"mpu reset", "voice shutdown"}));
  EXPECT_EQ(sndv::music_playing.get(), 0);
  EXPECT_EQ(sndv::music_timer_installed.get(), 0);
  // Vector 8 gets back the clock offset saved at install.
  EXPECT_EQ(rd16(0, 0x20), skit::kClockOff);
  EXPECT_EQ(g_io.pit_reload[0].load(), 0x4000);
  // Without the timer in place the removal is skipped, the rest runs.
  order.clear();
  // Vector 8 now points elsewhere; with the timer already removed, the second shutdown leaves it
  // alone.
  hkit::set_vector(8, 0x1111, 0x2222);
  kit_call(0x030C, 0x00D5);
  EXPECT_EQ(order, (Strings{"mpu reset", "voice shutdown"}));
  EXPECT_EQ(rd16(0, 0x20), 0x2222);
}

}  // namespace

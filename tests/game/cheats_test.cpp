/*
 * Tests the cheat layer's hooks on the game's routines: sound effects replaced by device, song
 * start and stop passed on to the arranged music, the shield kept full, and a key sequence that
 * turns the shield cheat on from the menus. Each test loads a program at segment 0x0800 and puts
 * fakes at the routines the hooks call; every fake logs its arguments, its far return address, the
 * beep flag and the OPL ring fill at the moment it runs, so tests can check the order of calls and
 * what was already written. Calling the draw frame, title or menu routine through kit_call tells
 * the cheat layer whether play or the menus is current.
 */
#include "game/cheats.h"

#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "game/flow/flow_vars.h"
#include "game/player/player_vars.h"
#include "game/sound/sound_vars.h"
#include "host/audio.h"
#include "host/enhanced_music.h"
#include "runtime/loader.h"
#include "runtime/memory.h"
#include "tests/support/scratch.h"
#include "tests/support/testkit.h"

namespace {

constexpr uint16_t kSoundSeg = 0x030C;
// Return segments pushed by guest calls are absolute, so with the program at 0x0800 a return into
// the sound segment reads 0x0800 + 0x030C = 0x0B0C.
constexpr uint16_t kAbsSoundSeg = 0x0800 + kSoundSeg;

// One log of the calls of every fake, in the order they ran.
struct Logged {
  std::string what;
  std::vector<uint16_t> args;
  uint16_t retoff;
  uint16_t retseg;
  // Read from guest memory while the fake runs, so a test can tell whether the flag was set before
  // the call and how many OPL writes were already queued.
  uint8_t beep_pending;
  uint32_t opl_writes;
};

// Unsigned subtraction keeps the count right even after the write counter wraps past zero.
uint32_t ring_count() { return ring_write.load() - ring_read.load(); }

std::vector<uint32_t> ring_entries() {
  std::vector<uint32_t> out;
  // The counters run freely and only the index into g_ring is reduced modulo kOplRingSize, so
  // entries come out oldest first.
  for (uint32_t i = ring_read.load(); i != ring_write.load(); ++i) out.push_back(g_ring[i % kOplRingSize]);
  return out;
}

class CheatsTest : public testing::Test {
 protected:
  std::vector<Logged> log;
  KitFake *effect = nullptr, *song_start = nullptr, *music_stop = nullptr, *draw_frame = nullptr,
          *ship_hit = nullptr, *ship_destroyed = nullptr;

  // Every test starts from fresh memory, audio and cheat state, with the cheat off and the menus
  // current; the fakes are registered afterwards so that they cover the routines of the loaded
  // program.
  void SetUp() override {
    kit_reset();
    ASSERT_EQ(mz_load(nullptr, 0x0800, nullptr, nullptr), 0);
    audio_init(44100, 0);
    audio_opl_reset();
    cheat_init();
    cheat_set_infinite_shield(0);
    cheat_set_in_menu(1);
    effect = &fake(0x030C, 0x1511, "effect", 1);
    song_start = &fake(0x030C, 0x002C, "song start", 0);
    music_stop = &fake(0x030C, 0x0475, "music stop", 0);
    draw_frame = &fake(0x0000, 0x1D38, "draw frame", 0);
    fake(0x0000, 0x0B00, "title", 0);
    fake(0x0000, 0x0E9D, "menu", 0);
    ship_hit = &fake(0x0D81, 0x0562, "ship hit", 0);
    ship_destroyed = &fake(0x0D81, 0x0514, "ship destroyed", 0);
    fake(0x1265, 0x04DF, "note off", 1);
    fake(0x1265, 0x0400, "note on", 2);
    fake(0x0E0C, 0x0090, "tone", 1);
  }
  void TearDown() override { enhanced_music_shutdown(); }

  // Arguments are read from sp+4 onward because the far return offset sits at sp and its segment
  // at sp+2; nargs must match the words the caller pushes.
  KitFake &fake(uint16_t seg, uint16_t off, const char *what, int nargs) {
    KitFake &f = kit_fake(seg, off, nargs);
    f.action = [this, what, nargs](CpuState *c) {
      std::vector<uint16_t> args;
      for (int i = 0; i < nargs; ++i) args.push_back(rd16(c->ss, uint16_t(c->sp + 4 + 2 * i)));
      log.push_back({what, args, rd16(c->ss, c->sp), rd16(c->ss, uint16_t(c->sp + 2)),
                     rd8(c->ds, sndv::beep_pending.loc.off), ring_count()});
    };
    return f;
  }

  void set_device(uint8_t d) { sndv::music_device.set(d); }
  void type(std::initializer_list<SDL_Scancode> keys) {
    for (SDL_Scancode k : keys) cheat_on_key(k);
  }
};

// On the FM device the shot is played by the hook as a note off and a note on at channel 8. The
// return offsets lie inside the game's sound segment, so the hook reaches the notes through the
// game's own call sites, and afterwards it leaves sp, si and di as they were.
TEST_F(CheatsTest, ShotOnFmIsPlayedByTheHook) {
  set_device(sndv::kDeviceAdlib);
  g_cpu.si = 0x1111;
  g_cpu.di = 0x2222;
  kit_call(kSoundSeg, 0x1511, {0});
  EXPECT_TRUE(effect->calls.empty());
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].what, "note off");
  EXPECT_EQ(log[0].args, (std::vector<uint16_t>{8}));
  EXPECT_EQ(log[0].retoff, 0x155D);
  EXPECT_EQ(log[0].retseg, kAbsSoundSeg);
  EXPECT_EQ(log[1].what, "note on");
  EXPECT_EQ(log[1].args, (std::vector<uint16_t>{8, 60}));
  EXPECT_EQ(log[1].retoff, 0x156D);
  EXPECT_EQ(g_cpu.sp, kKitStackTop);
  EXPECT_EQ(g_cpu.si, 0x1111);
  EXPECT_EQ(g_cpu.di, 0x2222);
}

// On every other device the hook hands the shot to the game's routine, which then is the only
// logged call.
TEST_F(CheatsTest, ShotOnOtherDevicesRunsTheGamesRoutine) {
  for (uint8_t d : {sndv::kDeviceNone, sndv::kDeviceSpeaker, sndv::kDeviceMt32, sndv::kDeviceSc55}) {
    set_device(d);
    effect->calls.clear();
    log.clear();
    kit_call(kSoundSeg, 0x1511, {0});
    ASSERT_EQ(effect->calls.size(), 1u) << int(d);
    EXPECT_EQ(effect->calls[0].args[0], 0);
    EXPECT_EQ(log.size(), 1u);
  }
  // The pick-up sound is always the game's own.
  set_device(sndv::kDeviceAdlib);
  kit_call(kSoundSeg, 0x1511, {2});
  EXPECT_EQ(effect->calls.size(), 2u);
}

// The game's code reaches the device through the far segment slot of the
// DS it runs with, so the hook must too.
TEST_F(CheatsTest, DeviceIsReadThroughTheFarSegmentSlot) {
  // The DS copy and the copy behind the slot are set to disagree, so the result shows which one
  // the hook read.
  set_device(sndv::kDeviceSpeaker);
  sndv::far_seg_slot.set(0x5000);
  wr8(0x5000, sndv::music_device.loc.off, sndv::kDeviceAdlib);
  kit_call(kSoundSeg, 0x1511, {0});
  EXPECT_TRUE(effect->calls.empty()) << "FM shot played by the hook";

  set_device(sndv::kDeviceAdlib);
  wr8(0x5000, sndv::music_device.loc.off, sndv::kDeviceSpeaker);
  kit_call(kSoundSeg, 0x1511, {0});
  EXPECT_EQ(effect->calls.size(), 1u) << "the game's own routine on the speaker";
}

// On the speaker a hit is only the 400 tone, with beep_pending already 1 when the tone routine
// runs and nothing queued for the OPL.
TEST_F(CheatsTest, HitOnSpeakerIsTheBeepAlone) {
  set_device(sndv::kDeviceSpeaker);
  kit_call(kSoundSeg, 0x1511, {1});
  EXPECT_TRUE(effect->calls.empty());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].what, "tone");
  EXPECT_EQ(log[0].args, (std::vector<uint16_t>{400}));
  EXPECT_EQ(log[0].retoff, 0x169E);
  EXPECT_EQ(log[0].retseg, kAbsSoundSeg);
  EXPECT_EQ(log[0].beep_pending, 1) << "the flag is set before the tone";
  EXPECT_EQ(ring_count(), 0u);
  EXPECT_EQ(g_cpu.sp, kKitStackTop);
}

// On FM a hit is the tone, then note pairs on channels 6, 8 and 9, and only after them the five
// OPL level writes, which is why each logged call sees an empty ring.
TEST_F(CheatsTest, HitOnFmAddsDrumsAndLevels) {
  set_device(sndv::kDeviceAdlib);
  g_cpu.si = 0x3333;
  kit_call(kSoundSeg, 0x1511, {1});
  EXPECT_TRUE(effect->calls.empty());
  const std::vector<std::pair<std::string, std::vector<uint16_t>>> expected = {
      {"tone", {400}},       {"note off", {6}}, {"note on", {6, 36}}, {"note off", {8}},
      {"note on", {8, 32}}, {"note off", {9}}, {"note on", {9, 60}},
  };
  ASSERT_EQ(log.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(log[i].what, expected[i].first) << i;
    EXPECT_EQ(log[i].args, expected[i].second) << i;
    EXPECT_EQ(log[i].opl_writes, 0u) << "levels come after the drums";
  }
  EXPECT_EQ(ring_entries(), (std::vector<uint32_t>{0x5000, 0x5300, 0x5200, 0x5400, 0x5500}));
  EXPECT_EQ(g_cpu.sp, kKitStackTop);
  EXPECT_EQ(g_cpu.si, 0x3333);
}

TEST_F(CheatsTest, SongStartAndStopReachTheArrangedMusic) {
  const std::string &dir = scratch_dir();
  // A minimal WAV file, 44 header bytes and 8 data bytes, is the only track in the folder, so
  // starting song 4 must find it.
  std::ofstream(dir + "/title.wav", std::ios::binary)
      << std::string("RIFF\x2C\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xAC\0\0\x88\x58\x01\0\x02\0\x10\0data\x08\0\0\0", 44)
      << std::string("\x10\0\x20\0\x30\0\x40\0", 8);
  enhanced_music_init(dir.c_str());
  enhanced_music_set_enabled(1);

  sndv::music_song.set(4);
  kit_call(kSoundSeg, 0x002C);
  EXPECT_EQ(song_start->calls.size(), 1u) << "the game's routine still runs";
  EXPECT_EQ(enhanced_music_is_playing(), 1);
  kit_call(kSoundSeg, 0x0475);
  EXPECT_EQ(music_stop->calls.size(), 1u);
  EXPECT_EQ(enhanced_music_is_playing(), 0);

  // With the data segment slot empty, the song number is read through ES.
  sndv::data_seg_slot.set(0);
  // The DS copy holds 11 while the ES copy holds 4, so playback only starts if the hook reads
  // through ES.
  sndv::music_song.set(11);
  g_cpu.es = 0x5000;
  wr8(0x5000, sndv::music_song.loc.off, 4);
  kit_call(kSoundSeg, 0x002C);
  EXPECT_EQ(enhanced_music_is_playing(), 1);
}

// The hit and destroyed hooks fall through to the game's routines until the cheat is on; after
// that both routines are skipped.
TEST_F(CheatsTest, ShieldReplacementsAndFrames) {
  kit_call(0x0D81, 0x0562);
  kit_call(0x0D81, 0x0514);
  EXPECT_EQ(ship_hit->calls.size(), 1u) << "without the cheat the game's routines run";
  EXPECT_EQ(ship_destroyed->calls.size(), 1u);

  // With the cheat on, a hit refills the shield to 9 and sets the flash to 100, while a destroyed
  // ship is refilled to 9 with the flash left untouched; a drawn frame also raises the option
  // shield to 9.
  cheat_set_infinite_shield(1);
  EXPECT_EQ(cheat_is_infinite_shield(), 1);
  plyv::player_shield.set(3);
  kit_call(0x0D81, 0x0562);
  EXPECT_EQ(ship_hit->calls.size(), 1u);
  EXPECT_EQ(plyv::player_shield.get(), 9);
  EXPECT_EQ(plyv::player_flash.get(), 100);
  EXPECT_EQ(g_cpu.sp, kKitStackTop);

  plyv::player_flash.set(0);
  plyv::player_shield.set(0);
  kit_call(0x0D81, 0x0514);
  EXPECT_EQ(ship_destroyed->calls.size(), 1u);
  EXPECT_EQ(plyv::player_shield.get(), 9);
  EXPECT_EQ(plyv::player_flash.get(), 0);

  flowv::option_shield.set(3);
  plyv::player_shield.set(2);
  kit_call(0x0000, 0x1D38);
  EXPECT_EQ(draw_frame->calls.size(), 1u);
  EXPECT_EQ(flowv::option_shield.get(), 9);
  EXPECT_EQ(plyv::player_shield.get(), 9);
}

TEST_F(CheatsTest, PollTopsUpOnlyLowAndDestroyedShields) {
  cheat_set_infinite_shield(1);
  kit_call(0x0000, 0x1D38);
  // Values from 0 to 8, and 1203, are raised to 9; 9, 10, 1200, 1202, 1204 and -1 are left as they
  // are.
  const struct {
    int16_t before, after;
  } cases[] = {{0, 9}, {1, 9}, {8, 9}, {1203, 9}, {9, 9}, {10, 10}, {1200, 1200}, {1202, 1202}, {1204, 1204}, {-1, -1}};
  for (const auto &k : cases) {
    plyv::player_shield.set(k.before);
    cheat_poll();
    EXPECT_EQ(plyv::player_shield.get(), k.after) << k.before;
  }
  // In the menus, or without the cheat, the poll leaves the shield alone.
  kit_call(0x0000, 0x0E9D);
  plyv::player_shield.set(1);
  cheat_poll();
  EXPECT_EQ(plyv::player_shield.get(), 1);
  cheat_set_infinite_shield(0);
  kit_call(0x0000, 0x1D38);
  cheat_poll();
  EXPECT_EQ(plyv::player_shield.get(), 1);
}

// Without a loaded program the hit hook neither refills the shield nor runs the game's routine,
// yet it still returns with sp back at the top.
TEST_F(CheatsTest, NoProgramLoadedMeansNoGuestWrites) {
  g_program_loaded = false;
  cheat_set_infinite_shield(1);
  plyv::player_shield.set(1);
  uint32_t writes = g_mem_writes;
  kit_call(0x0D81, 0x0562);
  EXPECT_EQ(ship_hit->calls.size(), 0u);
  EXPECT_EQ(g_cpu.sp, kKitStackTop);
  kit_call(0x0000, 0x1D38);
  cheat_poll();
  // Counts every guest write made by the two kit_calls and the poll.
  uint32_t call_writes = g_mem_writes - writes;
  EXPECT_EQ(plyv::player_shield.get(), 1);
  EXPECT_EQ(plyv::player_flash.get(), 0);
  // Only the calls' own return addresses were pushed (two calls, 4 bytes each).
  EXPECT_EQ(call_writes, 8u);
  set_device(sndv::kDeviceSpeaker);
  kit_call(kSoundSeg, 0x1511, {1});
  EXPECT_EQ(effect->calls.size(), 1u) << "no replacement without a program";
}

// The directions of the sequence; two keys from separate groups must follow.
const std::initializer_list<SDL_Scancode> kDirectionsTyped = {
    SDL_SCANCODE_UP,   SDL_SCANCODE_UP,    SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN,
    SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT};

// The message is written to stderr, framed by two rules of 55 '=' characters, and is compared in
// full.
TEST_F(CheatsTest, KeySequenceEnablesTheShield) {
  flowv::option_shield.set(6);
  plyv::player_shield.set(4);
  std::string err = kit_stderr_of([&] {
    type(kDirectionsTyped);
    type({SDL_SCANCODE_LCTRL, SDL_SCANCODE_LALT});
  });
  const std::string rule(55, '=');
  EXPECT_EQ(err, "\n" + rule + "\n[CHEAT] Key sequence entered: infinite shield enabled\n" + rule + "\n\n");
  EXPECT_EQ(cheat_is_infinite_shield(), 1);
  EXPECT_EQ(flowv::option_shield.get(), 9);
  EXPECT_EQ(plyv::player_shield.get(), 9);
  EXPECT_EQ(audio_voice_busy(), 1) << "the chime was posted";
}

// The closing pair needs one key from each of two groups, in either order: LCTRL and D share a
// group, and so do LALT and C.
TEST_F(CheatsTest, KeySequenceVariants) {
  struct Case {
    const char *what;
    std::vector<SDL_Scancode> keys;
    int enabled;
  };
  // Joins two key lists into one, head first.
  auto seq = [](std::vector<SDL_Scancode> head, std::vector<SDL_Scancode> tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const std::vector<SDL_Scancode> dirs(kDirectionsTyped);
  const std::vector<SDL_Scancode> keypad = {SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_2,
                                            SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_6,
                                            SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_6};
  // A key outside the sequence resets progress, and a wrong press restarts the matching at once,
  // so a full sequence typed straight after it still counts.
  const Case cases[] = {
      {"bomb then fire", seq(dirs, {SDL_SCANCODE_C, SDL_SCANCODE_D}), 1},
      {"keypad directions", seq(keypad, {SDL_SCANCODE_RCTRL, SDL_SCANCODE_RALT}), 1},
      {"two fire keys", seq(dirs, {SDL_SCANCODE_LCTRL, SDL_SCANCODE_D}), 0},
      {"foreign key resets", seq({SDL_SCANCODE_UP, SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_SPACE},
                                 seq({SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_LEFT,
                                      SDL_SCANCODE_RIGHT},
                                     {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LALT})),
       0},
      {"extra up restarts at once", seq({SDL_SCANCODE_UP}, seq(dirs, {SDL_SCANCODE_D, SDL_SCANCODE_C})), 1},
      {"wrong press then again", seq({SDL_SCANCODE_UP, SDL_SCANCODE_UP, SDL_SCANCODE_LEFT},
                                     seq(dirs, {SDL_SCANCODE_D, SDL_SCANCODE_C})),
       1},
      {"wrong tenth then again",
       seq(seq(dirs, {SDL_SCANCODE_D, SDL_SCANCODE_D}), seq(dirs, {SDL_SCANCODE_LALT, SDL_SCANCODE_LCTRL})), 1},
      {"group key early", seq({SDL_SCANCODE_LCTRL}, seq(dirs, {SDL_SCANCODE_D, SDL_SCANCODE_C})), 1},
  };
  for (const Case &k : cases) {
    // Each case begins from fresh cheat state, so no progress carries over from the previous case.
    cheat_init();
    cheat_set_infinite_shield(0);
    kit_stderr_of([&] {
      for (SDL_Scancode key : k.keys) cheat_on_key(key);
    });
    EXPECT_EQ(cheat_is_infinite_shield(), k.enabled) << k.what;
  }
}

// Keys typed during play are ignored. Entering the title screen makes the menus count again, but
// progress starts over, so the four presses from before no longer count.
TEST_F(CheatsTest, KeySequenceIgnoredDuringPlay) {
  kit_call(0x0000, 0x1D38);
  type({SDL_SCANCODE_UP, SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN});
  // Entering the title screen makes the menus count again, from the start.
  kit_call(0x0000, 0x0B00);
  type({SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_D,
        SDL_SCANCODE_C});
  EXPECT_EQ(cheat_is_infinite_shield(), 0);
  kit_call(0x0000, 0x1D38);
  type(kDirectionsTyped);
  type({SDL_SCANCODE_D, SDL_SCANCODE_C});
  EXPECT_EQ(cheat_is_infinite_shield(), 0);
  kit_call(0x0000, 0x0E9D);
  kit_stderr_of([&] {
    type(kDirectionsTyped);
    type({SDL_SCANCODE_D, SDL_SCANCODE_C});
  });
  EXPECT_EQ(cheat_is_infinite_shield(), 1);
}

TEST(CheatChime, LengthAndSamples) {
  const uint8_t *pcm = cheat_build_chime();
  // The buffer is built once; later calls return the same pointer.
  EXPECT_EQ(pcm, cheat_build_chime()) << "built once";
  // Values worked out from the formula by hand: note starts (0, 1543, 3086,
  // 4629), the attack, the decays and the last sample.
  const std::pair<int, int> samples[] = {{0, 128},    {5, 131},    {110, 104},  {200, 94},   {1542, 127},
                                         {1543, 128}, {1600, 108}, {1700, 98},  {3090, 131}, {3250, 80},
                                         {4629, 128}, {4640, 127}, {4800, 187}, {7000, 126}, {9479, 130}};
  // Each note start reads 128, the midpoint of unsigned 8-bit PCM.
  for (auto [at, value] : samples) EXPECT_EQ(pcm[at], value) << at;
  EXPECT_EQ(kChimeBytes, 9480u);
}

}  // namespace

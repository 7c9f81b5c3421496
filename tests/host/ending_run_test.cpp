// Headless runs of the ending on the demo data set after the game's
// start-up without the opening (handlers, voices, AdLib music with its song
// bank, unchained mode, the palette faded out). Started on its own, the
// ending plays to its end and returns with the roll resting on "THE  END";
// started by the frame loop in the next-stage phase after the last stage,
// with the roll's song made endless, the roll rests there until the run ends
// (the frame loop fades out as soon as the ending returns).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/flow/flow_vars.h"
#include "game/sound/sound_vars.h"
#include "game/system/system_vars.h"
#include "tests/host/host_run.h"

namespace {

const uint32_t kAt = image_addr(0, kRunMainOff);

constexpr uint16_t kOplPort = 0x388;
constexpr uint16_t kFadeOut = 1;
constexpr int kTextX = 128, kTextY = 99;
const char kTheEnd[] = "THE  END";
constexpr uint8_t kTheEndColour = 3;
constexpr uint8_t kSongRoll = 18;

// The ending plays for about 173 s of the run's clock with the demo songs;
// the screenshot comes just before the end of the run.
constexpr double kRunSeconds = 240;

bool g_returned;

void start_up(CpuState *c) {
  sndv::music_device.set(sndv::kDeviceAdlib);
  game_call(c, nullptr, 0x1265, 0x000E, {kOplPort});
  game_call(c, nullptr, 0x116B, 0x0004);  // data, sprite directory, fonts
  game_call(c, nullptr, 0x0E0C, 0x0008);  // timer handler
  game_call(c, nullptr, 0x0C6A, 0x0006);  // keyboard handler
  game_call(c, nullptr, 0x113E, 0x0002);  // voices
  game_call(c, nullptr, 0x030C, 0x141C);  // music device and song bank
  game_call(c, nullptr, 0x04A4, 0x00A2);  // set_mode_y
  FarPtr pal = sysv::palette.get();
  game_call(c, nullptr, 0x04A4, 0x0B74, {pal.off, pal.seg, 0, 256});
  game_call(c, nullptr, 0x04A4, 0x0CCA, {kFadeOut});
}

int ending_main(CpuState *c) {
  start_up(c);
  flowv::stage_index.set(flowv::kStageCount);
  flowv::game_phase.set(flowv::kPhaseNextStage);
  game_call(c, nullptr, 0x0EFF, 0x000A);
  g_returned = true;
  for (;;) rt_poll_tick(c, kAt);
}

int frame_loop_main(CpuState *c) {
  start_up(c);
  sndv::song_loop(kSongRoll).set(1);
  flowv::stage_index.set(flowv::kStageCount - 1);
  flowv::game_phase.set(flowv::kPhaseNextStage);
  game_call(c, nullptr, 0x0000, 0x1604);
  g_returned = true;
  for (;;) rt_poll_tick(c, kAt);
}

// Every set pixel of the large font's glyphs is in the text's colour: the
// text is drawn last, over the stars and the fighter. Nothing is drawn
// above or below the window but the stars' unclipped arms, a row beyond
// it at most.
void expect_the_end(const ShotPicture &got) {
  FarPtr font = sysv::font_large.get();
  const uint32_t ink = host_run_palette_rgb(kTheEndColour);
  int set = 0, wrong = 0;
  for (size_t i = 0; kTheEnd[i]; ++i)
    for (int r = 0; r < 16; ++r) {
      uint8_t bits = rd8(font.seg, uint16_t(font.off + 16 * (kTheEnd[i] - 0x20) + r));
      for (int k = 0; k < 8; ++k) {
        if (!(bits & (0x80 >> k))) continue;
        ++set;
        size_t at = size_t((kTextY + r) * kShotWidth + kTextX + 8 * int(i) + k);
        if (got[at] != ink && wrong++ < 10)
          ADD_FAILURE() << "glyph pixel " << kTextX + 8 * int(i) + k << "," << kTextY + r << std::hex << ": " << got[at];
      }
    }
  EXPECT_GT(set, 0);
  EXPECT_EQ(wrong, 0);
  const uint32_t black = host_run_palette_rgb(0);
  for (int y : {0, 38, 162, 199})
    for (int x = 0; x < kShotWidth; ++x) ASSERT_EQ(got[size_t(y * kShotWidth + x)], black) << x << "," << y;
  EXPECT_EQ(sysv::clip_y_min.get(), 40);
  EXPECT_EQ(sysv::clip_y_max.get(), 160);
}

TEST(EndingRun, TheEndingPlaysToItsEndAndReturns) {
  g_returned = false;
  ShotPicture got = host_run_demo_shot(ending_main, "ending", kRunSeconds);
  ASSERT_FALSE(got.empty());
  EXPECT_TRUE(g_returned) << "the ending had not returned by " << kRunSeconds << " s";
  expect_the_end(got);
}

TEST(EndingRun, TheFrameLoopStartsTheEndingAfterTheLastStage) {
  g_returned = false;
  ShotPicture got = host_run_demo_shot(frame_loop_main, "ending_from_frame_loop", kRunSeconds);
  ASSERT_FALSE(got.empty());
  EXPECT_FALSE(g_returned);
  EXPECT_EQ(flowv::stage_index.get(), flowv::kStageCount);
  EXPECT_EQ(flowv::game_phase.get(), flowv::kPhaseNextStage);
  EXPECT_EQ(sndv::music_song.get(), kSongRoll);
  EXPECT_EQ(sndv::music_playing.get(), 1);
  expect_the_end(got);
}

}  // namespace

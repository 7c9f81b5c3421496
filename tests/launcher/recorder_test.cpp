// The launcher demo recording: its files, their bytes, and what chosen
// frames show.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "temp_folder.h"
#include "tests/support/capture.h"

namespace {

constexpr int kFrames = 360;
constexpr size_t kHeaderSize = 15;
constexpr size_t kFrameSize = kHeaderSize + 640 * 480 * 3;

std::string frame_path(const std::string &dir, int n) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame_%06d.ppm", n);
  return dir + name;
}

// One recording, read back frame by frame as the probes ask for them.
struct Recording {
  std::string dir;
  std::map<int, std::string> cache;

  const std::string &frame(int n) {
    auto it = cache.find(n);
    if (it == cache.end()) it = cache.emplace(n, read_file(frame_path(dir, n))).first;
    return it->second;
  }
  uint32_t rgb(int n, int x, int y) {
    const std::string &f = frame(n);
    size_t at = kHeaderSize + (static_cast<size_t>(y) * 640 + x) * 3;
    if (at + 2 >= f.size()) return 0xFFFFFFFF;
    return static_cast<uint32_t>(static_cast<unsigned char>(f[at])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(f[at + 1])) << 8 |
           static_cast<unsigned char>(f[at + 2]);
  }
  int count_in_rows(int n, int y0, int y1, uint32_t colour) {
    int c = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < 640; ++x) c += rgb(n, x, y) == colour;
    return c;
  }
};

constexpr uint32_t kSelectedFrame = 0xFFAA00;
constexpr uint32_t kPlainFrame = 0x006699;
constexpr uint32_t kHoverFrame = 0x00FFFF;
constexpr uint32_t kBar = 0x00FFCC;

// Large files are compared in pieces: the sanitizer build is slow with
// hundreds of fresh megabyte blocks.
bool same_file(const std::string &a, const std::string &b) {
  FILE *fa = std::fopen(a.c_str(), "rb"), *fb = std::fopen(b.c_str(), "rb");
  bool same = fa && fb;
  static char ba[65536], bb[65536];
  while (same) {
    size_t na = std::fread(ba, 1, sizeof ba, fa), nb = std::fread(bb, 1, sizeof bb, fb);
    same = na == nb && std::memcmp(ba, bb, na) == 0;
    if (na == 0) break;
  }
  if (fa) std::fclose(fa);
  if (fb) std::fclose(fb);
  return same;
}

std::string header_of(const std::string &path) {
  char head[kHeaderSize] = {};
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return "";
  size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return std::string(head, n);
}

void expect_files(Recording &r) {
  for (int n = 0; n < kFrames; ++n) {
    struct stat st;
    ASSERT_EQ(stat(frame_path(r.dir, n).c_str(), &st), 0) << n;
    ASSERT_EQ(static_cast<size_t>(st.st_size), kFrameSize) << n;
    ASSERT_EQ(header_of(frame_path(r.dir, n)), "P6\n640 480\n255\n") << n;
  }
  EXPECT_FALSE(exists(frame_path(r.dir, kFrames)));
}

void expect_pointer_and_press_marks(Recording &r) {
  EXPECT_EQ(r.rgb(0, 320, 260), 0x002244u);  // outline at the pointer position
  EXPECT_EQ(r.rgb(0, 321, 262), 0x00FFFFu);  // fill, no press
  const int press_frames[] = {36, 92, 112, 132, 152, 164, 182, 200, 222, 242, 262, 282, 305, 335};
  const int pointer[][2] = {{410, 144}, {165, 196}, {215, 220}, {162, 243}, {442, 243}, {442, 243}, {162, 267},
                            {442, 267}, {275, 324}, {485, 324}, {230, 350}, {380, 376}, {190, 376}, {395, 426}};
  for (int i = 0; i < 14; ++i) {
    const int n = press_frames[i], x = pointer[i][0], y = pointer[i][1];
    EXPECT_EQ(r.rgb(n, x - 8, y - 8), 0xFFFF00u) << n;  // the press square's frame
    EXPECT_EQ(r.rgb(n, x - 6, y - 2), 0x000000u) << n;  // its black inside
    EXPECT_EQ(r.rgb(n, x + 1, y + 2), 0xFFEE44u) << n;  // pressed pointer fill
  }
  EXPECT_EQ(r.rgb(68, 410 + 1, 144 + 2), 0x00FFFFu);  // a resting waypoint is no press
  EXPECT_NE(r.rgb(68, 402, 136), 0xFFFF00u);
}

void expect_folder_line_and_status(Recording &r) {
  EXPECT_GT(r.count_in_rows(0, 82, 98, 0xFFAA33), 0);     // "[ NOT CONFIGURED ... ]"
  EXPECT_GT(r.count_in_rows(0, 136, 152, 0xFFCC00), 0);   // the "ACTION REQUIRED" status
  EXPECT_EQ(r.count_in_rows(36, 82, 98, 0xFFAA33), 0);
  EXPECT_GT(r.count_in_rows(36, 82, 98, 0xFFFFFF), 0);    // "Folder: ..."
  EXPECT_GT(r.count_in_rows(36, 136, 152, 0x55FF55), 0);  // ready status
  EXPECT_EQ(r.count_in_rows(35, 98, 114, 0x00FF66), 0);   // no [OK] before the scan
  EXPECT_GT(r.count_in_rows(36, 98, 114, 0x00FF66), 0);
}

void expect_volumes_rise(Recording &r) {
  // A bar is volume * 81 / 100 pixels wide from x 182 (master) or 462 (music).
  EXPECT_NE(r.rgb(131, 182 + 72, 240), kBar);  // master 90: 72 pixels
  EXPECT_EQ(r.rgb(131, 182 + 71, 240), kBar);
  EXPECT_EQ(r.rgb(132, 182 + 80, 240), kBar);  // master 100: 81 pixels
  EXPECT_NE(r.rgb(151, 462 + 64, 240), kBar);  // music 80
  EXPECT_EQ(r.rgb(152, 462 + 71, 240), kBar);  // music 90
  EXPECT_NE(r.rgb(152, 462 + 72, 240), kBar);
  EXPECT_EQ(r.rgb(164, 462 + 80, 240), kBar);  // music 100 after the second press
  EXPECT_EQ(r.rgb(359, 182 + 80, 264), kBar);  // effects 100
  EXPECT_EQ(r.rgb(359, 462 + 80, 264), kBar);  // voice 100
}

void expect_pressed_options_selected(Recording &r) {
  EXPECT_EQ(r.rgb(221, 210, 314), kSelectedFrame);  // "3x" before
  EXPECT_NE(r.rgb(221, 255, 314), kSelectedFrame);
  EXPECT_EQ(r.rgb(222, 255, 314), kSelectedFrame);  // "4x" from its press on
  EXPECT_EQ(r.rgb(222, 210, 314), kPlainFrame);
  EXPECT_EQ(r.rgb(281, 120, 366), kSelectedFrame);  // "NORMAL SHIELDS"
  EXPECT_EQ(r.rgb(282, 275, 366), kSelectedFrame);  // "INFINITE SHIELDS (CHEAT)"
  EXPECT_EQ(r.rgb(290, 120, 366), kPlainFrame);
  EXPECT_EQ(r.rgb(305, 120, 366), kSelectedFrame);
  EXPECT_NE(r.rgb(305, 275, 366), kSelectedFrame);
}

void expect_start_blinks(Recording &r) {
  EXPECT_EQ(r.rgb(35, 175, 408), kPlainFrame);
  for (int n : {36, 49, 65, 79}) EXPECT_EQ(r.rgb(n, 175, 408), kSelectedFrame) << n;
  for (int n : {50, 64, 80}) EXPECT_EQ(r.rgb(n, 175, 408), kPlainFrame) << n;
  EXPECT_EQ(r.rgb(359, 175, 408), kHoverFrame);  // hovered while unlit: (359 - 35) % 30 = 24
}

// The recording is large, so one test makes it and checks every aspect,
// then records again for the byte comparison.
TEST(Recorder, FramesShowTheScriptAndRepeatExactly) {
  TempFolder game, out, again;
  for (const char *f : {"KEZ.DAT", "ADLIB.DAT", "VOICE.DAT", "STAGE.DAT", "VSPRITE.PAT"})
    write_file(game / f, "x");
  ASSERT_EQ(launcher_record_demo(out.path.c_str(), game.path.c_str()), 0);
  Recording r{out.path, {}};
  expect_files(r);
  expect_pointer_and_press_marks(r);
  expect_folder_line_and_status(r);
  expect_volumes_rise(r);
  expect_pressed_options_selected(r);
  expect_start_blinks(r);

  ASSERT_EQ(launcher_record_demo(again.path.c_str(), game.path.c_str()), 0);
  for (int n = 0; n < kFrames; ++n)
    ASSERT_TRUE(same_file(frame_path(again.path, n), frame_path(out.path, n))) << n;
}

TEST(RecorderOutput, MissingOutputFoldersAreMadeAndHoldEveryFrame) {
  TempFolder root;
  const std::string dir = root / "absent/deeper";
  kit_capture_stderr();
  EXPECT_EQ(launcher_record_demo(dir.c_str(), "nowhere"), 0);
  EXPECT_EQ(kit_captured_stderr(), "");
  for (int n : {0, 1, kFrames - 1}) EXPECT_EQ(read_file(frame_path(dir, n)).size(), kFrameSize) << n;
  EXPECT_FALSE(exists(frame_path(dir, kFrames)));
}

// A folder that cannot be made (a file stands in its way) ends the
// recording at its first frame with one line that names the file.
TEST(RecorderOutput, UnwritableFolderStopsWithOneLineNamingTheFrame) {
  TempFolder root;
  write_file(root / "file", "x");
  const std::string dir = root / "file/out";
  kit_capture_stderr();
  EXPECT_EQ(launcher_record_demo(dir.c_str(), "nowhere"), 1);
  std::string err = kit_captured_stderr();
  EXPECT_EQ(err, frame_path(dir, 0) + ": cannot write the launcher frame (Not a directory)\n");
}

}  // namespace

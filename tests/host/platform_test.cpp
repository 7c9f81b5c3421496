/*
 * Tests the host platform layer one piece at a time: parsing of key and screenshot scripts, the
 * SDL-to-XT scancode table and the scan-code ring, PPM screenshots and how they replace old files,
 * the WAV dump, and the checks on settings. Most tests go through start_headless, which resets the
 * test kit and then brings up the platform and a mixer with no device. The WAV tests also call
 * platform_install so the dump is opened, drive the virtual clock through poll, and use
 * platform_shutdown to finish the file. Errors that the host prints are captured with
 * kit_stderr_of and compared in full.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/audio.h"
#include "host/poll.h"
#include "runtime/memory.h"
#include "runtime/vga.h"
#include "tests/support/scratch.h"
#include "tests/support/testkit.h"

namespace {

// One parsed key event in comparable form: time in microseconds, down or up kind, and the SDL
// scancode.
struct Ev {
  uint64_t t;
  uint32_t kind;
  uint32_t sdl;
  bool operator==(const Ev &o) const { return t == o.t && kind == o.kind && sdl == o.sdl; }
};

// Runs script_parse_keys on text, passes back whatever it printed to stderr through err when
// asked, and returns the events reduced to Ev.
std::vector<Ev> keys_of(const char *text, std::string *err = nullptr) {
  std::vector<ScriptedEvent> out;
  std::string e = kit_stderr_of([&] { script_parse_keys(text, &out); });
  if (err) *err = e;
  std::vector<Ev> evs;
  for (const ScriptedEvent &x : out) evs.push_back({x.time_us, x.kind, x.scancode});
  return evs;
}

std::string read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Reads a little-endian 32-bit field at byte offset at. The top byte is widened to uint32_t before
// its shift by 24, so a byte of 0x80 or more does not reach an int's sign bit.
uint32_t le32(const std::string &s, size_t at) {
  return uint8_t(s[at]) | uint8_t(s[at + 1]) << 8 | uint8_t(s[at + 2]) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}

// Takes every code from scan_read up to scan_write, wrapping modulo kScanRingSize, and leaves the
// ring empty.
std::vector<int> drain_ring() {
  std::vector<int> codes;
  while (g_pump.scan_read != g_pump.scan_write) {
    codes.push_back(g_pump.scan_ring[g_pump.scan_read]);
    g_pump.scan_read = (g_pump.scan_read + 1) % kScanRingSize;
  }
  return codes;
}

void start_headless(PlatformSettings s = {}) {
  kit_reset();
  s.headless = 1;
  ASSERT_EQ(platform_init(&s), 0);
  ASSERT_EQ(audio_init(44100, 0), 0);
}

TEST(KeyScript, NamesLettersAndDigits) {
  struct Case {
    const char *name;
    uint32_t sdl;
  } cases[] = {{"ENTER", 40}, {"SPACE", 44}, {"ESC", 41},  {"UP", 82},    {"DOWN", 81}, {"LEFT", 80},
               {"RIGHT", 79}, {"CTRL", 224}, {"ALT", 226}, {"SHIFT", 225}, {"FIRE", 7}, {"BOMB", 6},
               {"A", 4},      {"Z", 29},     {"1", 30},    {"9", 38},     {"0", 39}};
  for (const Case &c : cases) {
    std::string text = std::string("2:") + c.name;
    // A token "time:NAME" gives a press at that time in microseconds and a release 120000 us
    // later: 2 s gives 2000000 and 2120000.
    EXPECT_EQ(keys_of(text.c_str()), (std::vector<Ev>{{2000000, kScriptKeyDown, c.sdl}, {2120000, kScriptKeyUp, c.sdl}}))
        << c.name;
  }
}

TEST(KeyScript, UnknownNamesAreReportedAndSkipped) {
  // Names are matched as written: lower case, multi-letter or empty names and "10" each give one
  // stderr line and no event.
  for (const char *name : {"fire", "a", "F1", "AB", "", "10"}) {
    std::string err;
    std::string text = std::string("1:") + name;
    EXPECT_TRUE(keys_of(text.c_str(), &err).empty()) << name;
    EXPECT_EQ(err, "unknown key '" + std::string(name) + "'\n");
  }
}

TEST(KeyScript, TokensWithoutColonAreSkippedSilently) {
  std::string err;
  // "junk", the empty token and "1.5" have no colon and are dropped without a message, so only
  // 0.5:A is left.
  auto evs = keys_of("junk,0.5:A,,1.5", &err);
  EXPECT_EQ(err, "");
  EXPECT_EQ(evs, (std::vector<Ev>{{500000, kScriptKeyDown, 4}, {620000, kScriptKeyUp, 4}}));
}

TEST(KeyScript, TimesAreClamped) {
  // Negative and unparsable times become 0. A huge time takes seconds_to_us's clamp, and its
  // release still comes 120000 us later.
  EXPECT_EQ(keys_of("-4:A")[0].t, 0u);
  EXPECT_EQ(keys_of("x:A")[0].t, 0u);
  auto huge = keys_of("1e300:A");
  EXPECT_EQ(huge[0].t, seconds_to_us(1e300));
  EXPECT_EQ(huge[1].t, huge[0].t + 120000);
}

TEST(KeyScript, FireAndUpAtOneTimeGiveFourSortedEvents) {
  PlatformSettings s{};
  s.keys = "1.5:FIRE,1.5:UP";
  s.shots = "1.55:a.ppm,0:b.ppm";
  // Two shots and four key events give six sorted events: b.ppm at 0, two presses at 1.5 s, a.ppm
  // at 1.55 s, and two releases at 1.62 s.
  start_headless(s);
  const auto &ev = g_pump.events;
  ASSERT_EQ(ev.size(), 6u);
  EXPECT_STREQ(ev[0].file, "b.ppm");
  for (int i : {1, 2}) EXPECT_EQ(ev[i].time_us, 1500000u);
  EXPECT_EQ(ev[1].kind, kScriptKeyDown);
  EXPECT_EQ(ev[2].kind, kScriptKeyDown);
  // The order of the two presses at the same time is not fixed, so only the sum of their scancodes
  // is checked.
  EXPECT_EQ(ev[1].scancode + ev[2].scancode, 7u + 82u);
  EXPECT_STREQ(ev[3].file, "a.ppm");
  for (int i : {4, 5}) EXPECT_EQ(ev[i].time_us, 1620000u);
  for (size_t i = 1; i < ev.size(); ++i) EXPECT_LE(ev_cmp(&ev[i - 1], &ev[i]), 0);
}

TEST(ShotScript, FileNameIsCutTo199Characters) {
  std::vector<ScriptedEvent> out;
  std::string text = "3:" + std::string(300, 'x');
  // The name of the shot is cut to 199 characters; the time is still 3 s.
  script_parse_shots(text.c_str(), &out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind, kScriptShot);
  EXPECT_EQ(out[0].time_us, 3000000u);
  EXPECT_EQ(std::string(out[0].file), std::string(199, 'x'));
}

TEST(Keys, SdlToXtTable) {
  struct Case {
    int sdl;
    uint8_t xt;
  } cases[] = {{4, 0x1E},  {7, 0x20},  {29, 0x2C}, {30, 0x02}, {38, 0x0A}, {39, 0x0B}, {40, 0x1C},
               {41, 0x01}, {44, 0x39}, {56, 0x35}, {58, 0x3B}, {67, 0x44}, {68, 0},    {69, 0},
               {74, 0x47}, {76, 0},    {82, 0x48}, {88, 0x1C}, {93, 0},    {97, 0x49}, {224, 0x1D},
               {228, 0x1D}, {229, 0x36}, {230, 0x38}, {231, 0}, {0, 0},    {-1, 0},    {9999, 0}};
  // Scancodes without an XT code, including 0, -1 and 9999 outside the table, give 0.
  for (const Case &c : cases) EXPECT_EQ(sdl_to_xt(c.sdl), c.xt) << c.sdl;
}

TEST(Keys, FireAndBombSendTheirExtraCodesInPressAndReleaseOrder) {
  start_headless();
  key_event(7, 1);
  key_event(7, 0);
  key_event(6, 1);
  key_event(6, 0);
  key_event(82, 1);
  key_event(70, 1);
  // Key 7 sends 0x20 wrapped in the 0x1D make and break, and key 6 sends 0x2E wrapped in 0x38. A
  // release sends the break codes (make | 0x80) in reverse order. Key 82 gives 0x48, and key 70
  // adds nothing.
  EXPECT_EQ(drain_ring(), (std::vector<int>{0x1D, 0x20, 0xA0, 0x9D, 0x38, 0x2E, 0xAE, 0xB8, 0x48}));
}

TEST(Keys, TheLastOfCtrlAndFireDecidesFireHeld) {
  start_headless();
  key_event(224, 1);
  key_event(7, 1);
  // fire_held follows the latest of these events: it is held after 224 and then 7, cleared when 7
  // is released while 224 is still down, and a press of 228 leaves it at 0.
  EXPECT_EQ(g_pump.fire_held, 1);
  key_event(7, 0);
  EXPECT_EQ(g_pump.fire_held, 0);
  key_event(228, 1);
  EXPECT_EQ(g_pump.fire_held, 0);
}

// The hooks are lambdas without captures passed as plain function pointers, so what they see is
// kept in globals.
std::vector<int> g_game_keys;
int g_game_polls;

TEST(Keys, TheGameHooksSeeEveryKeyPressAndEveryPoll) {
  start_headless();
  g_game_keys.clear();
  g_game_polls = 0;
  platform_set_game_hooks([](int key) { g_game_keys.push_back(key); }, [] { ++g_game_polls; });
  key_event(4, 1);
  key_event(4, 0);
  key_event(200, 1);  // sends nothing to the game, still a press
  poll(&g_cpu, 0);
  platform_set_game_hooks(nullptr, nullptr);
  key_event(5, 1);
  poll(&g_cpu, 0);
  // The key hook sees presses only (4 and 200, not the release of 4), and the poll hook sees each
  // poll. Once the hooks are cleared, neither key 5 nor the second poll reaches them.
  EXPECT_EQ(g_game_keys, (std::vector<int>{4, 200}));
  EXPECT_EQ(g_game_polls, 1);
}

TEST(Keys, FullRingDropsNewCodes) {
  start_headless();
  for (int i = 0; i < 70; ++i) scan_push(static_cast<uint8_t>(i));
  std::vector<int> codes = drain_ring();
  // Of 70 pushes, the ring keeps the first 63 (codes 0 to 62); later codes are dropped rather than
  // written over older ones.
  ASSERT_EQ(codes.size(), 63u);
  EXPECT_EQ(codes.back(), 62);
}

TEST(Ppm, HeaderAndPixelsOfA320x200Screen) {
  start_headless();
  vga_reset(&g_vga);
  g_vga.dac_palette[5][0] = 63;
  g_vga.dac_palette[5][2] = 32;
  g_vga.dac_palette[6][1] = 1;
  // Pixel x lies in plane x % 4 at offset y * 80 + x / 4, so (318, 199) is plane 2, offset 199 *
  // 80 + 79.
  g_vga.planes[1][0] = 5;              // pixel (1, 0)
  g_vga.planes[2][199 * 80 + 79] = 6;  // pixel (318, 199)
  g_vga.planes[1][1 * 80 + 0] = 6;     // pixel (1, 1)
  std::string path = scratch_path("shot.ppm");
  ASSERT_EQ(write_ppm(path.c_str()), 0);
  std::string f = read_file(path);
  ASSERT_EQ(f.size(), 15u + 320 * 200 * 3);
  EXPECT_EQ(f.substr(0, 15), "P6\n320 200\n255\n");
  // Colour 5 has DAC components 63, 0, 32, which widen as c << 2 | c >> 4 to FF, 00, 82. A green
  // of 1 for colour 6 becomes 04.
  EXPECT_EQ(f.substr(15 + 3, 3), std::string("\xFF\x00\x82", 3));
  EXPECT_EQ(f.substr(15, 3), std::string(3, '\0'));
  // Rows follow each other, 960 bytes apart.
  EXPECT_EQ(f.substr(15 + (1 * 320 + 1) * 3, 3), std::string("\x00\x04\x00", 3));
  EXPECT_EQ(f.substr(15 + (199 * 320 + 318) * 3, 3), std::string("\x00\x04\x00", 3));
  EXPECT_EQ(f.substr(15 + (199 * 320 + 319) * 3, 3), std::string(3, '\0'));
  // A screen 160 pixels wide gives rows of 160 pixels.
  g_vga.crtc[0x01] = 0x27;
  // With crtc register 1 set to 0x27 the picture is written 160 pixels wide, and the header says
  // so.
  ASSERT_EQ(write_ppm(path.c_str()), 0);
  f = read_file(path);
  ASSERT_EQ(f.size(), 15u + 160 * 200 * 3);
  EXPECT_EQ(f.substr(0, 15), "P6\n160 200\n255\n");
  EXPECT_EQ(f.substr(15 + (1 * 160 + 1) * 3, 3), std::string("\x00\x04\x00", 3));
  EXPECT_EQ(f.substr(15 + (1 * 160 + 0) * 3, 3), std::string(3, '\0'));
}

// The callers say what failed, once per output; a full disk counts too.
TEST(Ppm, UnwritableFilesGiveMinusOneQuietly) {
  start_headless();
  std::string err = kit_stderr_of([] {
    // write_ppm reports failure only through -1 and errno; the callers print the message.
    EXPECT_EQ(write_ppm("/nonexistent-dir/x.ppm"), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(write_ppm("/dev/full"), -1);
    EXPECT_EQ(errno, ENOSPC);
  });
  EXPECT_EQ(err, "");
}

// The files of a folder, by name.
std::vector<std::string> names_in(const std::string &dir) {
  std::vector<std::string> names;
  for (const auto &e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Sorted, so the comparison does not depend on the order of the directory.
  std::sort(names.begin(), names.end());
  return names;
}

constexpr int kPicW = 4, kPicH = 3;
const std::string kPicHeader = "P6\n4 3\n255\n";

// A small picture of one colour as ppm_write gives it.
std::string picture_of(uint32_t argb, std::vector<uint32_t> *px) {
  px->assign(kPicW * kPicH, argb);
  // The alpha byte is dropped; the PPM holds R, G and B in that order for every pixel.
  std::string rgb = {char(argb >> 16), char(argb >> 8), char(argb)};
  std::string bytes = kPicHeader;
  for (int i = 0; i < kPicW * kPicH; ++i) bytes += rgb;
  return bytes;
}

// A picture written over an old one replaces it by a rename: a second name
// of the old file still holds the old picture whole, as a reader that had
// it open would, and nothing else is left in the folder.
TEST(Ppm, ReplacesAnOldPictureWholeAndLeavesNoTemporaryFile) {
  std::vector<uint32_t> old_px, new_px;
  const std::string old_pic = picture_of(0xFF102030, &old_px), new_pic = picture_of(0xFFA0B0C0, &new_px);
  const std::string path = scratch_path("shot.ppm"), seen = scratch_path("seen.ppm");
  ASSERT_EQ(ppm_write(path.c_str(), old_px.data(), kPicW, kPicH), 0);
  // seen is a hard link to the same file. An in-place write would change it too, while a rename
  // leaves it holding the old bytes.
  ASSERT_EQ(link(path.c_str(), seen.c_str()), 0);
  ASSERT_EQ(ppm_write(path.c_str(), new_px.data(), kPicW, kPicH), 0);
  EXPECT_EQ(read_file(path), new_pic);
  EXPECT_EQ(read_file(seen), old_pic) << "written in place";
  EXPECT_EQ(names_in(scratch_dir()), (std::vector<std::string>{"seen.ppm", "shot.ppm"}));
}

// A picture that cannot be written whole leaves the old one as it was and
// no temporary file of its own, and says why through errno.
TEST(Ppm, FailedWriteKeepsTheOldPicture) {
  struct Case {
    const char *what;
    bool folder_in_the_way;  // where the temporary file would go
    rlim_t size_limit;       // 0: none set
    int err;
  } cases[] = {{"a folder in the way", true, 0, EISDIR},
               {"the file size limit, past the header", false, kPicHeader.size() + 3, EFBIG}};
  std::vector<uint32_t> old_px, new_px;
  const std::string old_pic = picture_of(0xFF102030, &old_px);
  picture_of(0xFFA0B0C0, &new_px);
  for (const Case &c : cases) {
    // Each case gets its own folder, named after its errno value, so the two cases do not share
    // files.
    const std::string dir = scratch_path(std::to_string(c.err)), path = dir + "/shot.ppm";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(ppm_write(path.c_str(), old_px.data(), kPicW, kPicH), 0);
    if (c.folder_in_the_way) {
      ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0755), 0);
    }
    rlimit was{};
    getrlimit(RLIMIT_FSIZE, &was);
    rlimit limit = was;
    // A size_limit of 0 keeps the current limit.
    if (c.size_limit) limit.rlim_cur = c.size_limit;
    // With SIGXFSZ ignored, going past the size limit makes the write fail instead of ending the
    // process.
    auto *on_xfsz = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead
    setrlimit(RLIMIT_FSIZE, &limit);
    // errno is cleared so that a value left over from earlier cannot satisfy the check.
    errno = 0;
    int r = ppm_write(path.c_str(), new_px.data(), kPicW, kPicH);
    int err = errno;
    // The limit and the signal handler are restored before any EXPECT, so later cases and tests
    // run without them.
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, on_xfsz);
    EXPECT_EQ(r, -1) << c.what;
    EXPECT_EQ(err, c.err) << c.what;
    EXPECT_EQ(read_file(path), old_pic) << c.what;
    std::vector<std::string> left = {"shot.ppm"};
    if (c.folder_in_the_way) left.push_back("shot.ppm.tmp");
    EXPECT_EQ(names_in(dir), left) << c.what;
  }
}

TEST(Wav, HeaderAtOpenAndPatchedAtShutdown) {
  std::string path = scratch_path("dump.wav");
  PlatformSettings s{};
  s.wav = path.c_str();
  start_headless(s);
  platform_install();
  // The dump stays open, so it is flushed before the header is read.
  std::fflush(g_pump.wav_file);
  std::string h = read_file(path);
  ASSERT_EQ(h.size(), 44u);
  EXPECT_EQ(h.substr(0, 4), "RIFF");
  EXPECT_EQ(le32(h, 4), 36u);
  EXPECT_EQ(h.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le32(h, 16), 16u);
  // Format 1 (PCM) with 2 channels, then at 32 a block of 4 bytes with 16 bits per sample; at 24
  // and 28, 44100 Hz at 4 bytes per frame.
  EXPECT_EQ(le32(h, 20), 1u | 2u << 16);
  EXPECT_EQ(le32(h, 24), 44100u);
  EXPECT_EQ(le32(h, 28), 44100u * 4);
  EXPECT_EQ(le32(h, 32), 4u | 16u << 16);
  EXPECT_EQ(h.substr(36, 4), "data");
  EXPECT_EQ(le32(h, 40), 0u);
  g_pump.virtual_clock_us = 1000000;
  // One second of virtual time renders 44100 frames. Shutdown then sets the RIFF and data sizes
  // from the bytes written and closes the file.
  poll(&g_cpu, 0);
  platform_shutdown();
  std::string f = read_file(path);
  ASSERT_EQ(f.size(), 44u + 44100 * 4);
  EXPECT_EQ(le32(f, 4), 36u + 44100 * 4);
  EXPECT_EQ(le32(f, 40), 44100u * 4);
  EXPECT_EQ(g_pump.wav_file, nullptr);
}

TEST(Wav, UnopenableFileIsReportedOnceAndTheRunGoesOn) {
  PlatformSettings s{};
  s.wav = "/nonexistent-dir/x.wav";
  std::string err = kit_stderr_of([&] {
    start_headless(s);
    platform_install();
    g_pump.virtual_clock_us = 1000000;
    poll(&g_cpu, 0);
    platform_shutdown();
  });
  EXPECT_EQ(err, "/nonexistent-dir/x.wav: cannot write the WAV dump (No such file or directory); "
                 "the run goes on without it\n");
  // Without a dump the mixer still renders the full second of frames.
  EXPECT_EQ(g_pump.headless_frames, 44100u);
}

TEST(Wav, FullDiskIsReportedOnce) {
  PlatformSettings s{};
  s.wav = "/dev/full";
  std::string err = kit_stderr_of([&] {
    start_headless(s);
    platform_install();
    // Two polls both fail to write, but the message is printed once and the file is closed.
    for (uint64_t us : {500000, 1000000}) {
      g_pump.virtual_clock_us = us;
      poll(&g_cpu, 0);
    }
    platform_shutdown();
  });
  EXPECT_EQ(err, "/dev/full: cannot write the WAV dump (No space left on device); the run goes on without it\n");
  EXPECT_EQ(g_pump.wav_file, nullptr);
}

// An abort skips every clean-up; the fault finishes the dump first, so its
// header gives the sound written until then.
TEST(Wav, FaultFinishesTheDumpBeforeTheProcessEnds) {
  std::string path = scratch_path("fault.wav");
  EXPECT_DEATH(
      {
        PlatformSettings s{};
        s.wav = path.c_str();
        start_headless(s);
        platform_install();
        g_pump.virtual_clock_us = 500000;
        poll(&g_cpu, 0);
        rt_trap = nullptr;
        rt_fault(&g_cpu, kFaultSwitch, 0x12345, "switch");
      },
      "recomp fault 4 \\(switch\\) at image 12345");
  std::string f = read_file(path);
  ASSERT_EQ(f.size(), 44u + 22050 * 4);
  EXPECT_EQ(le32(f, 4), 36u + 22050 * 4);
  EXPECT_EQ(le32(f, 40), 22050u * 4);
}

// A screenshot name has room for 199 characters and a frame folder for
// 494, so that "/frame_000000.ppm" still fits in 511.
TEST(Platform, LongestScreenshotNameAndFrameFolder) {
  struct Case {
    size_t shot, folder;
    int result;
  } cases[] = {{199, 0, 0}, {200, 0, -1}, {0, 494, 0}, {0, 495, -1}};
  // Names of 199 and folders of 494 characters pass. One more character fails, and a message is
  // printed exactly when -1 is returned.
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.shot << " " << k.folder);
    PlatformSettings s{};
    std::string shots = "1:" + std::string(k.shot, 's');
    std::string folder = std::string(k.folder, 'f');
    if (k.shot) s.shots = shots.c_str();
    if (k.folder) s.record_frames = folder.c_str();
    std::string err = kit_stderr_of([&] { EXPECT_EQ(platform_check_settings(&s), k.result); });
    EXPECT_EQ(err.empty(), k.result == 0) << err;
  }
}

TEST(Platform, HeadlessStatsAreTheCountsAndScaleBelowOneBecomesThree) {
  PlatformSettings s{};
  s.verbose = 1;
  s.scale = 0;
  start_headless(s);
  // A scale of 0 becomes 3. The cases show that any value below 1 becomes 3 and values above 16
  // are cut to 16.
  EXPECT_EQ(g_platform_settings.scale, 3);
  g_pump.counts.polls = 7;
  PlatformStats st{};
  // Even with verbose set, platform_stats prints nothing; it only returns the counts.
  EXPECT_EQ(kit_stderr_of([&] { st = platform_stats(); }), "");
  EXPECT_EQ(st.polls, 7u);
  struct Case {
    int given, kept;
  } cases[] = {{-2, 3}, {1, 1}, {2, 2}, {16, 16}, {17, 16}, {40, 16}};
  for (const Case &k : cases) {
    s.scale = k.given;
    start_headless(s);
    EXPECT_EQ(g_platform_settings.scale, k.kept) << k.given;
  }
}

}  // namespace

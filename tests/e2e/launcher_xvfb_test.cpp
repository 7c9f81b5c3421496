// The real program with no arguments under a virtual X display: it opens
// the launcher window, whose heading a dump of the display shows.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "launcher/screen.h"
#include "tests/e2e/process.h"
#include "tests/e2e/xserver.h"

namespace {

constexpr int kDisplayWidth = 1600;
constexpr int kDisplayHeight = 1200;
constexpr int kWindowScale = 2;  // the 640x480 screen in its 1280x960 window
// The heading: double-size text of 28 characters from (40, 12) and its
// shadow two pixels further; the line below starts at y = 44.
constexpr int kTitleX = 40, kTitleY = 12, kTitleW = 28 * 16 + 2, kTitleH = 32;

// An X window dump: big-endian header words, a colour map, then the pixels.
struct XwdImage {
  int width = 0, height = 0, bytes_per_line = 0, bytes_per_pixel = 0;
  bool msb_first = false;
  uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;
  std::string data;
  size_t pixels_at = 0;

  uint32_t raw(int x, int y) const {
    size_t at = pixels_at + size_t(y) * bytes_per_line + size_t(x) * bytes_per_pixel;
    uint32_t v = 0;
    for (int i = 0; i < bytes_per_pixel; ++i) {
      uint8_t b = static_cast<uint8_t>(data[at + (msb_first ? i : bytes_per_pixel - 1 - i)]);
      v = v << 8 | b;
    }
    return v;
  }
  // As 0xRRGGBB, for 8-bit channels.
  uint32_t rgb(int x, int y) const {
    uint32_t v = raw(x, y);
    return channel(v, red_mask) << 16 | channel(v, green_mask) << 8 | channel(v, blue_mask);
  }
  static uint32_t channel(uint32_t v, uint32_t mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!(mask >> shift & 1)) ++shift;
    return (v & mask) >> shift;
  }
};

uint32_t be32(const std::string &b, size_t word) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(b[word * 4 + i]);
  return v;
}

// Header words of the dump that the reader needs.
enum XwdWord : size_t {
  kXwdHeaderSize = 0, kXwdFormat = 2, kXwdDepth = 3, kXwdWidth = 4, kXwdHeight = 5, kXwdByteOrder = 7,
  kXwdBitsPerPixel = 11, kXwdBytesPerLine = 12, kXwdRedMask = 14, kXwdGreenMask = 15, kXwdBlueMask = 16,
  kXwdColours = 19, kXwdHeaderWords = 25
};
constexpr size_t kXwdColourBytes = 12;
constexpr uint32_t kZPixmap = 2;
constexpr uint32_t kTrueColourDepth = 24;

// False unless the dump is a whole 24-bit ZPixmap.
bool xwd_parse(const std::string &bytes, XwdImage *img) {
  if (bytes.size() < kXwdHeaderWords * 4 || be32(bytes, kXwdFormat) != kZPixmap ||
      be32(bytes, kXwdDepth) != kTrueColourDepth)
    return false;
  img->data = bytes;
  img->width = int(be32(bytes, kXwdWidth));
  img->height = int(be32(bytes, kXwdHeight));
  img->msb_first = be32(bytes, kXwdByteOrder) != 0;
  img->bytes_per_line = int(be32(bytes, kXwdBytesPerLine));
  img->red_mask = be32(bytes, kXwdRedMask);
  img->green_mask = be32(bytes, kXwdGreenMask);
  img->blue_mask = be32(bytes, kXwdBlueMask);
  img->bytes_per_pixel = int(be32(bytes, kXwdBitsPerPixel) / 8);
  img->pixels_at = be32(bytes, kXwdHeaderSize) + size_t(be32(bytes, kXwdColours)) * kXwdColourBytes;
  return img->bytes_per_pixel >= 3 && img->bytes_per_pixel <= 4 &&
         img->bytes_per_line >= img->width * img->bytes_per_pixel &&
         img->pixels_at + size_t(img->bytes_per_line) * img->height <= bytes.size();
}

// The launcher screen as its own drawing kit composes it, with the stars
// kept on the bottom line, away from the heading.
std::vector<uint32_t> reference_screen() {
  std::vector<uint32_t> buf(kScreenWidth * kScreenHeight);
  Star stars[kStarCount];
  for (Star &s : stars) s = Star{kScreenWidth / 2, kScreenHeight - 1, 1, 0xFFFFFFFF};
  LauncherSettings settings;
  launcher_config_defaults(&settings);
  AssetScanResult scan{};
  screen_draw(buf.data(), stars, settings, scan, 0, false);
  return buf;
}

// The whole display into `into`, written aside first so that a dump is
// never read half made.
bool dump_display(const XServer &x, const std::string &into) {
  std::string cmd = "env " + xserver_env(x) + " xwd -root -silent >" + quote(into + ".part") + " 2>/dev/null && mv " +
                    quote(into + ".part") + " " + quote(into);
  return std::system(cmd.c_str()) == 0;
}

// What one dump shows of the heading: where the window lies, and how many
// of the heading's pixels at twice the size differ from the reference.
struct HeadingSeen {
  bool found = false;   // a pixel of the heading's ink
  bool inside = false;  // the whole window on the display
  int ox = 0, oy = 0;
  int painted = 0, wrong = 0;
};

HeadingSeen look_for_heading(const XwdImage &shot, const std::vector<uint32_t> &ref) {
  HeadingSeen seen;
  auto ref_at = [&ref](int x, int y) { return ref[y * kScreenWidth + x] & 0xFFFFFF; };
  // Where the window lies: the heading's first pixel, in reading order,
  // is the first pixel of its colour on the display.
  const uint32_t paper = ref_at(kTitleX, kTitleY);
  int fx = -1, fy = -1;
  for (int y = kTitleY; y < kTitleY + kTitleH && fx < 0; ++y)
    for (int x = kTitleX; x < kTitleX + kTitleW && fx < 0; ++x)
      if (ref_at(x, y) != paper) fx = x, fy = y;
  if (fx < 0) return seen;
  const uint32_t ink = ref_at(fx, fy);
  int sx = -1, sy = -1;
  for (int y = 0; y < shot.height && sx < 0; ++y)
    for (int x = 0; x < shot.width && sx < 0; ++x)
      if (shot.rgb(x, y) == ink) sx = x, sy = y;
  if (sx < 0) return seen;
  seen.found = true;
  seen.ox = sx - kWindowScale * fx;
  seen.oy = sy - kWindowScale * fy;
  seen.inside = seen.ox >= 0 && seen.oy >= 0 && seen.ox + kWindowScale * kScreenWidth <= shot.width &&
                seen.oy + kWindowScale * kScreenHeight <= shot.height;
  if (!seen.inside) return seen;

  // The heading's whole area at twice the size: the letters, their shadow
  // and the panel's paper between them.
  for (int y = kTitleY; y < kTitleY + kTitleH; ++y)
    for (int x = kTitleX; x < kTitleX + kTitleW; ++x) {
      uint32_t want = ref_at(x, y);
      seen.painted += want != paper;
      for (int k = 0; k < kWindowScale * kWindowScale; ++k)
        seen.wrong += shot.rgb(seen.ox + kWindowScale * x + k % kWindowScale,
                               seen.oy + kWindowScale * y + k / kWindowScale) != want;
    }
  return seen;
}

constexpr auto kDumpPause = std::chrono::milliseconds(100);

TEST(LauncherXvfb, NoArgumentsOpensTheLauncherWindowWithItsHeading) {
  if (!xserver_tools_present() || !has_program("xwd")) GTEST_SKIP() << "Xvfb, xauth or xwd is not installed";
  const std::string dir = work_dir();
  ASSERT_EQ(mkdir((dir + "/home").c_str(), 0755), 0);
  XServer x;
  ASSERT_TRUE(xserver_start(&x, dir, kDisplayWidth, kDisplayHeight)) << read_file(x.log);
  const std::vector<uint32_t> ref = reference_screen();

  // Dumps until one shows the whole heading right, or the program ends;
  // the last dump is judged. A slow machine only makes this take longer.
  Started run = start({}, "HOME=" + quote(dir + "/home") + " " + xserver_env(x) + " ASAN_OPTIONS=detect_leaks=0",
                      {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"});
  ASSERT_GT(run.pid, 0);
  const std::string shot_file = dir + "/shot.xwd";
  XwdImage shot;
  bool parsed = false;
  HeadingSeen seen;
  const auto begun = std::chrono::steady_clock::now();
  const auto deadline = begun + std::chrono::seconds(kHangGuardS);
  while (!ended(&run) && std::chrono::steady_clock::now() < deadline && !(seen.inside && seen.wrong == 0)) {
    if (dump_display(x, shot_file)) parsed = xwd_parse(read_file(shot_file), &shot);
    if (parsed) seen = look_for_heading(shot, ref);
    if (!(seen.inside && seen.wrong == 0)) std::this_thread::sleep_for(kDumpPause);
  }
  const auto waited = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - begun);
  const bool ended_by_itself = run.done;
  // The window's close, as SDL takes the signal: the launcher quits.
  ProcResult r = finish(&run, SIGTERM);
  const std::string said = "after " + std::to_string(waited.count()) + " s; the program said:\n" + r.err + r.out +
                           "\nthe server's log:\n" + read_file(x.log);
  EXPECT_FALSE(ended_by_itself) << "the program ended before its heading showed " << said;
  EXPECT_EQ(r.status, 0) << said;
  ASSERT_TRUE(parsed) << "no dump of the display " << said;
  ASSERT_TRUE(seen.found) << "no heading on the display " << said;
  ASSERT_TRUE(seen.inside) << seen.ox << "," << seen.oy << " " << said;
  EXPECT_GT(seen.painted, 1000);
  EXPECT_EQ(seen.wrong, 0) << said;
}

}  // namespace

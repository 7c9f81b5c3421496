// The real program with no arguments under a virtual X display: it opens
// the launcher window, whose heading a screenshot of the display shows.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "launcher/screen.h"
#include "tests/e2e/process.h"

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

bool has_program(const char *name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts the program under xvfb-run in `dir` with HOME there too, once the
// server answers (on a busy machine it can lag behind xvfb-run, and the
// program would then find no display), and dumps the display to shot.xwd
// over and over, each dump whole before it takes that name, until the file
// `stop` appears or its own bound runs out; then ends the program. Returns
// the pid of the shell that runs it all.
// xvfb-run -a takes the first free server number from where it starts
// looking, so two runs started together (another build's suite beside this
// one) can pick the same one; each run starts looking at its own place.
constexpr int kFirstServer = 100, kServerSpread = 4000;

pid_t start_launcher(const std::string &dir) {
  const std::string script =
      "n=0; until xwininfo -root >/dev/null 2>&1; do "
      "n=$((n+1)); [ $n -ge 200 ] && break; sleep 0.1; done; "
      "\"$0\" & pid=$!; end=$(($(date +%s) + 75)); "
      "while [ ! -e stop ] && [ $(date +%s) -lt $end ]; do "
      "xwd -root -silent >shot.part && mv shot.part shot.xwd; sleep 0.25; done; "
      "kill $pid; wait $pid; exit 0";
  std::string cmd = "cd " + quote(dir) + " && exec env -u SDL_VIDEODRIVER HOME=" + quote(dir + "/home") +
                    " SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 timeout 120 xvfb-run -a -n " +
                    std::to_string(kFirstServer + getpid() % kServerSpread) + " -s " +
                    quote("-screen 0 " + std::to_string(kDisplayWidth) + "x" + std::to_string(kDisplayHeight) +
                          "x24") +
                    " sh -c " + quote(script) + " " + quote(std::string(KEZ_BINARY_DIR) + "/kez-torvin") +
                    " >xvfb.txt 2>&1";
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  return pid;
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

// How long the heading may take to show: a busy machine with two cores
// starts the server, the program and its first frame slowly.
constexpr auto kHeadingWait = std::chrono::seconds(60);
constexpr auto kDumpPoll = std::chrono::milliseconds(250);

TEST(LauncherXvfb, NoArgumentsOpensTheLauncherWindowWithItsHeading) {
  if (!has_program("xvfb-run") || !has_program("xwd") || !has_program("xwininfo"))
    GTEST_SKIP() << "xvfb-run, xwd or xwininfo is not installed";
  std::string dir = work_dir() + "/xvfb";
  ASSERT_EQ(std::system(("rm -rf " + quote(dir) + " && mkdir -p " + quote(dir + "/home")).c_str()), 0);
  const std::vector<uint32_t> ref = reference_screen();

  // Dumps until one shows the whole heading right; the last one is judged.
  pid_t pid = start_launcher(dir);
  ASSERT_GT(pid, 0);
  XwdImage shot;
  bool parsed = false, ended = false;
  HeadingSeen seen;
  int status = -1;
  const auto deadline = std::chrono::steady_clock::now() + kHeadingWait;
  while (!ended && std::chrono::steady_clock::now() < deadline && !(seen.inside && seen.wrong == 0)) {
    std::this_thread::sleep_for(kDumpPoll);
    ended = waitpid(pid, &status, WNOHANG) == pid;
    parsed = xwd_parse(read_file(dir + "/shot.xwd"), &shot);
    if (parsed) seen = look_for_heading(shot, ref);
  }
  std::ofstream(dir + "/stop").put('\n');
  if (!ended) waitpid(pid, &status, 0);

  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/xvfb.txt");
  ASSERT_TRUE(parsed) << read_file(dir + "/xvfb.txt");
  ASSERT_TRUE(seen.found) << "no heading on the display; the run said: " << read_file(dir + "/xvfb.txt");
  ASSERT_TRUE(seen.inside) << seen.ox << "," << seen.oy;
  EXPECT_GT(seen.painted, 1000);
  EXPECT_EQ(seen.wrong, 0);
}

}  // namespace

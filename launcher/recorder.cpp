// A scripted launcher session rendered to picture files: a drawn pointer
// glides between waypoints and presses buttons, and the screen answers as
// the window would. No SDL, no settings file; same inputs, same files.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/platform.h"
#include "launcher/draw.h"
#include "launcher/launcher.h"
#include "launcher/screen.h"

namespace {

// Frames run from 0 to 359, so the final waypoint at frame 360 only bounds the last glide and is
// never pressed.
constexpr int kFrames = 360;
// A fixed seed gives the same star field and wrap columns on every run, so the output files match.
constexpr unsigned kStarSeed = 1992;
// While the scan is ready, the start button is lit for 15 frames out of every 30.
constexpr int kBlinkPeriod = 30;
constexpr int kBlinkLit = 15;
constexpr int kVolumeStep = 10;
// raise_volume adds a step only at 90 or below, so 90 becomes 100 and 100 stays 100.
constexpr int kVolumeTop = 90;
// The press marker is a 17-pixel square centred on the pointer, spanning x - 8 to x + 8.
constexpr int kPressHalf = 8;
constexpr int kPressSize = 17;
constexpr uint32_t kOutline = 0xFF002244;
constexpr uint32_t kFillPressed = 0xFFFFEE44;
constexpr uint32_t kFill = 0xFF00FFFF;

// action 0 means the pointer only moves; any other value is a button id that is pressed on
// arrival.
struct DemoWaypoint {
  int frame, x, y, action;
};

// Frames must ascend, because target_of scans forward for the first waypoint not yet passed. A
// waypoint repeated at the same place presses the same button again.
const DemoWaypoint kWaypoints[] = {
    {0, 320, 260, 0},    {36, 410, 144, 1},   {68, 410, 144, 0},   {92, 165, 196, 3},
    {112, 215, 220, 15}, {132, 162, 243, 8},  {152, 442, 243, 10}, {164, 442, 243, 10},
    {182, 162, 267, 12}, {200, 442, 267, 14}, {222, 275, 324, 21}, {242, 485, 324, 23},
    {262, 230, 350, 25}, {282, 380, 376, 28}, {305, 190, 376, 27}, {335, 395, 426, 29},
    {360, 395, 426, 0},
};
constexpr int kWaypointCount = sizeof kWaypoints / sizeof kWaypoints[0];

// 'X' marks the outline, 'O' the fill and '.' the transparent pixels; the tip at row 0, column 0
// sits on the pointer position.
const char *const kArrow[] = {
    "X.............", "XX............", "XOX...........", "XOOX..........", "XOOOX.........",
    "XOOOOX........", "XOOOOOX.......", "XOOOOOOX......", "XOOOOOOOX.....", "XOOOOOOOOX....",
    "XOOOOOXXXXX...", "XOOXOOX.......", "XOX.XOOX......", "XX...XX.......",
};

struct Demo {
  LauncherSettings settings;
  AssetScanResult scan;
  Star stars[kStarCount];
  int blink = 0;
};

void demo_start(Demo *d) {
  LauncherSettings &s = d->settings;
  launcher_config_defaults(&s);
  // Empty paths make the asset panel show its not-configured line until the scripted browse press.
  s.game_dir[0] = '\0';
  s.exe_path[0] = '\0';
  s.volume_master = 90;
  s.volume_music = 80;
  s.volume_sfx = 90;
  s.volume_voice = 90;
  d->scan = AssetScanResult{};
  std::snprintf(d->scan.status, sizeof d->scan.status, "%s",
                "ACTION REQUIRED: Select 1992 Kez Torvin DOS Folder");
  // Seeded right before the stars are made. draw_stars also calls rand when a star wraps, so the
  // whole sequence follows this seed.
  std::srand(kStarSeed);
  screen_make_stars(d->stars);
}

// The waypoint that frame n heads for: the first from 1 on not yet passed.
int target_of(int n) {
  // Example: frame 0 and frame 36 both give b = 1 (waypoint frame 36 is not below 36), so frame 36
  // is a press; frame 37 gives b = 2. b never exceeds the last index.
  int b = 1;
  while (b < kWaypointCount - 1 && kWaypoints[b].frame < n) ++b;
  return b;
}

// Eased glide from the previous waypoint to the target.
void pointer_at(int n, int b, int *x, int *y) {
  const DemoWaypoint &from = kWaypoints[b - 1], &to = kWaypoints[b];
  const int span = to.frame - from.frame;
  // span < 1 avoids dividing by zero for waypoints that share a frame. Example: gliding from
  // (320,260) at frame 0 to (410,144) at frame 36, frame 18 gives t = 0.5, s = 0.5 and the point
  // (365,202).
  const double t = span < 1 ? 1.0 : static_cast<double>(n - from.frame) / span;
  const double s = t * t * (3 - 2 * t);
  *x = static_cast<int>(from.x + (to.x - from.x) * s);
  *y = static_cast<int>(from.y + (to.y - from.y) * s);
}

void raise_volume(int32_t *v) {
  if (*v <= kVolumeTop) *v += kVolumeStep;
}

void press(Demo *d, int action, const char *folder) {
  LauncherSettings &s = d->settings;
  // Only the listed ids change state; any other pressed button shows its press marker and hover
  // but leaves the settings unchanged.
  switch (action) {
    // The given folder stands in for a chooser, and the real scan runs against the disk, so what
    // follows depends on that folder's contents.
    case kBtnBrowseFolder:
      std::snprintf(s.game_dir, sizeof s.game_dir, "%s", folder);
      ingest_scan(s.game_dir, &d->scan);
      return;
    case kBtnMasterUp: raise_volume(&s.volume_master); return;
    case kBtnMusicUp: raise_volume(&s.volume_music); return;
    case kBtnSfxUp: raise_volume(&s.volume_sfx); return;
    case kBtnVoiceUp: raise_volume(&s.volume_voice); return;
    case kBtnScale4: s.scale = 4; return;
    case kBtnNormalShields: s.infinite_shields = 0; return;
    case kBtnInfiniteShields: s.infinite_shields = 1; return;
    default: return;
  }
}

void draw_cursor(uint32_t *buf, int x, int y, bool pressed) {
  for (int r = 0; r < static_cast<int>(sizeof kArrow / sizeof kArrow[0]); ++r)
    for (int c = 0; kArrow[r][c]; ++c) {
      const char p = kArrow[r][c];
      const int px = x + c, py = y + r;
      if (p == '.' || px < 0 || px >= kScreenWidth || py < 0 || py >= kScreenHeight) continue;
      buf[py * kScreenWidth + px] = p == 'X' ? kOutline : pressed ? kFillPressed : kFill;
    }
}

void draw_frame(Demo *d, uint32_t *buf, int x, int y, bool pressed) {
  bool lit = false;
  if (d->scan.ready) {
    // blink advances only while ready, so the first ready frame gives blink 1, which is lit.
    d->blink = (d->blink + 1) % kBlinkPeriod;
    lit = d->blink < kBlinkLit;
  }
  // The hover id comes from the pointer position, so the button under the pointer is drawn
  // highlighted.
  screen_draw(buf, d->stars, d->settings, d->scan, screen_hit_test(x, y), lit);
  if (pressed)
    retro_draw_panel(buf, kScreenWidth, kScreenHeight, x - kPressHalf, y - kPressHalf, kPressSize,
                     kPressSize, 0xFFFFFF00, 0x00000000);
  // The cursor is drawn last so nothing covers it.
  draw_cursor(buf, x, y, pressed);
}

// False after a line naming the frame's file when it could not be written whole.
bool write_ppm(const char *dir, int n, const uint32_t *buf) {
  char path[kLauncherPathSize];
  int len = std::snprintf(path, sizeof path, "%s/frame_%06d.ppm", dir, n);
  if (len < 0 || len >= kLauncherPathSize) {
    std::fprintf(stderr, "%s/frame_%06d.ppm: cannot write the launcher frame (the name is too long)\n", dir, n);
    return false;
  }
  if (ppm_write(path, buf, kScreenWidth, kScreenHeight) == 0) return true;
  std::fprintf(stderr, "%s: cannot write the launcher frame (%s)\n", path, std::strerror(errno));
  return false;
}

}  // namespace

int launcher_record_demo(const char *dir, const char *folder) {
  uint32_t *buf = static_cast<uint32_t *>(std::calloc(kScreenWidth * kScreenHeight, sizeof(uint32_t)));
  if (!buf) return -1;
  if (!folder) folder = "kez-torvin";
  make_folders(dir);
  Demo d;
  demo_start(&d);
  for (int n = 0; n < kFrames; ++n) {
    const int b = target_of(n);
    int x, y;
    pointer_at(n, b, &x, &y);
    // A press happens only on the waypoint's exact frame. It is applied before drawing, so that
    // same frame already shows the result.
    const bool pressed = n == kWaypoints[b].frame && kWaypoints[b].action != 0;
    if (pressed) press(&d, kWaypoints[b].action, folder);
    draw_frame(&d, buf, x, y, pressed);
    // The first failed write stops the recording; the buffer is freed and 1 is returned.
    if (!write_ppm(dir, n, buf)) {
      std::free(buf);
      return 1;
    }
  }
  std::free(buf);
  return 0;
}

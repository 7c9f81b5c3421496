// One frame of the launcher screen, drawn from scratch into the 640x480
// buffer: star field, panels, asset rows, mixer, options and buttons.
#include <cstdio>
#include <cstdlib>

#include "launcher/draw.h"
#include "launcher/screen.h"

namespace {

constexpr uint32_t kBackground = 0xFF060B18;
constexpr uint32_t kPanelFrame = 0xFF0077AA;
constexpr uint32_t kPanelFill = 0xEE081428;
constexpr uint32_t kHeading = 0xFF00FFFF;
constexpr uint32_t kLabel = 0xFFCCCCCC;
constexpr uint32_t kAssetLabel = 0xFF88AACC;
constexpr uint32_t kPresent = 0xFF00FF66;
constexpr uint32_t kRequiredMissing = 0xFFFF4444;
constexpr uint32_t kOptionalMissing = 0xFF667788;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kStarColours[] = {0xFF446699, 0xFF88AACC, 0xFFFFFFFF};
// The prefix "Folder: " takes 8 of the 79 characters, leaving 71 for the path.
constexpr int kFolderLineMax = 79;
// Room for "%3d%%" with any int: "-2147483648%" is 12 characters plus the terminator.
constexpr int kPercentTextSize = 16;

const char *const kCredit = "[1992 DOS GAME BY ITS MAKERS * RECOMP & TRANSLATION BY US]";

// Binds the buffer to the fixed screen size. Its text has bg 0, so the paper underneath shows
// through.
struct Canvas {
  uint32_t *buf;
  void text(int x, int y, const char *t, uint32_t colour) const {
    retro_draw_text(buf, kScreenWidth, kScreenHeight, x, y, t, colour, 0);
  }
  void panel(int x, int y, int w, int h, uint32_t frame, uint32_t fill) const {
    retro_draw_panel(buf, kScreenWidth, kScreenHeight, x, y, w, h, frame, fill);
  }
};

// Stars move as well as being drawn, so each screen_draw call animates them. A star past the last
// row wraps to row 0 with a fresh random column; x below 640 and y at most 479 keep the index
// inside the buffer.
void draw_stars(const Canvas &c, Star *stars) {
  for (int i = 0; i < kStarCount; ++i) {
    Star &s = stars[i];
    s.y += s.speed;
    if (s.y > kScreenHeight - 1) {
      s.y = 0;
      s.x = std::rand() % kScreenWidth;
    }
    c.buf[s.y * kScreenWidth + s.x] = s.colour;
  }
}

void draw_flag(const Canvas &c, int x, int y, int present, uint32_t missing_colour) {
  c.text(x, y, present ? "[OK]" : "[--]", present ? kPresent : missing_colour);
}

void draw_asset_panel(const Canvas &c, const LauncherSettings &s, const AssetScanResult &scan) {
  c.panel(20, 62, 600, 98, kPanelFrame, kPanelFill);
  c.text(30, 66, "1992 DOS GAME ASSETS CONFIGURATION", kHeading);
  char line[kFolderLineMax + 1];
  const bool configured = s.game_dir[0] != '\0';
  // The line is cut to fit the panel.
  std::snprintf(line, sizeof line, "Folder: %.*s", kFolderLineMax - 8,
                configured ? s.game_dir : "[ NOT CONFIGURED - ACTION REQUIRED ]");
  c.text(30, 82, line, configured ? kWhite : 0xFFFFAA33);
  // The six required rows, each with its own label and flag columns on line y = 98.
  const struct {
    int label_x, flag_x;
    const char *label;
    int present;
  } required[] = {{30, 95, "KEZ.DAT:", scan.kez_dat},   {135, 185, "ADLIB:", scan.adlib_dat},
                  {225, 275, "VOICE:", scan.voice_dat}, {315, 365, "STAGE:", scan.stage_dat},
                  {405, 465, "SPRITE:", scan.vsprite_pat}, {505, 545, "EXE:", scan.exe_ok}};
  for (const auto &r : required) {
    c.text(r.label_x, 98, r.label, kAssetLabel);
    draw_flag(c, r.flag_x, 98, r.present, kRequiredMissing);
  }
  // Optional rows show grey rather than red when missing, since they do not gate ready.
  c.text(30, 116, "MT-32:", kAssetLabel);
  draw_flag(c, 80, 116, scan.mt32_dat, kOptionalMissing);
  c.text(135, 116, "SC-55:", kAssetLabel);
  draw_flag(c, 185, 116, scan.sc55_dat, kOptionalMissing);
  c.text(240, 116, "ARRANGED CD TRACKS:", kAssetLabel);
  c.text(405, 116, scan.arranged_tracks ? "[AVAILABLE]" : "[NO FILES]",
         scan.arranged_tracks ? kPresent : kOptionalMissing);
  c.text(30, 136, scan.status, scan.ready ? 0xFF55FF55 : 0xFFFFCC00);
}

// The bar frame sits 64 pixels right of the percent text. The inner fill starts 2 pixels in and is
// volume * 81 / 100 wide: 100 gives 81 and 50 gives 40. Values above 100 run past the frame and
// are capped to the screen width, then clipped by retro_fill_rect.
void draw_volume(const Canvas &c, int text_x, int text_y, int volume) {
  char percent[kPercentTextSize];
  std::snprintf(percent, sizeof percent, "%3d%%", volume);
  c.text(text_x, text_y, percent, kWhite);
  const int bar_x = text_x + 64, bar_y = text_y + 3;
  c.panel(bar_x, bar_y, 85, 10, 0xFF006699, 0xFF051020);
  if (volume >= 2) {
    // Wide arithmetic: a volume from the settings file may be any int.
    long long w = static_cast<long long>(volume) * 81 / 100;
    retro_fill_rect(c.buf, kScreenWidth, kScreenHeight, bar_x + 2, bar_y + 2,
                    w > kScreenWidth ? kScreenWidth : static_cast<int>(w), 6, 0xFF00FFCC);
  }
}

// Only the labels and volume readouts are drawn here; the synth and engine selectors are buttons
// drawn from g_launcher_buttons.
void draw_audio_panel(const Canvas &c, const LauncherSettings &s) {
  c.panel(20, 166, 600, 122, kPanelFrame, kPanelFill);
  c.text(30, 170, "AUDIO SYNTHESIS & SOUNDTRACK MIXER", kHeading);
  c.text(30, 188, "Music Synth:", kLabel);
  c.text(30, 212, "SFX Engine:", kLabel);
  c.text(30, 236, "Master:", kLabel);
  c.text(310, 236, "Music:", kLabel);
  c.text(30, 260, "SFX:", kLabel);
  c.text(310, 260, "Voice:", kLabel);
  draw_volume(c, 116, 235, s.volume_master);
  draw_volume(c, 396, 235, s.volume_music);
  draw_volume(c, 116, 259, s.volume_sfx);
  draw_volume(c, 396, 259, s.volume_voice);
}

void draw_options_panel(const Canvas &c) {
  c.panel(20, 294, 600, 102, kPanelFrame, kPanelFill);
  c.text(30, 298, "MISSION & SYSTEM PARAMETERS", kHeading);
  c.text(30, 316, "Scale:", kLabel);
  c.text(380, 316, "Aspect:", kLabel);
  c.text(30, 342, "Weapon:", kLabel);
  c.text(30, 368, "Shields:", kLabel);
}

// Buttons with a null label in the table get their text here from the scan; every other button
// shows its fixed label.
const char *button_label(const LauncherButton &b, const AssetScanResult &scan) {
  switch (b.id) {
    case kBtnMusicArranged: return scan.arranged_tracks ? "ARRANGED BGM" : "ARRANGED [--]";
    case kBtnMusicMt32: return scan.mt32_dat ? "ROLAND MT-32" : "MT-32 [--]";
    case kBtnMusicSc55: return scan.sc55_dat ? "ROLAND SC-55" : "SC-55 [--]";
    case kBtnStart: return scan.ready ? ">>> START MISSION (ENTER) <<<" : "[ DOS ASSETS REQUIRED ]";
    default: return b.label;
  }
}

// While FULL is on, no scale button is lit, whatever scale holds.
bool scale_selected(const LauncherSettings &s, int scale) { return !s.fullscreen && s.scale == scale; }

bool button_selected(int id, const LauncherSettings &s, bool start_lit) {
  // Within each id range, the offset from the range's first id is the stored value. The music and
  // effects ranges start at 0, while scale starts at 1, so the first scale button lights at scale
  // 1.
  if (id >= kBtnMusicFm && id <= kBtnMusicSc55) return s.music_type == id - kBtnMusicFm;
  if (id >= kBtnSfxHybrid && id <= kBtnSfxAdlib) return s.sfx_mode == id - kBtnSfxHybrid;
  if (id >= kBtnScale1 && id <= kBtnScale4) return scale_selected(s, id - kBtnScale1 + 1);
  switch (id) {
    case kBtnFull: return s.fullscreen != 0;
    case kBtnAspect43: return s.aspect_4_3 != 0;
    case kBtnAspect1610: return s.aspect_4_3 == 0;
    case kBtnAutofire: return s.autofire != 0;
    case kBtnOriginalFire: return s.autofire == 0;
    case kBtnNormalShields: return s.infinite_shields == 0;
    case kBtnInfiniteShields: return s.infinite_shields != 0;
    case kBtnStart: return start_lit;
    default: return false;
  }
}

}  // namespace

// Each entry holds x, y, w, h, a label (null means button_label supplies it) and an id.
// screen_hit_test returns the id of the first matching entry in this order.
const LauncherButton g_launcher_buttons[kButtonCount] = {
    {345, 134, 130, 20, "BROWSE FOLDER", kBtnBrowseFolder},
    {485, 134, 125, 20, "SELECT FILE...", kBtnSelectFile},
    {120, 186, 95, 20, "NUKED-OPL3", kBtnMusicFm},
    {220, 186, 125, 20, nullptr, kBtnMusicArranged},
    {350, 186, 115, 20, nullptr, kBtnMusicMt32},
    {470, 186, 115, 20, nullptr, kBtnMusicSc55},
    {120, 210, 190, 20, "HYBRID (OPL3 + SPK)", kBtnSfxHybrid},
    {318, 210, 120, 20, "PC-SPEAKER", kBtnSfxSpeaker},
    {445, 210, 100, 20, "ADLIB FM", kBtnSfxAdlib},
    {90, 234, 24, 18, "-", 7},
    {150, 234, 24, 18, "+", 8},
    {370, 234, 24, 18, "-", 9},
    {430, 234, 24, 18, "+", 10},
    {90, 258, 24, 18, "-", 11},
    {150, 258, 24, 18, "+", 12},
    {370, 258, 24, 18, "-", 13},
    {430, 258, 24, 18, "+", 14},
    {120, 314, 40, 20, "1x", 18},
    {165, 314, 40, 20, "2x", 19},
    {210, 314, 40, 20, "3x", 20},
    {255, 314, 40, 20, "4x", 21},
    {300, 314, 65, 20, "FULL", kBtnFull},
    {440, 314, 90, 20, "4:3 CRT", kBtnAspect43},
    {535, 314, 75, 20, "16:10", kBtnAspect1610},
    {120, 340, 225, 20, "RAPID AUTOFIRE (HOLD D/CTRL)", kBtnAutofire},
    {355, 340, 130, 20, "ORIGINAL FIRE", kBtnOriginalFire},
    {120, 366, 145, 20, "NORMAL SHIELDS", kBtnNormalShields},
    {275, 366, 215, 20, "INFINITE SHIELDS (CHEAT)", kBtnInfiniteShields},
    {20, 408, 140, 36, "QUIT (ESC)", kBtnQuit},
    {175, 408, 445, 36, nullptr, kBtnStart},
};

// The caller seeds rand. Colour follows speed, so speed 3 stars take the brightest colour.
void screen_make_stars(Star *stars) {
  for (int i = 0; i < kStarCount; ++i) {
    stars[i].x = std::rand() % kScreenWidth;
    stars[i].y = std::rand() % kScreenHeight;
    stars[i].speed = std::rand() % 3 + 1;
    stars[i].colour = kStarColours[stars[i].speed - 1];
  }
}

// Rectangles are half-open: x from b.x to b.x + w - 1. Example: (410,144) falls inside BROWSE
// FOLDER, which spans x 345..474 and y 134..153. Returns 0 when no button is hit.
int screen_hit_test(int x, int y) {
  for (const LauncherButton &b : g_launcher_buttons)
    if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) return b.id;
  return 0;
}

void screen_draw(uint32_t *buf, Star *stars, const LauncherSettings &s, const AssetScanResult &scan,
                 int hover, bool start_lit) {
  const Canvas c{buf};
  // Drawing order sets what covers what: background, stars, outer frame, title, panels, buttons,
  // then footer, each drawn over the earlier ones.
  retro_fill_rect(buf, kScreenWidth, kScreenHeight, 0, 0, kScreenWidth, kScreenHeight, kBackground);
  draw_stars(c, stars);
  c.panel(8, 6, 624, 468, 0xFF0088CC, 0x00000000);
  retro_draw_text_2x(buf, kScreenWidth, kScreenHeight, 40, 12, "KEZ TORVIN : MISSION CONTROL", 0xFFFFCC00,
                     0xFF332200);
  c.text(118, 44, kCredit, 0xFF00EEFF);
  draw_asset_panel(c, s, scan);
  draw_audio_panel(c, s);
  draw_options_panel(c);
  // Buttons come after the panels so they sit on top of the panel fills; hover and selection are
  // decided per button on each frame.
  for (const LauncherButton &b : g_launcher_buttons)
    retro_draw_button(buf, kScreenWidth, kScreenHeight, b.x, b.y, b.w, b.h, button_label(b, scan),
                      b.id == hover, button_selected(b.id, s, start_lit));
  c.text(110, 456, "Use Mouse or Enter/Space to select * B: Browse * Esc: Quit", 0xFF6688AA);
}

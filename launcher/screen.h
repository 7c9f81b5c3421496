// The launcher screen shared by the window and the demo recorder: the
// button table, the star field and the composition of one frame.
#pragma once
#include <cstdint>

#include "launcher/assets.h"
#include "launcher/launcher.h"

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kStarCount = 85;
constexpr int kButtonCount = 30;

enum ButtonId {
  kBtnBrowseFolder = 1,
  kBtnSelectFile = 2,
  kBtnMusicFm = 3,
  kBtnMusicArranged = 4,
  kBtnMusicMt32 = 5,
  kBtnMusicSc55 = 6,
  kBtnMasterDown = 7,  // 7-14: down and up of master, music, effects, voice
  kBtnMasterUp = 8,
  kBtnMusicUp = 10,
  kBtnSfxUp = 12,
  kBtnVoiceUp = 14,
  kBtnSfxHybrid = 15,
  kBtnSfxSpeaker = 16,
  kBtnSfxAdlib = 17,
  kBtnScale1 = 18,  // 18-21: 1x to 4x
  kBtnScale4 = 21,
  kBtnFull = 22,
  kBtnAspect43 = 23,
  kBtnAspect1610 = 24,
  kBtnAutofire = 25,
  kBtnOriginalFire = 26,
  kBtnNormalShields = 27,
  kBtnInfiniteShields = 28,
  kBtnStart = 29,
  kBtnQuit = 30,
};

struct LauncherButton {
  int x, y, w, h;
  const char *label;  // the labels of ids 4, 5, 6 and 29 follow the scan
  int id;
};
extern const LauncherButton g_launcher_buttons[kButtonCount];

struct Star {
  int x, y, speed;
  uint32_t colour;
};

// Three rand() calls a star: x, y, then speed and colour.
void screen_make_stars(Star *stars);
// The id of the first button in table order that holds the point, else 0.
int screen_hit_test(int x, int y);
// Moves the stars and draws the whole screen; start_lit says whether START
// is in the lit half of its blink.
void screen_draw(uint32_t *buf, Star *stars, const LauncherSettings &s, const AssetScanResult &scan,
                 int hover, bool start_lit);

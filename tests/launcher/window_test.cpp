// The launcher window driven in-process under SDL's dummy video driver.
// Each frame of the window starts its event poll with a poll sentinel; a
// watch on it feeds one scripted step of events per frame, so that a motion
// and the click after it fall into different frames as they would by hand.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "launcher/launcher.h"
#include "temp_folder.h"
#include "tests/support/capture.h"

namespace {

using Step = std::vector<SDL_Event>;

// Frames after the script's end before the test gives up on the window.
constexpr int kGraceFrames = 5;

// Only the position is set; all other fields stay zero from value-initialisation.
SDL_Event motion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// The press carries no position of its own, so it acts wherever the last motion left the pointer,
// and before any motion it does nothing.
SDL_Event left_click() {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  return e;
}

SDL_Event key(SDL_Keycode sym) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  return e;
}

SDL_Event quit_event() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  return e;
}

// Moves to a point in one frame and clicks there in the next.
std::vector<Step> press_at(int x, int y) { return {{motion(x, y)}, {left_click()}}; }

// Holds the queued steps, the index of the next one, the sentinels seen after the last step, and
// whether a quit had to be forced.
struct Script {
  std::vector<Step> steps;
  size_t next = 0;
  int idle_frames = 0;
  bool overran = false;
};

// Installed as an SDL event watch, it ignores every event except the poll sentinel that begins
// each frame. Each sentinel pushes the next step's events, one step per frame. Once the steps run
// out, the sixth further sentinel (kGraceFrames is 5) pushes a single SDL_QUIT and sets overran,
// so run() can report a window that stayed open.
int feed_step(void *data, SDL_Event *e) {
  if (e->type != SDL_POLLSENTINEL) return 1;
  Script *s = static_cast<Script *>(data);
  if (s->next < s->steps.size()) {
    for (SDL_Event ev : s->steps[s->next++]) SDL_PushEvent(&ev);
  } else if (++s->idle_frames > kGraceFrames && !s->overran) {
    // Setting overran first means later sentinels push no second quit.
    s->overran = true;
    SDL_Event q = quit_event();
    SDL_PushEvent(&q);
  }
  return 1;
}

// Member order matters: cwd is built after root exists and switches into it, and it is destroyed
// before root, so the process leaves the folder before the folder is removed.
class WindowTest : public ::testing::Test {
 protected:
  TempFolder root;
  WorkingFolder cwd{root.path};
  TempFolder bin;
  std::string old_path;
  // Passed to launcher_run and read afterwards to see what the window changed in memory.
  LauncherSettings s;

  void SetUp() override {
    // Dummy drivers let SDL initialise without a display or sound device.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", bin.path.c_str(), 1);  // no real chooser pops up
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    launcher_config_defaults(&s);
    // "game" and "other" hold the full file set, while "partial" is left empty; the relative
    // "game" resolves against root because root is the working folder.
    make_game("game");
    make_game("other");
    mkdir("partial", 0755);
    std::strcpy(s.game_dir, "game");
  }
  void TearDown() override {
    setenv("PATH", old_path.c_str(), 1);
    SDL_Quit();
  }

  void make_game(const char *dir) {
    mkdir(dir, 0755);
    for (const char *f : {"KEZ.DAT", "ADLIB.DAT", "VOICE.DAT", "STAGE.DAT", "VSPRITE.PAT", "KEZ.EXE"})
      write_file(std::string(dir) + "/" + f, "x");
  }

  // A folder or file chooser that answers with `path`.
  void chooser_answers(const std::string &path) {
    // Prints the answer followed by a newline and exits 0; the path must not contain a single
    // quote.
    write_file(bin / "zenity", "#!/bin/sh\nprintf '%s\\n' '" + path + "'\n");
    chmod((bin / "zenity").c_str(), 0755);
  }

  // The watch holds a pointer to the local script, so it is removed before run returns.
  int run(std::vector<Step> steps) {
    Script script{std::move(steps)};
    SDL_AddEventWatch(feed_step, &script);
    int rc = launcher_run(&s);
    SDL_DelEventWatch(feed_step, &script);
    EXPECT_FALSE(script.overran) << "the window did not leave when the script ended";
    return rc;
  }

  // Loads keztorvin.ini from the working folder into a fresh struct, after checking that the file
  // was written.
  LauncherSettings saved() {
    LauncherSettings r;
    EXPECT_TRUE(exists("keztorvin.ini"));
    launcher_config_load(&r);
    return r;
  }
};

// Joins step lists so that press_at calls and extra steps can be chained with +.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(WindowTest, StartWithAReadyFolderSavesAndReturnsOne) {
  // Presses the "2x" button, then START.
  EXPECT_EQ(run(press_at(185, 324) + press_at(395, 426)), 1);  // "2x", then START
  LauncherSettings r = saved();
  EXPECT_EQ(r.scale, 2);
  EXPECT_STREQ(r.game_dir, "game");
  EXPECT_STREQ(r.exe_path, "work/KEZ_EN_FINAL.EXE");
  // The saved file reads back byte for byte equal to the settings left in memory.
  EXPECT_EQ(std::memcmp(&r, &s, sizeof s), 0);
}

TEST_F(WindowTest, EscapeQuitButtonAndCloseReturnZeroWithoutSaving) {
  // The three ways out: the Escape key, the QUIT button at (60, 420), and a window close.
  const std::vector<Step> scripts[] = {{{key(SDLK_ESCAPE)}}, press_at(60, 420), {{quit_event()}}};
  for (const auto &script : scripts) {
    EXPECT_EQ(run(script), 0);
    EXPECT_FALSE(exists("keztorvin.ini"));
  }
}

TEST_F(WindowTest, ClickBeforeAnyMotionDoesNothing) {
  EXPECT_EQ(run({{left_click()}, {key(SDLK_ESCAPE)}}), 0);
  EXPECT_FALSE(exists("keztorvin.ini"));
}

TEST_F(WindowTest, ReturnThenEscapeInOneFrameQuitsAfterSaving) {
  // Both keys arrive in a single frame: Return saves the settings, but Escape still decides the
  // return code.
  EXPECT_EQ(run({{key(SDLK_RETURN), key(SDLK_ESCAPE)}}), 0);
  EXPECT_TRUE(exists("keztorvin.ini"));
}

TEST_F(WindowTest, StartKeysWhileReady) {
  for (SDL_Keycode k : {SDLK_RETURN, SDLK_SPACE, SDLK_KP_ENTER}) EXPECT_EQ(run({{key(k)}}), 1);
}

// "partial" lacks the game files, so the first Return opens the chooser, which answers with
// "other"; the second Return then starts the game.
TEST_F(WindowTest, ReturnWhileNotReadyChoosesTheFolderAndKeepsTheExecutable) {
  std::strcpy(s.game_dir, "partial");
  chooser_answers(root / "other");
  EXPECT_EQ(run({{key(SDLK_RETURN)}, {key(SDLK_RETURN)}}), 1);
  EXPECT_EQ(std::string(s.game_dir), root / "other");
  EXPECT_STREQ(s.exe_path, "work/KEZ_EN_FINAL.EXE");
  EXPECT_EQ(std::string(saved().game_dir), root / "other");
}

TEST_F(WindowTest, BrowseFolderAlsoTakesTheExecutableFound) {
  chooser_answers(root / "other");
  EXPECT_EQ(run(press_at(410, 144) + std::vector<Step>{{key(SDLK_ESCAPE)}}), 0);
  EXPECT_EQ(std::string(s.game_dir), root / "other");
  EXPECT_EQ(std::string(s.exe_path), root / "other/KEZ.EXE");
  EXPECT_EQ(std::string(saved().exe_path), root / "other/KEZ.EXE");
}

TEST_F(WindowTest, SelectFileTakesItsFolderAsTheGameFolder) {
  chooser_answers(root / "other/KEZ.EXE");
  EXPECT_EQ(run(press_at(540, 144) + std::vector<Step>{{key(SDLK_ESCAPE)}}), 0);
  EXPECT_EQ(std::string(s.exe_path), root / "other/KEZ.EXE");
  EXPECT_EQ(std::string(s.game_dir), root / "other");
}

TEST_F(WindowTest, CancelledChooserChangesAndSavesNothing) {
  write_file(bin / "zenity", "#!/bin/sh\nexit 1\n");
  chmod((bin / "zenity").c_str(), 0755);
  // The b key opens the chooser, which exits 1 with no answer.
  EXPECT_EQ(run({{key(SDLK_b)}, {key(SDLK_ESCAPE)}}), 0);
  EXPECT_STREQ(s.game_dir, "game");
  EXPECT_FALSE(exists("keztorvin.ini"));
}

// With no game folder set, a ready executable's folder is adopted when START is pressed.
TEST_F(WindowTest, ReadyThroughTheExecutableMakesItsFolderTheGameFolder) {
  s.game_dir[0] = '\0';
  std::strcpy(s.exe_path, "other/KEZ.EXE");
  EXPECT_EQ(run(press_at(395, 426)), 1);
  EXPECT_STREQ(s.game_dir, "other");
  EXPECT_STREQ(saved().game_dir, "other");
}

TEST_F(WindowTest, UnreadyExecutableFolderLeavesTheGameFolderAlone) {
  std::strcpy(s.game_dir, "partial");
  std::strcpy(s.exe_path, "partial");
  EXPECT_EQ(run({{key(SDLK_ESCAPE)}}), 0);
  EXPECT_STREQ(s.game_dir, "partial");
}

// Without MT32.DAT, pressing at (280, 196) leaves music_type at 0; once the file exists, pressing
// at (400, 196) sets it to 2 and saves it.
TEST_F(WindowTest, UnavailableMusicChoiceDoesNothing) {
  EXPECT_EQ(run(press_at(280, 196) + std::vector<Step>{{key(SDLK_ESCAPE)}}), 0);
  EXPECT_EQ(s.music_type, 0);
  EXPECT_FALSE(exists("keztorvin.ini"));
  write_file("game/MT32.DAT", "x");
  EXPECT_EQ(run(press_at(400, 196) + std::vector<Step>{{key(SDLK_ESCAPE)}}), 0);
  EXPECT_EQ(s.music_type, 2);
  EXPECT_EQ(saved().music_type, 2);
}

// Each case presses one point, then escapes. Starting values outside the normal range show how a
// press moves the field: master at 250 becomes 100 when pressed at (162, 243) and 240 at (100,
// 243).
TEST_F(WindowTest, VolumeStepsAndOptionButtons) {
  struct Case {
    int x, y;
    int32_t LauncherSettings::*field;
    int32_t before, after;
  } cases[] = {
      {162, 243, &LauncherSettings::volume_master, 250, 100},
      {100, 243, &LauncherSettings::volume_master, 250, 240},
      {380, 243, &LauncherSettings::volume_music, 10, 0},
      {440, 243, &LauncherSettings::volume_music, 85, 95},
      {100, 267, &LauncherSettings::volume_sfx, 15, 5},
      {440, 267, &LauncherSettings::volume_voice, 90, 100},
      {330, 324, &LauncherSettings::fullscreen, 0, 1},
      {570, 324, &LauncherSettings::aspect_4_3, 1, 0},
      {400, 350, &LauncherSettings::autofire, 1, 0},
      {380, 376, &LauncherSettings::infinite_shields, 0, 1},
      {370, 220, &LauncherSettings::sfx_mode, 0, 1},
      {160, 196, &LauncherSettings::music_type, 0, 0},
  };
  for (const Case &c : cases) {
    // Removing the file means saved() reads only what this run wrote.
    std::remove("keztorvin.ini");
    s.*c.field = c.before;
    EXPECT_EQ(run(press_at(c.x, c.y) + std::vector<Step>{{key(SDLK_ESCAPE)}}), 0);
    EXPECT_EQ(s.*c.field, c.after) << c.x << "," << c.y;
    EXPECT_EQ(saved().*c.field, c.after) << c.x << "," << c.y;
  }
}

// Pressing the 1x scale button also clears full screen.
TEST_F(WindowTest, ScaleButtonLeavesFullScreen) {
  s.fullscreen = 1;
  EXPECT_EQ(run(press_at(140, 324) + std::vector<Step>{{key(SDLK_ESCAPE)}}), 0);
  EXPECT_EQ(s.fullscreen, 0);
  EXPECT_EQ(s.scale, 1);
}

TEST_F(WindowTest, NoVideoGivesMinusOneWithItsLine) {
  // SDL is shut down first, so that launcher_run's own initialisation meets the bogus driver.
  SDL_Quit();
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  kit_capture_stderr();
  EXPECT_EQ(launcher_run(&s), -1);
  std::string err = kit_captured_stderr();
  // rfind with position 0 returns 0 only if err starts with that text.
  EXPECT_EQ(err.rfind("launcher: SDL_Init failed: ", 0), 0u) << err;
}

}  // namespace

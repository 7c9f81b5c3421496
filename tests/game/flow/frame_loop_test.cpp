// The gameplay frame loop: the order of one frame in every phase, the work
// of the stage clear, game over, next stage and Warning phases, the spawn
// script with the stages' extra spawns, and the boss trigger.
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "game/player/player_vars.h"
#include "game/world/world_vars.h"
#include "tests/game/flow/screen_kit.h"

namespace {

using skit::Log;

// Keyboard scan codes the tests write into last_scancode; Esc is what makes run_loop's loop leave
// after the planned number of frames.
constexpr uint8_t kEsc = 0x01, kY = 0x15, kN = 0x31;

// Each SetUp replaces the routines the frame loop calls with fakes that append one named line to
// the log, so a test reads a frame's order of work straight from the log. The show fake counts
// frames and records the phase, and the at_world hook lets a test change guest state in the middle
// of a frame.
class FrameLoopTest : public skit::ScreenTest {
 protected:
  // Looped test cases call SetUp again, so it resets every fixture field as well as guest state;
  // without clearing phases, xs and randoms, one case's records and queued draws would leak into
  // the next.
  void SetUp() override {
    ScreenTest::SetUp();
    frame = 0;
    gate_shut = false;
    phases.clear();
    xs.clear();
    randoms.clear();
    at_world = nullptr;
    // The boss-trigger cases treat this answer as one slot taken, so by default the boss never
    // fires.
    free_enemies = 0x0F0F;
    // Each routine here becomes a fake that takes no arguments and only logs its name; the order
    // of these names is what the frame tests compare.
    for (auto [seg, off, name] : {Named{0x0D24, 0x0218, "items"}, Named{0x0E39, 0x090F, "scenery"},
                                  Named{0x0A90, 0x003C, "enemies"}, Named{0x0D81, 0x00CE, "ship"},
                                  Named{0x078E, 0x0E6F, "shots"}, Named{0x078E, 0x2619, "bullets"},
                                  Named{0x05FC, 0x1360, "effects"}, Named{0x05FC, 0x025C, "boss"},
                                  Named{0x04A4, 0x11A1, "retrace"}, Named{0x04A4, 0x0104, "background"},
                                  Named{0x0EFF, 0x000A, "ending"}, Named{0x05FC, 0x15E2, "interlude 1"},
                                  Named{0x05FC, 0x1691, "interlude 2"}}) {
      // The lambda keeps its own std::string copy of the name.
      std::string line = name;
      on(seg, off, 0, [line](CpuState *) { return line; });
    }
    // The world fake runs the at_world hook first, with the current frame number, so whatever the
    // hook changes is seen by the rest of that same frame.
    on(0x0000, 0x1D38, 0, [this](CpuState *) {
      if (at_world) at_world(frame);
      return std::string("world");
    });
    // One call to show marks one frame. It records the phase and player x as they are at that
    // point, then counts the frame. When the count reaches frames_to_run it sets Esc, so
    // run_loop(phase, 1) leaves after the first show.
    on(0x10A7, 0x070C, 0, [this](CpuState *) {
      phases.push_back(flowv::game_phase.get());
      xs.push_back(plyv::player_x.get());
      if (++frame == frames_to_run) sysv::last_scancode.set(kEsc);
      // Hold the gate so that the frame wait shows in the log where it spins.
      sysv::frame_wait.set(1);
      gate_shut = true;
      return std::string("show");
    });
    // Logs at most one "frame wait" per shown frame. The first poll that still finds frame_wait
    // nonzero after show logs it. Clearing gate_shut keeps the later spinning polls from adding
    // more lines.
    each_poll = [this] {
      if (gate_shut && sysv::frame_wait.get() != 0) log.push_back("frame wait");
      gate_shut = false;
    };
    // The answer goes back in AX. It is the value the boss trigger inspects.
    on(0x0A90, 0x1B4E, 0, [this](CpuState *c) {
      c->ax = free_enemies;
      return std::string("free enemies");
    });
    // Spawn and effect calls log their first three word arguments, and sfx logs one, so the tests
    // can check what each call received.
    on(0x0A90, 0x11DC, 3, [](CpuState *c) { return "spawn " + words(c, 3); });
    on(0x05FC, 0x1492, 3, [](CpuState *c) { return "effect " + words(c, 3); });
    on(0x030C, 0x1511, 1, [](CpuState *c) { return "sfx " + words(c, 1); });
    // Chooses song stage_index + 5, which is why the next-stage frame for stage 0 logs "play 5".
    // It also logs the phase the call came in.
    on(0x0000, 0x27FF, 0, [](CpuState *) {
      sndv::music_song.set(static_cast<uint8_t>(flowv::stage_index.get() + 5));
      return "stage start " + std::to_string(flowv::stage_index.get()) + " in phase " +
             std::to_string(flowv::game_phase.get());
    });
    // The fake itself switches to the boss phase, which is how the Warning test sees phase 2 on
    // the frames after set-up.
    on(0x05FC, 0x000A, 0, [](CpuState *) {
      flowv::game_phase.set(flowv::kPhaseBoss);
      return std::string("boss set-up");
    });
    // Random draws come from the randoms queue in order. An unscripted draw fails the test and
    // returns 0, so each test must queue exactly the draws the code makes.
    KitFake &rand = kit_intercept(kCrtCodeSeg, crt_entry::kRand, 0);
    rand.action = [this](CpuState *c) {
      if (randoms.empty()) {
        ADD_FAILURE() << "unscripted random draw";
        c->ax = 0;
        return;
      }
      c->ax = randoms.front();
      randoms.pop_front();
    };
    // Defaults: music playing, so no song end fires; no key down; no boss; the script parked at
    // kScriptSteps, so no spawns until a test rewinds it; stage 0; no continues.
    sndv::music_playing.set(1);
    sysv::last_scancode.set(0);
    worldv::boss.life().set(0);
    flowv::script_step.set(flowv::kScriptSteps);
    flowv::stage_index.set(0);
    flowv::continues_left.set(0);
    // Every cell empty.
    for (int lane = 0; lane < flowv::kScriptLanes; ++lane)
      for (int step = 0; step < flowv::kScriptSteps; ++step) flowv::script_cell_type(lane, step).set(100);
  }

  // Guest far address of a routine, and the line its fake logs.
  struct Named {
    uint16_t seg, off;
    const char *name;
  };

  // Joins the first n word arguments of the intercepted far call with commas, so arguments 133, 3
  // and 227 give "133,3,227".
  static std::string words(CpuState *c, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? "," : "") + std::to_string(farg16(c, i));
    return s;
  }

  // Runs the loop in `phase` until Esc after `n` frames (or until it leaves
  // by itself); the log then holds the frames and the leaving.
  void run_loop(uint8_t phase, int n) {
    flowv::game_phase.set(phase);
    frames_to_run = n;
    // The log is cleared first, so it holds only this run: its frames, then the lines of leaving.
    log.clear();
    kit_call(0x0000, 0x1604);
  }

  // Frame i (0-based) of the log, ending with its "swap" and what follows
  // it up to the next frame's "items".
  Log frame_log(int i) const {
    // A frame starts at each "items", the first line of the frame order. Lines before the first
    // "items" are dropped, and at() throws if frame i never ran.
    std::vector<Log> out;
    for (const std::string &s : log) {
      if (s == "items") out.emplace_back();
      if (!out.empty()) out.back().push_back(s);
    }
    return out.at(static_cast<size_t>(i));
  }

  // rfind(prefix, 0) == 0 is a starts-with test.
  Log lines_of(int i, const std::string &prefix) const {
    Log out;
    for (const std::string &s : frame_log(i))
      if (s.rfind(prefix, 0) == 0) out.push_back(s);
    return out;
  }

  // The spawn lines of one script step when all count lanes are empty, in lane order.
  static Log empty_lanes(int count = 8) {
    Log out;
    for (int lane = 0; lane < count; ++lane) out.push_back("spawn 100," + std::to_string(lane) + ",0");
    return out;
  }

  // frame counts shows so far. frames_to_run is the show count at which Esc is set.
  int frame = 0, frames_to_run = 0;
  bool gate_shut = false;
  uint16_t free_enemies = 0x0F0F;
  std::vector<uint8_t> phases;
  std::vector<int16_t> xs;
  std::deque<uint16_t> randoms;
  // Called from the world fake with the frame number; empty by default.
  std::function<void(int)> at_world;
};

// Joins the logs in order, so an expected frame can be built from optional parts.
Log concat(std::initializer_list<Log> parts) {
  Log out;
  for (const Log &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(FrameLoopTest, OneFrameOfEveryPhaseRunsInTheLoopsOrder) {
  struct Case {
    uint8_t phase;
    bool ship, boss, spawns;
    Log work;
  };
  // Each row says whether the phase draws the ship and the boss and takes a script step. The last
  // field is the phase's own work, logged between "world" and "show".
  const Case cases[] = {
      {1, true, false, true, {}},
      {2, true, true, false, {}},
      {3, false, false, false, {"text16 112,92 c3 'STAGE CLEAR' A400"}},
      {4, false, true, true, {"shrunk 111 160,100 A400 x16"}},
      {6, true, false, false, {"text16 130,92 c3 'Pause' A400"}},
      {7, true, false, false, {"text16 130,92 c3 'Pause' A400"}},
      {9, true, false, false, {"text16 116,92 c3 'Warning !!!' A400"}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(static_cast<int>(k.phase));
    SetUp();
    // Script at step 0 and spawn_tick at 6 make a step fall due in this frame wherever the phase
    // allows one. The three sfx flags, once set, show that each frame plays them and then clears
    // them.
    flowv::script_step.set(0);
    flowv::spawn_tick.set(6);
    flowv::sfx_shot_flag.set(1);
    flowv::sfx_hit_flag.set(1);
    flowv::sfx_pickup_flag.set(1);
    frame = 0;
    run_loop(k.phase, 1);
    // After show and swap come the three sound effects and the frame wait. Esc then leaves with
    // fade out and stop, into the leave phase and the high-score screen.
    Log want = concat({{"items", "scenery", "enemies"},
                       k.ship ? Log{"ship"} : Log{},
                       {"shots", "bullets", "effects"},
                       k.boss ? Log{"boss"} : Log{},
                       k.spawns ? empty_lanes() : Log{},
                       {"retrace", "background", "world"},
                       k.work,
                       {"show", "swap", "sfx 0", "sfx 1", "sfx 2", "frame wait", "fade out", "stop"}});
    EXPECT_EQ(log, want);
    EXPECT_EQ(flowv::sfx_shot_flag.get() | flowv::sfx_hit_flag.get() | flowv::sfx_pickup_flag.get(), 0);
    EXPECT_EQ(flowv::game_phase.get(), flowv::kPhaseLeave);
    EXPECT_EQ(flowv::screen_state.get(), flowv::kScreenHighScores);
  }
}

TEST_F(FrameLoopTest, FrameCountGrowsAndPauseComesFromThePhaseOfThatMoment) {
  // Starting at 0xFE shows that one frame adds exactly one to the counter.
  plyv::player_frame_count.set(0xFE);
  // F1 arrives while the world is drawn: the same frame shows "Pause".
  at_world = [](int) { flowv::game_phase.set(flowv::kPhasePausedPlay); };
  run_loop(flowv::kPhasePlay, 1);
  EXPECT_EQ(plyv::player_frame_count.get(), 0xFF);
  EXPECT_EQ(lines_of(0, "text16"), (Log{"text16 130,92 c3 'Pause' A400"}));
}

TEST_F(FrameLoopTest, StageClearFliesTheShipOffFasterUpToTenPixels) {
  // The expected gains fit x moving by clear_speed / 5 before clear_speed rises by one each frame:
  // 3/5 = 0, 4/5 = 0, 5/5 = 1, and so on up to 15/5 = 3 on frame 12. The cap of 50 gives 10
  // pixels.
  flowv::clear_speed.set(3);
  plyv::player_x.set(0);
  run_loop(flowv::kPhaseStageClear, 60);
  std::vector<int> gains;
  int16_t last = 0;
  for (int16_t x : xs) {
    gains.push_back(x - last);
    last = x;
  }
  EXPECT_EQ(std::vector<int>(gains.begin(), gains.begin() + 13), (std::vector<int>{0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3}));
  EXPECT_EQ(*std::max_element(gains.begin(), gains.end()), 10);
  EXPECT_EQ(gains.back(), 10);
  EXPECT_EQ(flowv::clear_speed.get(), 50);
}

TEST_F(FrameLoopTest, StageClearSongEndRunsTheInterludeOfStagesThreeAndFour) {
  struct Case {
    uint8_t stage;
    Log tail;
  };
  const Case cases[] = {{2, {"fade out"}}, {3, {"interlude 1", "fade out"}}, {4, {"interlude 2", "fade out"}}};
  for (const Case &k : cases) {
    SCOPED_TRACE(static_cast<int>(k.stage));
    flowv::stage_index.set(k.stage);
    // The song has ended, so this very frame finishes the stage clear.
    sndv::music_playing.set(0);
    phases.clear();
    frame = 0;
    run_loop(flowv::kPhaseStageClear, 1);
    Log fl = frame_log(0);
    // Skips "world" and the line after it (the STAGE CLEAR text), keeping only the work the song
    // end adds before show.
    Log work(std::find(fl.begin(), fl.end(), "world") + 2, std::find(fl.begin(), fl.end(), "show"));
    EXPECT_EQ(work, k.tail);
    // A single entry, already the next-stage phase: the switch happens before show in the same
    // frame.
    EXPECT_EQ(phases, (std::vector<uint8_t>{flowv::kPhaseNextStage}));
  }
}

TEST_F(FrameLoopTest, GameOverPictureGrowsFromASixteenthToFullSize) {
  run_loop(flowv::kPhaseGameOver, 18);
  Log want;
  // The draw page alternates from frame to frame.
  for (int f = 0; f < 18; ++f)
    want.push_back(std::string("shrunk 111 160,100 ") + (f % 2 ? "A000" : "A400") + " x" + std::to_string(std::max(16 - f, 1)));
  EXPECT_EQ(only("shrunk"), want);
  EXPECT_TRUE(only("text16").empty()) << "no prompt without continues";
}

TEST_F(FrameLoopTest, GameOverYesContinuesTheStageWithScoreZeroAndNoRemovesThePrompt) {
  flowv::continues_left.set(2);
  flowv::stage_index.set(3);
  flowv::score.set(777);
  // Y is down during frame 1's world draw, so that frame's game-over work sees it. Frame 3
  // releases the key and returns to game over to check the picture's size afterwards.
  at_world = [](int f) {
    if (f == 1) sysv::last_scancode.set(kY);
    if (f == 3) {
      sysv::last_scancode.set(0);
      flowv::game_phase.set(flowv::kPhaseGameOver);  // the next game over
    }
  };
  run_loop(flowv::kPhaseGameOver, 4);
  EXPECT_EQ(lines_of(0, "text16"), (Log{"text16 96,70 c3 'Continue? (Y/N)' A400"}));
  Log yes = frame_log(1);
  Log work(std::find(yes.begin(), yes.end(), "world") + 1, std::find(yes.begin(), yes.end(), "show"));
  EXPECT_EQ(work, (Log{"shrunk 111 160,100 A000 x15", "text16 96,70 c3 'Continue? (Y/N)' A000", "player reset",
                       "fade out"}));
  // The continue keeps stage 3, starts it again on the next frame and sets the score to 0.
  EXPECT_EQ(lines_of(2, "stage start"), (Log{"stage start 3 in phase 5"}));
  EXPECT_EQ(flowv::score.get(), 0u);
  EXPECT_EQ(lines_of(3, "shrunk"), (Log{"shrunk 111 160,100 A000 x15"})) << "the continue's own frame took one off";

  // Second case: N on frame 0. The prompt is gone from frame 1, and the continues are used up.
  SetUp();
  flowv::continues_left.set(2);
  at_world = [](int f) {
    if (f == 0) sysv::last_scancode.set(kN);
  };
  run_loop(flowv::kPhaseGameOver, 2);
  EXPECT_EQ(lines_of(0, "text16").size(), 1u);
  EXPECT_TRUE(lines_of(1, "text16").empty());
  EXPECT_EQ(flowv::continues_left.get(), 0);
}

TEST_F(FrameLoopTest, GameOverSongEndLeavesEvenWhenYesComesInTheSameFrame) {
  flowv::continues_left.set(1);
  flowv::score.set(55);
  sndv::music_playing.set(0);
  // Y is down on every frame and the song has already ended, so one frame both continues (player
  // reset, score 0) and leaves for the high scores.
  at_world = [](int) { sysv::last_scancode.set(kY); };
  run_loop(flowv::kPhaseGameOver, 100);
  EXPECT_EQ(phases, (std::vector<uint8_t>{flowv::kPhaseLeave}));
  EXPECT_EQ(flowv::score.get(), 0u);
  EXPECT_EQ(only("player reset").size(), 1u);
  // No sfx lines appear here because no sfx flag was set.
  EXPECT_EQ(Log(log.end() - 5, log.end()), (Log{"show", "swap", "frame wait", "fade out", "stop"}));
  EXPECT_EQ(flowv::screen_state.get(), flowv::kScreenHighScores);
}

TEST_F(FrameLoopTest, NextStageStartsStageZeroWithScoreZeroAndTheEndingAfterTheSixth) {
  // From kStageNone the next stage is 0, and starting stage 0 clears the score.
  flowv::stage_index.set(flowv::kStageNone);
  flowv::score.set(4321);
  run_loop(flowv::kPhaseNextStage, 1);
  EXPECT_EQ(flowv::stage_index.get(), 0);
  EXPECT_EQ(flowv::score.get(), 0u);
  Log fl = frame_log(0);
  EXPECT_EQ(Log(std::find(fl.begin(), fl.end(), "world") + 1, std::find(fl.begin(), fl.end(), "show")),
            (Log{"stage start 0 in phase 5", "fade in", "play 5"}));
  EXPECT_EQ(phases, (std::vector<uint8_t>{flowv::kPhasePlay}));

  SetUp();
  flowv::stage_index.set(2);
  flowv::score.set(4321);
  run_loop(flowv::kPhaseNextStage, 1);
  EXPECT_EQ(flowv::stage_index.get(), 3);
  EXPECT_EQ(flowv::score.get(), 4321u) << "only stage 0 clears the score";

  // After stage 5 the ending runs and the loop leaves, instead of starting a stage.
  SetUp();
  flowv::stage_index.set(5);
  run_loop(flowv::kPhaseNextStage, 100);
  EXPECT_EQ(only("ending").size(), 1u);
  EXPECT_TRUE(only("stage start").empty());
  EXPECT_EQ(phases, (std::vector<uint8_t>{flowv::kPhaseLeave}));
  EXPECT_EQ(flowv::screen_state.get(), flowv::kScreenHighScores);
}

TEST_F(FrameLoopTest, WarningWaitsForItsSongThenStartsTheBossSong) {
  at_world = [](int f) {
    // The Warning song ends during frame 2's world draw, so frame 2 plays song 1 and sets up the
    // boss.
    if (f == 2) sndv::music_playing.set(0);
  };
  run_loop(flowv::kPhaseWarning, 4);
  EXPECT_EQ(only("boss set-up").size(), 1u);
  Log fl = frame_log(2);
  EXPECT_EQ(Log(std::find(fl.begin(), fl.end(), "world") + 2, std::find(fl.begin(), fl.end(), "show")),
            (Log{"play 1", "boss set-up"}));
  // Frame 2 already shows phase 2 because the set-up fake switched it before show; frame 3 then
  // draws the boss.
  EXPECT_EQ(phases, (std::vector<uint8_t>{9, 9, 2, 2}));
  EXPECT_EQ(lines_of(3, "boss"), (Log{"boss"}));
}

TEST_F(FrameLoopTest, ScriptStepsEverySeventhFrameOrEveryThirdOnStageFive) {
  struct Case {
    uint8_t stage;
    std::vector<int> step_frames;
  };
  // With spawn_tick starting at 0, stage 0 steps on every seventh frame (6, 13) and stage 5 on
  // every third (2, 5, 8, 11, 14).
  const Case cases[] = {{0, {6, 13}}, {5, {2, 5, 8, 11, 14}}};
  for (const Case &k : cases) {
    SCOPED_TRACE(static_cast<int>(k.stage));
    SetUp();
    flowv::stage_index.set(k.stage);
    flowv::script_step.set(0);
    flowv::spawn_tick.set(0);
    // Lane 3 at step 0 holds type 0x85 with move 0xE3, logged as 133 and 227. Lane 7 at step 1
    // holds 0x25, logged as 37, and its move stays 0.
    flowv::script_cell_type(3, 0).set(0x85);
    flowv::script_cell_move(3, 0).set(0xE3);
    flowv::script_cell_type(7, 1).set(0x25);
    for (int i = 0; i < 100; ++i) randoms.push_back(99);  // no extra enemy on stage 5
    run_loop(flowv::kPhasePlay, 15);
    std::vector<int> frames_with_steps;
    for (int f = 0; f < 15; ++f)
      if (!lines_of(f, "spawn").empty()) frames_with_steps.push_back(f);
    EXPECT_EQ(frames_with_steps, k.step_frames);
    Log first = empty_lanes();
    first[3] = "spawn 133,3,227";
    EXPECT_EQ(lines_of(k.step_frames[0], "spawn"), first);
    Log second = empty_lanes();
    second[7] = "spawn 37,7,0";
    EXPECT_EQ(lines_of(k.step_frames[1], "spawn"), second);
    // script_step advances once per step taken.
    EXPECT_EQ(flowv::script_step.get(), static_cast<int16_t>(k.step_frames.size()));
  }
}

TEST_F(FrameLoopTest, ScriptStandsStillOutsidePlayAndGameOverAndAtItsEnd) {
  // In these phases no step is taken and spawn_tick does not move; phases 1 and 4 do step, as the
  // first test's table shows.
  for (uint8_t phase : {2, 3, 6, 7, 9}) {
    SCOPED_TRACE(static_cast<int>(phase));
    SetUp();
    flowv::script_step.set(0);
    flowv::spawn_tick.set(6);
    run_loop(phase, 1);
    EXPECT_TRUE(only("spawn").empty());
    EXPECT_EQ(flowv::spawn_tick.get(), 6);
  }
  SetUp();
  // Past the script's end: no step, and the tick does not advance either.
  flowv::script_step.set(256);
  flowv::spawn_tick.set(6);
  run_loop(flowv::kPhasePlay, 1);
  EXPECT_TRUE(only("spawn").empty());
  EXPECT_EQ(flowv::spawn_tick.get(), 6);
}

TEST_F(FrameLoopTest, StageOneAddsItsExtraEnemiesByStep) {
  struct Case {
    int16_t step;
    const char *extra;
  };
  // The extra type-34 enemy comes on steps 21–49 and 161–199, and type 35 from 251. Steps 20, 50,
  // 160, 200 and 250 get none.
  const Case cases[] = {{20, nullptr},       {21, "spawn 34,0,16"}, {49, "spawn 34,0,16"},  {50, nullptr},
                        {160, nullptr},      {161, "spawn 34,0,16"}, {199, "spawn 34,0,16"}, {200, nullptr},
                        {250, nullptr},      {251, "spawn 35,0,177"}, {255, "spawn 35,0,177"}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.step);
    SetUp();
    flowv::stage_index.set(1);
    flowv::script_step.set(k.step);
    flowv::spawn_tick.set(6);
    run_loop(flowv::kPhasePlay, 1);
    Log want = empty_lanes();
    // The stage's extra spawn is logged before the lane spawns.
    if (k.extra) want.insert(want.begin(), k.extra);
    EXPECT_EQ(only("spawn"), want);
  }
}

TEST_F(FrameLoopTest, StagesTwoAndFiveDrawTheirRandomNumbersInOrder) {
  struct Case {
    const char *name;
    uint8_t stage;
    int16_t step;
    std::vector<uint16_t> draws;
    Log extras;
  };
  // The cases fit these formulas: r = first draw % 100 + 1; on stage 5, y = 160 + second % 21 and
  // x = 30 + third % 261. So 261 + 7 gives x 37 and 21 + 5 gives y 165. Stage 2 makes only the r
  // draw: r 69 adds type 35, and r 70 adds nothing.
  const Case cases[] = {
      {"stage 2, r 69: a rider", 2, 5, {68}, {"spawn 35,0,17"}},
      {"stage 2, r 70: none", 2, 5, {169}, {}},
      {"stage 5, r 15 in range: spark and emerger", 5, 11, {14, 20, 260}, {"effect 290,180,101", "spawn 36,0,10"}},
      {"stage 5, r 16: spark only", 5, 11, {115, 0, 0}, {"effect 30,160,101"}},
      {"stage 5, r 49: the last spark", 5, 50, {48, 0, 0}, {"effect 30,160,101"}},
      {"stage 5, r 50: explosion debris", 5, 50, {49, 21 + 5, 261 + 7}, {"effect 37,165,96"}},
      {"stage 5, r 1 out of range", 5, 100, {0, 0, 0}, {"effect 30,160,101"}},
      {"stage 5, r 1 at 10", 5, 10, {0, 0, 0}, {"effect 30,160,101"}},
      {"stage 5, r 1 at 99", 5, 99, {0, 0, 0}, {"effect 30,160,101", "spawn 36,0,10"}},
      {"stage 5, r 1 at 120", 5, 120, {0, 0, 0}, {"effect 30,160,101"}},
      {"stage 5, r 1 at 121", 5, 121, {0, 0, 0}, {"effect 30,160,101", "spawn 36,0,10"}},
      {"stage 5, r 1 at 199", 5, 199, {0, 0, 0}, {"effect 30,160,101", "spawn 36,0,10"}},
      {"stage 5, r 1 at 200", 5, 200, {0, 0, 0}, {"effect 30,160,101"}},
  };
  // On stage 5, the cases with r 49 or less log effect 101 and r 50 logs 96. r 15 or less also
  // adds type 36 on steps 11–99 and 121–199.
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    flowv::stage_index.set(k.stage);
    flowv::script_step.set(k.step);
    flowv::spawn_tick.set(6);
    randoms.assign(k.draws.begin(), k.draws.end());
    run_loop(flowv::kPhasePlay, 1);
    Log got;
    for (const std::string &s : frame_log(0))
      if (s.rfind("spawn ", 0) == 0 || s.rfind("effect ", 0) == 0) got.push_back(s);
    EXPECT_EQ(got, concat({k.extras, empty_lanes()}));
    // Every queued draw was used, so the code made exactly the draws listed.
    EXPECT_TRUE(randoms.empty());
  }
}

TEST_F(FrameLoopTest, BossTriggerNeedsNoBossTheScriptsEndPlayAndEveryEnemySlotFree) {
  struct Case {
    const char *name;
    int16_t boss_life, step;
    uint8_t phase;
    uint16_t free_answer;
    bool asks, fires;
  };
  // Only play, with boss life 0 and the script at 256, asks for free slots. Of the answers, 0x100F
  // fires, while 0x0F0F and 200 do not. Firing plays song 0, sets boss life to 1 and switches to
  // Warning, and the same frame draws the Warning text.
  const Case cases[] = {
      {"fires", 0, 256, 1, 0x100F, true, true},
      {"one slot taken", 0, 256, 1, 0x0F0F, true, false},
      {"no slot free", 0, 256, 1, 200, true, false},
      {"boss already set", 1, 256, 1, 0x100F, false, false},
      {"script not ended", 0, 255, 1, 0x100F, false, false},
      {"game over", 0, 256, 4, 0x100F, false, false},
      {"boss fight", 0, 256, 2, 0x100F, false, false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    worldv::boss.life().set(k.boss_life);
    flowv::script_step.set(k.step);
    flowv::spawn_tick.set(0);
    free_enemies = k.free_answer;
    run_loop(k.phase, 1);
    EXPECT_EQ(only("free enemies").size(), k.asks ? 1u : 0u);
    EXPECT_EQ(only("play").size(), k.fires ? 1u : 0u);
    if (k.fires) {
      EXPECT_EQ(sndv::music_song.get(), 0);
      EXPECT_EQ(worldv::boss.life().get(), 1);
      EXPECT_EQ(phases, (std::vector<uint8_t>{flowv::kPhaseWarning}));
      EXPECT_EQ(lines_of(0, "text16"), (Log{"text16 116,92 c3 'Warning !!!' A400"}));
    } else {
      EXPECT_EQ(worldv::boss.life().get(), k.boss_life);
    }
  }
}

}  // namespace

// The stage start: its steps in order, the stage's sprite set, the state
// it leaves, and the script record read from "stage.dat".
#include <set>
#include <string>
#include <vector>

#include "game/player/player.h"
#include "game/player/player_vars.h"
#include "game/world/world.h"
#include "game/world/world_vars.h"
#include "runtime/heap.h"
#include "runtime/memory.h"
#include "tests/game/flow/screen_kit.h"
#include "tests/runtime/game_folder.h"

namespace {

using skit::Log;

// One stage's script record in bytes; stage s gets record s, which begins at byte s * 4096 of
// "stage.dat", so stage 3 begins at 12288.
constexpr int kRecord = 4096;

// Runs the stage start with real file streams and real pool clears, while the scenery, background
// and world steps are faked; each step adds one line to the log.
class StageStartTest : public skit::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The file streams: the folder the machine's reset forgot, and a heap
    // for their records clear of the screen kit's buffers.
    dos_init(folder.game.c_str());
    heap_init(0x3400, 0x5000);
    crt_init();
    // The scenery step only logs here; WaitsForTheAnnouncementOnlyReadingMemory puts in its own
    // fake, which also checks that the clip has ended.
    on(0x0E39, 0x000C, 0, [](CpuState *) { return std::string("scenery"); });
    // The pool clears are the real ones, logged.
    pool_clear(0x0A90, 0x000A, f_0A90_000A, "enemies clear");
    pool_clear(0x078E, 0x0008, f_078E_0008, "projectiles clear");
    pool_clear(0x0D24, 0x0006, f_0D24_0006, "items clear");
    pool_clear(0x05FC, 0x141F, f_05FC_141F, "effects clear");
    on(0x04A4, 0x0104, 0, [](CpuState *) { return std::string("background"); });
    on(0x0000, 0x1D38, 0, [](CpuState *) { return std::string("world"); });
  }

  // Wraps a real clear routine in a fake that runs it and then logs its name, so the log shows the
  // order of the clears while the real code still empties the pools.
  void pool_clear(uint16_t seg, uint16_t off, GuestFn real, const char *line) {
    on(seg, off, 0, [real, line](CpuState *c) {
      push16(c, c->cs);  // a return address for the routine's own far return
      // A far return pops the offset before the segment, so 0 goes on top of cs; the routine's own
      // return takes both words, which leaves the stack back at the kit's top.
      push16(c, 0);
      real(c);
      return std::string(line);
    });
  }

  // Clears the log first, so that only the start's own lines remain.
  void start(uint8_t stage) {
    flowv::stage_index.set(stage);
    log.clear();
    kit_call(0x0000, 0x27FF);
  }

  // A file of `records` whole records, record r filled with byte r + 1,
  // and `extra` bytes of 0EEh after them.
  void put_stage_file(int records, int extra = 0) {
    // For example, put_stage_file(3, 1000) writes 3 * 4096 + 1000 = 13288 bytes, with the 1000
    // bytes of 0EEh where record 3 would begin.
    std::string bytes;
    for (int r = 0; r < records; ++r) bytes.append(kRecord, static_cast<char>(r + 1));
    bytes.append(static_cast<size_t>(extra), static_cast<char>(0xEE));
    folder.put("stage.dat", bytes);
  }

  static std::vector<uint8_t> script() {
    return kit_peek(flowv::stage_script.seg(), flowv::stage_script.off, kRecord);
  }

  // filled(0xEE, 1000, 0x5A) is a record whose first 1000 bytes came from a cut-short file and
  // whose other 3096 bytes kept 5Ah.
  static std::vector<uint8_t> filled(uint8_t head, int head_bytes, uint8_t tail) {
    std::vector<uint8_t> v(kRecord, tail);
    std::fill(v.begin(), v.begin() + head_bytes, head);
    return v;
  }

  // The stage's sprite set as the ids of its table.
  static std::string play_set(int stage) {
    // A std::set sorts the ids and drops duplicates, giving ascending ids, each after a space,
    // which is the form of both the "sprites" line and flags_set.
    std::set<int> ids;
    for (int id = 7; id <= 15; ++id) ids.insert(id);
    // One id per stage, from 16 for stage 0 up to 21 for stage 5; only stage 4 also adds 22.
    ids.insert(16 + stage);
    if (stage == 4) ids.insert(22);
    ids.insert(23);
    for (int id = 39; id <= 103; ++id) ids.insert(id);
    for (int id = 105; id <= 123; ++id) ids.insert(id);
    for (int id = 125; id <= 154; ++id) ids.insert(id);
    for (int id : {174, 197, 198, 199}) ids.insert(id);
    std::string s;
    for (int id : ids) s += " " + std::to_string(id);
    return s;
  }

  GameFolder folder;
};

TEST_F(StageStartTest, StepsRunInOrderWithTheStagesCardClipAndSongs) {
  struct Case {
    uint8_t stage;
    const char *card_sprites;
    int name_sprite, number_sprite;
    const char *clip, *songs;
  };
  // The first and last stages: the card sprites are 175 + 2 * stage and 176 + 2 * stage, the clip
  // is voice 2 + stage and the last song is 5 + stage, so stage 5 gives 185, 186, voice 7 and song
  // 10.
  const Case cases[] = {{0, "sprites 175 176 187 188", 175, 176, "voice load 2", "songs 0 1 2 3 5"},
                        {5, "sprites 185 186 187 188", 185, 186, "voice load 7", "songs 0 1 2 3 10"}};
  // Six records, so every stage up to 5 finds a whole record.
  put_stage_file(6);
  for (const Case &k : cases) {
    SCOPED_TRACE(k.stage);
    start(k.stage);
    EXPECT_EQ(log, (Log{"stop",
                        "free",
                        "clear 0 A400",
                        k.card_sprites,
                        k.clip,
                        "sprite 188 160,100 A400",
                        "sprite 187 150,90 A400",
                        "sprite " + std::to_string(k.name_sprite) + " 192,90 A400",
                        "sprite " + std::to_string(k.number_sprite) + " 160,110 A400",
                        "show A400",
                        "fade in",
                        "voice play",
                        "scenery",
                        "free",
                        "sprites" + play_set(k.stage),
                        k.songs,
                        "voice load 8",
                        "fade out",
                        "enemies clear",
                        "projectiles clear",
                        "items clear",
                        "effects clear",
                        "background",
                        "world"}));
    EXPECT_EQ(sndv::music_song.get(), k.stage + 5);
    // Record s holds byte s + 1, so the whole script equals stage + 1 only if the start read all
    // of the stage's own record.
    EXPECT_EQ(script(), filled(static_cast<uint8_t>(k.stage + 1), kRecord, 0));
  }
}

TEST_F(StageStartTest, SpriteSetOfEveryStageIsExactlyItsTable) {
  for (uint8_t stage = 0; stage < 6; ++stage) {
    SCOPED_TRACE(stage);
    // The flags are cleared first, so the check sees only this call's marks and not those of the
    // stage before.
    for (int id = 0; id < sysv::kSpriteCount; ++id) sysv::sprite_wanted_flag(id).set(0);
    flowv::stage_index.set(stage);
    kit_call(0x0000, 0x2ABF);
    EXPECT_EQ(skit::flags_set(sysv::sprite_wanted, sysv::kSpriteCount), play_set(stage));
  }
}

TEST_F(StageStartTest, WaitsForTheAnnouncementOnlyReadingMemory) {
  voice_polls = 6;
  hold_frames = true;  // the poll itself writes nothing until the clip ends
  uint32_t writes_at_poll = 0;
  int waiting_polls = 0;
  // From the second poll of the wait on, the write counter must match the count taken at the poll
  // before, so any write while the clip plays fails; polls after the clip has ended are ignored.
  each_poll = [&] {
    if (sndv::voice_status.get() == 0) return;
    if (waiting_polls++ > 0) {
      EXPECT_EQ(g_mem_writes, writes_at_poll) << "the wait wrote memory";
    }
    writes_at_poll = g_mem_writes;
  };
  on(0x0E39, 0x000C, 0, [](CpuState *) {
    EXPECT_EQ(sndv::voice_status.get(), 0) << "scenery before the clip ended";
    return std::string("scenery");
  });
  put_stage_file(6);
  start(1);
  EXPECT_GE(waiting_polls, 6);
}

TEST_F(StageStartTest, LeavesPoolsShipBossScriptAndClockReadyForPlay) {
  put_stage_file(6);
  plyv::player_x.set(250);
  plyv::player_y.set(7);
  plyv::shots_in_flight.set(4);
  plyv::player_entry_timer.set(90);
  worldv::boss.life().set(1210);
  worldv::boss.state().set(6);
  worldv::boss.x().set(123);
  worldv::boss.shrink().set(9);
  flowv::script_step.set(256);
  flowv::spawn_tick.set(4);
  // Writes 5 into the first 16-bit word of each slot, kSlotBytes apart; this is the word that
  // all_free later expects to be 0.
  auto fill = [](GuestLoc pool, int slots) {
    for (int i = 0; i < slots; ++i) GuestS16{pool.at(static_cast<uint32_t>(i * plyv::kSlotBytes))}.set(5);
  };
  fill(plyv::bullets.base, plyv::kBulletCount);
  fill(plyv::shots.base, plyv::kShotCount);
  fill(plyv::specials.base, plyv::kSpecialSlotCount);
  fill(worldv::enemies.base, worldv::kEnemyCount);
  fill(worldv::effects.base, worldv::kEffectCount);
  // 0x70 is not kItemFree, so the start must free each item itself.
  for (int i = 0; i < plyv::kItemCount; ++i) plyv::items[i].type().set(0x70);
  start(3);
  auto all_free = [](GuestLoc pool, int slots) {
    for (int i = 0; i < slots; ++i)
      if (GuestS16{pool.at(static_cast<uint32_t>(i * plyv::kSlotBytes))}.get() != 0) return false;
    return true;
  };
  EXPECT_TRUE(all_free(plyv::bullets.base, plyv::kBulletCount));
  EXPECT_TRUE(all_free(plyv::shots.base, plyv::kShotCount));
  EXPECT_TRUE(all_free(plyv::specials.base, plyv::kSpecialSlotCount));
  EXPECT_TRUE(all_free(worldv::enemies.base, worldv::kEnemyCount));
  EXPECT_TRUE(all_free(worldv::effects.base, worldv::kEffectCount));
  for (int i = 0; i < plyv::kItemCount; ++i) EXPECT_EQ(plyv::items[i].type().get(), plyv::kItemFree) << i;
  EXPECT_EQ(plyv::player_x.get(), 0);
  EXPECT_EQ(plyv::player_y.get(), 100);
  EXPECT_EQ(plyv::shots_in_flight.get(), 0);
  EXPECT_EQ(plyv::player_entry_timer.get(), 0);
  EXPECT_EQ(sysv::frame_wait.get(), 1);
  EXPECT_EQ(worldv::boss.life().get(), 0);
  EXPECT_EQ(worldv::boss.state().get(), 0);
  // Only the boss's life and state are cleared; its x and shrink factor keep their values.
  EXPECT_EQ(worldv::boss.x().get(), 123) << "the boss's other fields are kept";
  EXPECT_EQ(worldv::boss.shrink().get(), 9);
  EXPECT_EQ(flowv::script_step.get(), 0);
  EXPECT_EQ(flowv::spawn_tick.get(), 4) << "the step timer runs on";
  // The stack is back at the kit's top, so the start and the wrapped clears popped everything they
  // pushed.
  EXPECT_EQ(g_cpu.sp, kKitStackTop);
}

TEST_F(StageStartTest, ShortOrMissingFileKeepsWhatTheScriptHeld) {
  struct Case {
    const char *name;
    int records, extra;
    uint8_t stage;
    std::vector<uint8_t> want;
  };
  // A 5Ah pattern is poked before each start, so any byte the start writes shows as changed.
  std::vector<uint8_t> before(kRecord, 0x5A);
  // Stage 3 begins at 12288 in a 13288-byte file, so only 1000 bytes are there to read; stage 4
  // begins at 16384, past the 8192 bytes of two records, so nothing is read.
  const Case cases[] = {
      {"last record cut short", 3, 1000, 3, filled(0xEE, 1000, 0x5A)},
      {"record beyond the end", 2, 0, 4, before},
      {"no file", -1, 0, 0, before},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    // Each case begins without the file, so one case's file never reaches the next; -1 records
    // below means no file at all.
    std::filesystem::remove(folder.game / "stage.dat");
    if (k.records >= 0) put_stage_file(k.records, k.extra);
    kit_poke(flowv::stage_script.seg(), flowv::stage_script.off, before);
    start(k.stage);
    EXPECT_EQ(script(), k.want);
    EXPECT_EQ(log.back(), "world") << "the start ran to its end";
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <cstring>

#include "game/world/world.h"
#include "tests/game/world/scenery_kit.h"

namespace {

using namespace scenery_kit;

constexpr uint8_t kStale = 0x77;      // what the pages held before the build
constexpr uint8_t kStaleByte = 0x5A;  // what the records held

// Fill function for fill_page that gives every pixel the stale colour.
uint8_t stale(int, int) { return kStale; }

class SceneryTest : public testing::Test {
 protected:
  // Runs before each test and again by hand at the start of each case in looping tests, so it must
  // reset everything a build touches.
  void SetUp() override {
    machine_setup();
    // The loader is reset before its intercepts are installed, so requests from an earlier case
    // are gone; the load lambda keeps this member's address.
    loader = Loader{};
    install_loader(&loader);
    fill_page(0xA800, stale);
    fill_page(0xAC00, stale);
    GuestLoc recs = worldv::scenery.loc;
    // A record takes 9 bytes, one for the kind and two for each of the four words, so this covers
    // every field of every record.
    for (uint16_t k = 0; k < worldv::kSceneryCount * 9; ++k) wr8(recs.seg(), uint16_t(recs.off + k), kStaleByte);
    // A known draw page, so tests can check that the build leaves it as found.
    sysv::draw_page.set(0xA000);
    // The seed after set-up is the reference from which draws_since_setup counts.
    seed0 = crt_rand_seed();
  }

  void build(uint8_t stage) {
    flowv::stage_index.set(stage);
    kit_call(0x0E39, 0x000C);
  }

  // How many values the routine drew from the generator.
  int draws_since_setup() const {
    // Replays the model from seed0 until its seed matches the current one; with no draws the first
    // comparison matches and 0 is returned, and past 1000 steps the result is -1.
    RandModel m{seed0};
    for (int n = 0; n < 1000; ++n) {
      if (m.seed == crt_rand_seed()) return n;
      m.next();
    }
    return -1;
  }

  Loader loader;
  uint32_t seed0 = 0;
};

Record stale_record() {
  // Two stale bytes make each 16-bit field read 0x5A5A.
  int16_t w = int16_t(kStaleByte | kStaleByte << 8);
  return Record{kStaleByte, w, w, w, w};
}

// Band j, copy k: page row of its top, as the build lays the bands out.
struct BandLayout {
  // sprite_offset is added to the stage's base id; copy k starts k * height rows below top.
  int sprite_offset, top, height, width;
};
// The four bands stack 4 copies each: 0 + 4 * 20 = 80, 80 + 4 * 14 = 136, 136 + 4 * 10 = 176, 176
// + 4 * 6 = 200, so together they fill all 200 rows.
constexpr BandLayout kBandLayout[] = {{0, 0, 20, 80}, {1, 80, 14, 64}, {2, 136, 10, 40}, {3, 176, 6, 20}};

// Copy k of each band shifted k pixels left, transparent pixels and the
// last k columns left in the clear colour.
Picture band_page(int base, uint8_t clear) {
  Picture p(size_t(kW) * kH, clear);
  for (const BandLayout &b : kBandLayout)
    for (int k = 0; k < 4; ++k)
      for (int r = 0; r < b.height; ++r)
        for (int x = 0; x < kW - k; ++x) {
          // The column wraps at the sprite's width: with k = 1 and width 80, x = 79 reads column
          // 0. A 0 pixel is transparent and leaves the clear colour.
          uint8_t v = sprite_pixel(base + b.sprite_offset, r, (x + k) % b.width);
          if (v) p[size_t((b.top + k * b.height + r) * kW + x)] = v;
        }
  return p;
}

TEST_F(SceneryTest, BandStagesPaintFourShiftedCopiesAndTheirRecords) {
  struct Case {
    uint8_t stage;
    int base;
    uint8_t clear;
  };
  // Stage 0 paints sprites 24-27 on 0xAFh, and stage 2 paints sprites 0-3 on black; both write the
  // same four records.
  for (const Case &tc : {Case{0, 24, 0xAF}, Case{2, 0, 0x00}}) {
    SCOPED_TRACE(int(tc.stage));
    SetUp();
    build(tc.stage);
    EXPECT_EQ(compare_pictures(page_picture(0xA800), band_page(tc.base, tc.clear)), 0);
    const Record want[] = {{24, 0, 0, 180, 16}, {25, 0, 80, 166, 5}, {26, 0, 136, 156, 3}, {27, 0, 176, 150, 2}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(record(i), want[i]) << i;
    Record rest = stale_record();
    rest.kind = worldv::kSceneryFree;
    // Records past the fourth keep their stale words, but their kind is set free.
    for (int i = 4; i < worldv::kSceneryCount; ++i) EXPECT_EQ(record(i), rest) << i;
    EXPECT_EQ(sysv::draw_page.get(), 0xA000);
    EXPECT_EQ(draws_since_setup(), 0);
    ASSERT_EQ(loader.requests.size(), 1u);
    std::vector<int> ids = {tc.base, tc.base + 1, tc.base + 2, tc.base + 3};
    EXPECT_EQ(loader.requests[0], ids);
  }
}

TEST_F(SceneryTest, SkyGradientFillsTheTopOfPageAC00Only) {
  build(0);
  for (int y = 0; y < kH; ++y)
    for (int x : {0, 1, 2, 3, 161, 319}) {
      // Rows 0-149 step down one colour every ten rows, e.g. row 149 gives 0xBF - 14 = 0xB1; lower
      // rows keep the stale colour.
      uint8_t want = y < 150 ? uint8_t(0xBF - y / 10) : kStale;
      ASSERT_EQ(pixel(0xAC00, x, y), want) << x << "," << y;
    }
  SetUp();
  build(2);
  Picture black(size_t(kW) * kH, 0);
  EXPECT_EQ(compare_pictures(page_picture(0xAC00), black), 0);
}

TEST_F(SceneryTest, StarStagePaintsTilesInCellsAndDrawsItsRecords) {
  build(1);
  Picture want(size_t(kW) * kH, 0);
  for (int t = 0; t < 7; ++t) {
    int w = sysv::sprite_width(189 + t), h = sysv::sprite_height(189 + t);
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) want[size_t((t / 4 * 100 + r) * kW + t % 4 * 80 + c)] = sprite_pixel(189 + t, r, c);
  }
  EXPECT_EQ(compare_pictures(page_picture(0xA800), want), 0);
  EXPECT_EQ(compare_pictures(page_picture(0xAC00), Picture(size_t(kW) * kH, 0)), 0);

  // The two big tiles draw a kind and then an x each. Every later record draws a depth, an x and a
  // row. 2 * 2 + 48 * 3 = 148 draws in all.
  RandModel m{seed0};
  for (int r = 0; r < 2; ++r) {
    uint8_t kind = uint8_t(189 + m.next() % 7);
    int16_t x = int16_t(40 + m.next() % 241);
    EXPECT_EQ(record(r), (Record{kind, x, int16_t(30 + 100 * r), int16_t(sysv::sprite_width(kind)), int16_t(-4 * (r + 2))}))
        << r;
  }
  for (int i = 2; i < worldv::kSceneryCount; ++i) {
    uint8_t depth = uint8_t(m.next() % 3);
    int16_t x = int16_t(m.next() % 321);
    int16_t row = int16_t(m.next() % 201);
    // aux repeats the drawn row; dx is -1, -3 or -5 for depths 0, 1 and 2.
    EXPECT_EQ(record(i), (Record{depth, x, row, row, int16_t(-1 - 2 * depth)})) << i;
  }
  EXPECT_EQ(draws_since_setup(), 148);
  EXPECT_EQ(sysv::draw_page.get(), 0xA000);
}

// The star positions are drawn within the clip rectangle: x between the x limits, aux between the
// y limits.
TEST_F(SceneryTest, StarPositionsFollowTheClip) {
  sysv::clip_x_min.set(10);
  sysv::clip_x_max.set(20);
  sysv::clip_y_min.set(-5);
  sysv::clip_y_max.set(5);
  build(1);
  for (int i = 2; i < worldv::kSceneryCount; ++i) {
    EXPECT_GE(record(i).x, 10);
    EXPECT_LE(record(i).x, 20);
    EXPECT_GE(record(i).aux, -5);
    EXPECT_LE(record(i).aux, 5);
  }
}

TEST_F(SceneryTest, CycleStagePaintsOverTheOldPageAndDrawsStreaks) {
  kit_sprite_size(4, 100, 50);
  set_record(0, Record{24, 7, 8, 9, 10});
  // Records 0 and 1 are not written by stage 3; record 0 holds set values to prove it.
  build(3);
  Picture want(size_t(kW) * kH, kStale);
  for (int r = 0; r < 50; ++r)
    for (int c = 0; c < 100; ++c) want[size_t(r * kW + c)] = sprite_pixel(4, r, c);
  EXPECT_EQ(compare_pictures(page_picture(0xA800), want), 0);
  EXPECT_EQ(compare_pictures(page_picture(0xAC00), Picture(size_t(kW) * kH, kStale)), 0);
  EXPECT_EQ(record(0), (Record{24, 7, 8, 9, 10}));
  EXPECT_EQ(record(1), stale_record());
  RandModel m{seed0};
  for (int i = 2; i < worldv::kSceneryCount; ++i) {
    uint8_t kind = uint8_t(16 + m.next() % 85);
    int16_t x = int16_t(m.next() % 321);
    int16_t row = int16_t(m.next() % 201);
    // dx is minus half the kind, e.g. kind 41 gives -20; 48 records of three draws make 144.
    EXPECT_EQ(record(i), (Record{kind, x, row, row, int16_t(-(kind / 2))})) << i;
  }
  EXPECT_EQ(draws_since_setup(), 144);
}

TEST_F(SceneryTest, WaveStagePaintsFiveCopiesAndTwoLayers) {
  kit_sprite_size(5, 64, 40);
  build(4);
  Picture want(size_t(kW) * kH, 0);
  for (int r = 0; r < 40; ++r)
    for (int x = 0; x < kW; ++x) want[size_t((80 + r) * kW + x)] = sprite_pixel(5, r, x % 64);
  EXPECT_EQ(compare_pictures(page_picture(0xA800), want), 0);
  EXPECT_EQ(compare_pictures(page_picture(0xAC00), Picture(size_t(kW) * kH, kStale)), 0);
  EXPECT_EQ(record(0), (Record{5, 0, 28, 154, 4}));
  EXPECT_EQ(record(1), (Record{5, 0, 0, 172, 8}));
  for (int i = 2; i < worldv::kSceneryCount; ++i) EXPECT_EQ(record(i).kind, worldv::kSceneryFree);
  EXPECT_EQ(draws_since_setup(), 0);
}

TEST_F(SceneryTest, WaterStagePaintsItsPictureAndFreesEveryRecord) {
  kit_sprite_size(6, 320, 120);
  build(5);
  Picture want(size_t(kW) * kH, kStale);
  for (int r = 0; r < 120; ++r)
    for (int c = 0; c < kW; ++c) want[size_t(r * kW + c)] = sprite_pixel(6, r, c);
  EXPECT_EQ(compare_pictures(page_picture(0xA800), want), 0);
  for (int i = 0; i < worldv::kSceneryCount; ++i) EXPECT_EQ(record(i).kind, worldv::kSceneryFree);
  EXPECT_EQ(draws_since_setup(), 0);
  EXPECT_EQ(sysv::draw_page.get(), 0xA000);
}

TEST_F(SceneryTest, UnknownStageOnlyReleases) {
  // Stages without a scenery of their own still run the release, which clears the wanted flag set
  // below, but load nothing and paint nothing.
  for (uint8_t stage : {uint8_t(6), uint8_t(0xFF)}) {
    SetUp();
    sysv::draw_page.set(0xA400);
    sysv::sprite_wanted_flag(30).set(1);
    build(stage);
    EXPECT_EQ(loader.release->calls.size(), 1u);
    EXPECT_EQ(loader.load->calls.size(), 0u);
    EXPECT_EQ(sysv::sprite_wanted_flag(30).get(), 0);
    EXPECT_EQ(compare_pictures(page_picture(0xA800), Picture(size_t(kW) * kH, kStale)), 0);
    for (int i = 0; i < worldv::kSceneryCount; ++i) EXPECT_EQ(record(i), stale_record());
    EXPECT_EQ(sysv::draw_page.get(), 0xA400);
  }
}

// Sprite 100 was wanted before the build, yet only sprite 5 is requested: the release clears older
// wants before the stage adds its own.
TEST_F(SceneryTest, ReleaseComesBeforeTheRequests) {
  sysv::sprite_wanted_flag(100).set(1);
  build(4);
  ASSERT_EQ(loader.requests.size(), 1u);
  EXPECT_EQ(loader.requests[0], std::vector<int>{5});
}

// Pictures too big for the page from their corner would run past it.
TEST_F(SceneryTest, OversizedPicturesAreLeftOut) {
  struct Case {
    const char *what;
    uint8_t stage;
    int id;
    uint16_t w, h;
  };
  // Each size is one past the page in one direction. Tile 195 sits in the cell at row 100, and 100
  // + 101 = 201 rows. Tile 192 sits in the cell at x 240, and 240 + 81 = 321 columns.
  const Case cases[] = {
      {"taller picture", 5, 6, 320, 201},
      {"wider picture", 3, 4, 321, 10},
      {"tile below the last row", 1, 195, 70, 101},
      {"tile past the right edge", 1, 192, 81, 90},
  };
  for (const Case &tc : cases) {
    SCOPED_TRACE(tc.what);
    SetUp();
    kit_sprite_size(tc.id, tc.w, tc.h);
    uint8_t beyond[0x200];
    std::memset(beyond, 0x3C, sizeof beyond);
    // Guard bytes in the segment after the pages must come through the build unchanged.
    for (size_t k = 0; k < sizeof beyond; ++k) wr8(0xB000, uint16_t(k), beyond[k]);
    build(tc.stage);
    std::vector<uint8_t> after = kit_peek(0xB000, 0, sizeof beyond);
    EXPECT_EQ(after, std::vector<uint8_t>(beyond, beyond + sizeof beyond));
    for (int p = 0; p < 4; ++p)
      EXPECT_EQ(g_vga.planes[p][plane_base(0xA800) + 16000], 0) << "nothing after page A800h";
    if (tc.stage == 1) {
      // The other tiles are painted as usual; the cell of the big one keeps the clear colour.
      int cell = tc.id - 189;
      EXPECT_EQ(pixel(0xA800, cell % 4 * 80, cell / 4 * 100), 0);
      EXPECT_EQ(pixel(0xA800, 1, 0), sprite_pixel(189, 0, 1));
    } else {
      EXPECT_EQ(pixel(0xA800, 0, 0), kStale);
    }
  }
}

// ---- the update ----------------------------------------------------------

class SceneryUpdateTest : public SceneryTest {
 protected:
  // The input bits are stored before the call; the star tests show them steering the vertical
  // drift.
  void update(uint8_t stage, uint16_t input = 0) {
    flowv::stage_index.set(stage);
    sysv::input_bits.set(input);
    kit_call(0x0E39, 0x090F);
  }
  void free_all() {
    for (int i = 0; i < worldv::kSceneryCount; ++i) worldv::scenery_kind(i).set(worldv::kSceneryFree);
  }
};

TEST_F(SceneryUpdateTest, LayersWrapAtTheirWidth) {
  free_all();
  set_record(0, Record{24, 0, 0, 180, 16});
  set_record(1, Record{25, 60, 80, 166, 5});
  std::vector<int16_t> xs0, xs1;
  for (int n = 0; n < 6; ++n) {
    update(0);
    xs0.push_back(record(0).x);
    xs1.push_back(record(1).x);
  }
  // Record 0 wraps at its 80-pixel width: 80 + 16 = 96 becomes 16. Record 1 wraps at 64: 60 + 5 =
  // 65 becomes 1.
  EXPECT_EQ(xs0, (std::vector<int16_t>{16, 32, 48, 64, 80, 16}));
  EXPECT_EQ(xs1, (std::vector<int16_t>{1, 6, 11, 16, 21, 26}));
  EXPECT_EQ(record(1), (Record{25, 26, 80, 166, 5})) << "only x moves";
}

TEST_F(SceneryUpdateTest, FreeRecordsStayPut) {
  free_all();
  set_record(7, Record{worldv::kSceneryFree, 100, 5, 6, -3});
  update(0);
  update(1);
  EXPECT_EQ(record(7), (Record{worldv::kSceneryFree, 100, 5, 6, -3}));
}

TEST_F(SceneryUpdateTest, NegativeStreakPositionsReadUnsignedAgainstTheWidth) {
  free_all();
  kit_sprite_size(40, 24, 20);
  set_record(3, Record{40, 5, 1, 1, -20});
  update(3);
  // -15 reads as 65521, above 24: one width is taken off.
  EXPECT_EQ(record(3).x, -15 - 24);
}

TEST_F(SceneryUpdateTest, StarsDriftAgainstTheInputAndReenterOnTheirHomeRow) {
  struct Case {
    const char *what;
    uint16_t input;
    Record before, after;
  };
  const uint16_t up = sysv::kInputUp, down = sysv::kInputDown;
  // Depth d moves x by its dx. Up adds 1, 1 or 2 to the row for depths 0, 1 and 2. A star that
  // leaves the left edge or passes row 200 or 0 comes back at x 319 on the row held in aux.
  const Case cases[] = {
      {"still", 0, {0, 100, 50, 7, -1}, {0, 99, 50, 7, -1}},
      {"depth 0 up", up, {0, 100, 50, 7, -1}, {0, 99, 51, 7, -1}},
      {"depth 1 up", up, {1, 100, 50, 7, -3}, {1, 97, 51, 7, -3}},
      {"depth 2 up", up, {2, 100, 50, 7, -5}, {2, 95, 52, 7, -5}},
      {"depth 1 down", down, {1, 100, 50, 7, -3}, {1, 97, 49, 7, -3}},
      {"depth 2 down", down, {2, 100, 50, 7, -5}, {2, 95, 48, 7, -5}},
      {"up wins over down", uint16_t(up | down), {2, 100, 50, 7, -5}, {2, 95, 52, 7, -5}},
      {"left edge", 0, {0, 0, 50, 7, -1}, {0, 319, 7, 7, -1}},
      {"at the left edge", 0, {0, 1, 50, 7, -1}, {0, 0, 50, 7, -1}},
      {"row 200 stays", up, {0, 100, 199, 7, -1}, {0, 99, 200, 7, -1}},
      {"row 201 reenters", up, {0, 100, 200, 7, -1}, {0, 319, 7, 7, -1}},
      {"row -1 reenters", down, {1, 100, 0, 7, -1}, {1, 319, 7, 7, -1}},
  };
  // Record 2 is the first star after the two big tiles, 49 the last.
  for (int i : {2, 49}) {
    for (const Case &tc : cases) {
      SCOPED_TRACE(tc.what);
      free_all();
      set_record(i, tc.before);
      update(1, tc.input);
      EXPECT_EQ(record(i), tc.after) << "record " << i;
    }
  }
}

TEST_F(SceneryUpdateTest, BigTileIsReplacedOnceItHasLeft) {
  free_all();
  // The record's aux, not its tile's width, decides: tile 194 is 60 wide, 190 80.
  set_record(0, Record{194, -72, 30, 80, -8});    // after the move x + aux = 0: stays
  set_record(1, Record{190, -60, 130, 64, -12});  // -72 + 64 < 0: replaced
  update(1);
  EXPECT_EQ(record(0), (Record{194, -80, 30, 80, -8}));
  RandModel m{seed0};
  uint8_t kind = uint8_t(189 + m.next() % 7);
  // Only kind and x are drawn again, and the new x lies in 400-600.
  int16_t x = int16_t(400 + m.next() % 201);
  EXPECT_EQ(record(1), (Record{kind, x, 130, 64, -12})) << "aux, y and dx kept";
  EXPECT_EQ(draws_since_setup(), 2);
  update(1);
  EXPECT_GE(record(0).x, 400) << "x + aux = -8: now it goes";
}

// ---- the column copy -----------------------------------------------------

uint8_t columns_pattern(int x, int y) { return uint8_t(x * 3 + y); }

TEST_F(SceneryTest, ColumnCopyRepeatsTheLeft128ColumnsOnTheRight) {
  fill_page(0xA800, columns_pattern);
  sysv::draw_page.set(0xA400);
  g_vga.gc[5] = 0x40;
  kit_call(0x0E39, 0x0BF6);
  for (int y : {0, 1, 100, 199})
    for (int x = 0; x < kW; ++x) {
      // Columns from 192 on repeat columns 0 onward: 320 - 192 = 128 columns copied.
      uint8_t want = x < 192 ? columns_pattern(x, y) : columns_pattern(x - 192, y);
      ASSERT_EQ(pixel(0xA800, x, y), want) << x << "," << y;
    }
  EXPECT_EQ(sysv::draw_page.get(), 0xA400);
  // The graphics mode register and draw page come back as set, and the map mask is left enabling
  // all four planes.
  EXPECT_EQ(g_vga.gc[5], 0x40);
  EXPECT_EQ(map_mask(), 0x0F);
}

}  // namespace

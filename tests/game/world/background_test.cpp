/*
 * Checks the background renderer one stage style at a time. Each test resets the emulated machine,
 * builds a stage, presets pages and world variables, calls render, and compares the draw page with
 * a picture the test computes pixel by pixel. SetUp fills the draw page with junk, so any pixel
 * the renderer leaves unwritten shows up as a mismatch. It also routes port writes into the DAC
 * recorders, so palette traffic can be checked against the master palette in memory. Bands, stars,
 * tiles, wave strips and bobbing water each have their own model. The last test requires each
 * listed stage to leave write mode 0, all four planes enabled and the draw page segment unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/player/player_vars.h"
#include "game/world/world.h"
#include "runtime/ports.h"
#include "tests/game/world/scenery_kit.h"

namespace {

using namespace scenery_kit;

// Segment of the draw page that every render in these tests writes into.
constexpr uint16_t kDraw = 0xA400;
// Segment that CycleTest fills with the 768-byte master palette and points sysv::palette at.
constexpr uint16_t kMasterSeg = 0x3000;

// Fills the draw page before each render, so pixels the renderer never writes keep this pattern
// and fail the comparison.
uint8_t draw_junk(int x, int y) { return uint8_t(0xC0 ^ (x * 7 + y * 3)); }
// Content of page A800h. Like the other patterns, it is a function of the coordinates, so expected
// pictures can be computed without reading the page back.
uint8_t back_pattern(int x, int y) { return uint8_t(x + 5 * y); }
uint8_t sky_pattern(int x, int y) { return uint8_t(3 * x + y + 1); }

// DAC traffic as the ports saw it.
std::vector<uint8_t> g_dac_index, g_dac_data;
// Only direction 1 is logged. Bytes sent to 3C8h (DAC write index) and 3C9h (DAC data) go into
// separate vectors in arrival order, so tests can check both the start index and the data stream.
void record_dac(int direction, uint16_t port, uint8_t value) {
  if (direction != 1) return;
  if (port == 0x3C8) g_dac_index.push_back(value);
  if (port == 0x3C9) g_dac_data.push_back(value);
}

class BackgroundTest : public testing::Test {
 protected:
  // The looped tests call this again at the start of each case, so every case starts from a fresh
  // machine, a fresh loader, the junk-filled draw page and empty DAC logs.
  void SetUp() override {
    machine_setup();
    loader = Loader{};
    install_loader(&loader);
    sysv::draw_page.set(kDraw);
    fill_page(kDraw, draw_junk);
    g_dac_index.clear();
    g_dac_data.clear();
    g_io.trace = record_dac;
  }

  // Sets the stage and runs its set-up routine. The band and wave tests call this before render
  // because those styles draw from what it builds.
  void build(uint8_t stage) {
    flowv::stage_index.set(stage);
    kit_call(0x0E39, 0x000C);
  }

  // Draws one frame of background into the draw page. The stage index chosen here selects the
  // style.
  void render(uint8_t stage) {
    flowv::stage_index.set(stage);
    kit_call(0x04A4, 0x0104);
  }

  Loader loader;
};

// Copies rows y0 up to but not including y1 from one picture and leaves the other rows of into as
// they were. For example, rows_of(sky, 0, 150, blank) keeps the sky above the bands and leaves
// zeros from row 150 down.
Picture rows_of(const Picture &from, int y0, int y1, Picture into) {
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < kW; ++x) into[size_t(y * kW + x)] = from[size_t(y * kW + x)];
  return into;
}

// ---- sky and band layers -------------------------------------------------

TEST_F(BackgroundTest, BandLayersScrollToThePixelAndWrapWithoutASeam) {
  // top is the first screen row, height the number of rows, and width the horizontal repeat period
  // of the band's sprite.
  struct Band {
    int top, height, width;
  };
  // Stacked from the bottom: rows 180..199, 166..179, 156..165 and 150..155. Together they cover
  // every row from 150 to 199.
  const Band bands[] = {{180, 20, 80}, {166, 14, 64}, {156, 10, 40}, {150, 6, 20}};
  // Each case holds one scroll position per band. The cases include zero, one, each width minus
  // one, each exact width (which must match zero after wrapping) and mixed values.
  const int16_t positions[][4] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 3, 5, 6}, {79, 63, 39, 19}, {80, 64, 40, 20},
                                  {17, 33, 21, 7}};
  // Stages 0 and 2 share the band layout but differ in sprite base and clear colour.
  for (uint8_t stage : {uint8_t(0), uint8_t(2)}) {
    for (const auto &xs : positions) {
      SCOPED_TRACE(std::to_string(stage) + ": x " + std::to_string(xs[0]) + " " + std::to_string(xs[1]) + " " +
                   std::to_string(xs[2]) + " " + std::to_string(xs[3]));
      SetUp();
      build(stage);
      // The sky page is filled after build, so its pattern is what render copies above row 150.
      fill_page(0xAC00, sky_pattern);
      for (int i = 0; i < 4; ++i) worldv::scenery_x(i).set(xs[i]);
      render(stage);
      // Rows 0..149 come from the sky page. The rest start at zero and are all overwritten by the
      // bands below.
      Picture want = rows_of(page_picture(0xAC00), 0, 150, Picture(size_t(kW) * kH));
      // Stage 0 uses sprites 24..27 and paints their zero pixels as AFh. Stage 2 uses sprites 0..3
      // and leaves zero pixels as 0.
      int base = stage == 0 ? 24 : 0;
      uint8_t clear = stage == 0 ? 0xAF : 0;
      for (int j = 0; j < 4; ++j)
        for (int r = 0; r < bands[j].height; ++r)
          for (int x = 0; x < kW; ++x) {
            // Example: band 0 scrolled to 79 with width 80 reads sprite column 79 at x 0 and
            // column 0 at x 1, so the repeat has no seam.
            uint8_t v = sprite_pixel(base + j, r, (x + xs[j]) % bands[j].width);
            want[size_t((bands[j].top + r) * kW + x)] = v ? v : clear;
          }
      EXPECT_EQ(compare_pictures(page_picture(kDraw), want), 0);
    }
  }
}

// ---- stars and big tiles -------------------------------------------------

struct StarModel {
  // The planes behind the VGA window, plus what lands in memory beyond it.
  std::vector<uint8_t> planes[4];
  // Stores a pixel whose offset falls past the copied planes, as a linear address (segment * 16 +
  // offset) and colour.
  std::vector<std::pair<uint32_t, uint8_t>> beyond;

  // Starts from the current VGA planes, so memory the renderer does not touch still compares
  // equal.
  StarModel() {
    for (int p = 0; p < 4; ++p) planes[p].assign(g_vga.planes[p], g_vga.planes[p] + kVgaPlaneSize);
  }
  // Uses unchained addressing: byte 80 * y + x / 4 in plane x & 3. The offset is 16-bit, so y -1
  // gives FFB0h plus the column byte, which lands beyond the planes.
  void plot(uint16_t page, int x, int y, uint8_t colour) {
    uint16_t off = uint16_t(80 * y + (x >> 2));
    uint32_t lin = plane_base(page) + off;
    if (lin < uint32_t(kVgaPlaneSize))
      planes[x & 3][lin] = colour;
    else
      beyond.push_back({uint32_t(page) * 16 + off, colour});
  }
  // Reads a full 320 by 200 picture back from the model planes at the page's plane base.
  Picture picture(uint16_t page) const {
    Picture p(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) p[size_t(y * kW + x)] = planes[x & 3][plane_base(page) + uint32_t(80 * y + x / 4)];
    return p;
  }
};

TEST_F(BackgroundTest, StarsArePlusesOverTheBlackPageAndTilesCoverThem) {
  fill_page(0xAC00, sky_pattern);
  fill_page(0xA800, back_pattern);
  // For each record kind, the centre colour and then the arm colour.
  const uint8_t colours[3][2] = {{0xAE, 0xFD}, {0xE9, 0xF8}, {0x03, 0x22}};
  // Edge cases first, then stars spread over the screen.
  const Record edge[] = {
      {0, 0, 50, 0, 0},    {1, 319, 60, 0, 0}, {2, 320, 70, 0, 0}, {0, 10, 200, 0, 0},
      {1, 20, 0, 0, 0},    {2, 30, 199, 0, 0}, {0, 160, 100, 0, 0},
  };
  // Records 0 and 1 are the tiles, so stars start at record 2: first the edge cases in order, then
  // stars spread from position i with kind i % 3.
  int i = 2;
  for (const Record &r : edge) set_record(i++, r);
  for (; i < worldv::kSceneryCount; ++i) set_record(i, Record{uint8_t(i % 3), int16_t(i * 6 + 1), int16_t(i * 4), 0, 0});
  // Tile 0 (t = 0) and tile 1 (t = 4) overlap; tile 1 is placed off the
  // 4-pixel grid and starts at the column group that holds its x.
  set_record(0, Record{189, 100, 30, 0, 0});
  set_record(1, Record{193, 142, 90, 0, 0});

  // The copy of the black page, then each star as five unclipped pixels.
  StarModel m;
  // The model's draw page starts as the sky pattern, which render is expected to copy from page
  // AC00h before plotting.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) m.planes[x & 3][plane_base(kDraw) + uint32_t(80 * y + x / 4)] = sky_pattern(x, y);
  // Stars are plotted in record order, so a later star overwrites an earlier one where they
  // overlap. Arms are not clipped and can wrap onto neighbouring rows or run past the page.
  for (int s = 2; s < worldv::kSceneryCount; ++s) {
    Record r = record(s);
    uint8_t c = colours[r.kind][0], a = colours[r.kind][1];
    m.plot(kDraw, r.x, r.y, c);
    m.plot(kDraw, r.x, r.y - 1, a);
    m.plot(kDraw, r.x, r.y + 1, a);
    m.plot(kDraw, r.x - 1, r.y, a);
    m.plot(kDraw, r.x + 1, r.y, a);
  }
  Picture want = m.picture(kDraw);
  struct Tile {
    int t, x0, y, w, h;
  };
  // Tile t takes its pixels from page A800h, at column t % 4 * 80 and row t / 4 * 100. Tile 1 is
  // given x 142 but drawn from 140, the start of its 4-pixel group. Tiles are drawn after the
  // stars and in order, so tile 1 covers tile 0 where they overlap.
  for (const Tile &t : {Tile{0, 100, 30, 72, 96}, Tile{4, 140, 90, 80, 64}})
    for (int r = 0; r < t.h && t.y + r < kH; ++r)
      for (int c = 0; c < t.w; ++c)
        want[size_t((t.y + r) * kW + t.x0 + c)] = back_pattern(t.t % 4 * 80 + c, t.t / 4 * 100 + r);

  // Stage 1 is the star and tile style.
  render(1);
  EXPECT_EQ(compare_pictures(page_picture(kDraw), want), 0);
  // The arms below the page stay in VGA memory after it.
  for (int p = 0; p < 4; ++p)
    for (uint32_t k = 16000; k < 16000 + 3 * 80; ++k)
      EXPECT_EQ(g_vga.planes[p][plane_base(kDraw) + k], m.planes[p][plane_base(kDraw) + k]) << p << " " << k;
  // Row -1 of page A400h lies past the VGA window, in memory.
  ASSERT_EQ(m.beyond.size(), 1u);
  // The star at x 20, y 0 has its upper arm on row -1: offset 80 * -1 + 20 / 4 = FFB0h + 5, at
  // linear A4000h plus that offset.
  EXPECT_EQ(m.beyond[0].first, 0xA4000u + 0xFFB0u + 5u);
  EXPECT_EQ(rd8(0xA400, 0xFFB0 + 5), m.beyond[0].second);
  // The renderer must leave write mode 0 and all four planes enabled.
  EXPECT_EQ(write_mode(), 0);
  EXPECT_EQ(map_mask(), 0x0F);
}

TEST_F(BackgroundTest, EdgeStarsWrapOntoNeighbouringRows) {
  struct Case {
    const char *what;
    int16_t x, y;
    std::vector<std::pair<int, int>> arms;  // pixels in the arm colour
    std::pair<int, int> centre;
  };
  // x 320 is column 0 of the next row, so that star's centre is at (0, 71). A left arm at x -1
  // becomes x 319 of the row above, and a right arm at x 320 becomes x 0 of the row below.
  const Case cases[] = {
      {"column 0", 0, 50, {{0, 49}, {0, 51}, {319, 49}, {1, 50}}, {0, 50}},
      {"column 319", 319, 60, {{319, 59}, {319, 61}, {318, 60}, {0, 61}}, {319, 60}},
      {"column 320", 320, 70, {{0, 70}, {0, 72}, {319, 70}, {1, 71}}, {0, 71}},
  };
  for (const Case &tc : cases) {
    SCOPED_TRACE(tc.what);
    SetUp();
    // A black page, so only star pixels are non-zero.
    fill_page(0xAC00, [](int, int) -> uint8_t { return 0; });
    for (int s = 2; s < worldv::kSceneryCount; ++s) set_record(s, Record{0, tc.x, tc.y, 0, 0});
    // Both tiles are placed at x 400, beyond the 320 screen columns.
    set_record(0, Record{189, 400, 30, 0, 0});
    set_record(1, Record{189, 400, 130, 0, 0});
    render(1);
    EXPECT_EQ(pixel(kDraw, tc.centre.first, tc.centre.second), 0xAE);
    for (const auto &a : tc.arms) EXPECT_EQ(pixel(kDraw, a.first, a.second), 0xFD) << a.first << "," << a.second;
  }
}

// ---- colour cycling ------------------------------------------------------

class CycleTest : public BackgroundTest {
 protected:
  // Master byte k is k % 64. That gives 256 colours of three bytes, and every byte is a valid
  // 6-bit DAC value. Page A800h is filled because this style copies it to the draw page unchanged.
  void SetUp() override {
    BackgroundTest::SetUp();
    for (int k = 0; k < 768; ++k) master.push_back(uint8_t(k % 64));
    kit_poke(kMasterSeg, 0, master);
    sysv::palette.set(FarPtr{0, kMasterSeg});
    fill_page(0xA800, back_pattern);
  }
  std::vector<uint8_t> master;
};

TEST_F(CycleTest, ColoursNineToThirteenTurnOnePlaceAFrame) {
  flowv::game_phase.set(flowv::kPhasePlay);
  render(3);
  EXPECT_EQ(compare_pictures(page_picture(kDraw), page_picture(0xA800)), 0);
  std::vector<uint8_t> want = master;
  // Colours 9..13 occupy bytes 27..41. One turn moves colours 10..13 down a place and puts colour
  // 9 at 13.
  for (int k = 0; k < 12; ++k) want[size_t(27 + k)] = master[size_t(30 + k)];
  for (int k = 0; k < 3; ++k) want[size_t(39 + k)] = master[size_t(27 + k)];
  EXPECT_EQ(kit_peek(kMasterSeg, 0, 768), want);
  // A single index write of 9, followed by the 15 bytes of the five rotated colours.
  EXPECT_EQ(g_dac_index, std::vector<uint8_t>{9});
  EXPECT_EQ(g_dac_data, std::vector<uint8_t>(want.begin() + 27, want.begin() + 42));
  for (int c = 9; c <= 13; ++c)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(g_vga.dac_palette[c][k], want[size_t(3 * c + k)]) << c;
  // Four more frames make five turns of five colours, which restores the original order and writes
  // 75 DAC bytes in all.
  for (int n = 0; n < 4; ++n) render(3);
  EXPECT_EQ(kit_peek(kMasterSeg, 0, 768), master) << "back in place after five frames";
  EXPECT_EQ(g_dac_data.size(), 5u * 15u);
}

TEST_F(CycleTest, NextStagePhaseRotatesOnlyTheMasterPalette) {
  // In this phase the master palette rotates in memory, but nothing is written to the DAC ports.
  flowv::game_phase.set(flowv::kPhaseNextStage);
  render(3);
  EXPECT_EQ(rd8(kMasterSeg, 27), master[30]);
  EXPECT_TRUE(g_dac_index.empty());
  EXPECT_TRUE(g_dac_data.empty());
  EXPECT_EQ(write_mode(), 0);
}

// ---- wave layers ---------------------------------------------------------

// The strip shift: a triangle of 0..20 byte columns over 40 strips.
int triangle(int t) { return t <= 20 ? t : 40 - t; }

// Builds stage 4 and then refills the draw page with junk, because build may write to it. The
// strip blitter is intercepted so its arguments are recorded while blit_scroll_strip still does
// the drawing.
class WaveTest : public BackgroundTest {
 protected:
  void SetUp() override {
    BackgroundTest::SetUp();
    build(4);
    fill_page(kDraw, draw_junk);
    strips = &kit_intercept(kBlitImageSeg, 0x0721, 4);
    strips->action = [](CpuState *c) { blit_scroll_strip(farg16(c, 0), farg16(c, 1), farg16(c, 2), farg16(c, 3)); };
  }
  // Argument 2 of each strip call, in call order, which is the strip's shift in byte columns.
  std::vector<int> shifts() const {
    std::vector<int> s;
    for (const KitCall &call : strips->calls) s.push_back(call.args[2]);
    return s;
  }
  KitFake *strips = nullptr;
};

// Page A800h of this stage: sprite 5 repeated every 64 columns.
uint8_t wave_page(int x, int y) { return sprite_pixel(5, y, x % 64); }

TEST_F(WaveTest, MiddleBandWavesAndTheLayersScrollInFourPixelSteps) {
  struct Case {
    uint8_t phase;
    int16_t x0, x1;
  };
  // Scroll cases step by 4 pixels. 64 equals one repeat of the 64-column page pattern, so it must
  // look like 0.
  for (const Case &tc : {Case{0, 0, 0}, Case{13, 4, 8}, Case{20, 60, 56}, Case{39, 64, 64}}) {
    SCOPED_TRACE(int(tc.phase));
    SetUp();
    worldv::wave_phase.set(tc.phase);
    worldv::scenery_x(0).set(tc.x0);
    worldv::scenery_x(1).set(tc.x1);
    Picture before = page_picture(kDraw);
    render(4);

    Picture want(size_t(kW) * kH);
    // Rows 46..153 are the unscrolled page A800h. Row 154 keeps its pre-render content only as the
    // source that the last strip's bottom row reads from.
    for (int y = 46; y < 154; ++y)
      for (int x = 0; x < kW; ++x) want[size_t(y * kW + x)] = wave_page(x, y);
    for (int x = 0; x < kW; ++x) want[size_t(154 * kW + x)] = before[size_t(154 * kW + x)];
    // 27 strips of 4 rows cover rows 46..153. Strip k shifts by 4 * triangle((phase + k) % 40)
    // pixels and reads from old, so a strip's bottom row pulls from the unshifted row below.
    for (int k = 0; k < 27; ++k) {
      int s = 4 * triangle((tc.phase + k) % 40);
      Picture old = want;
      for (int y = 46 + 4 * k; y < 50 + 4 * k; ++y)
        for (int x = 0; x < kW; ++x) {
          uint8_t v;
          // For shift s, x below 320 - 2s reads x + s, the next s columns take the row's first s
          // pixels, and the last s take the start of the row below. Example with s 8: x 304..311
          // reads 0..7, and x 312..319 reads 0..7 of row y + 1.
          if (x < kW - 2 * s)
            v = old[size_t(y * kW + x + s)];
          else if (x < kW - s)
            v = old[size_t(y * kW + x - (kW - 2 * s))];
          else
            v = old[size_t((y + 1) * kW + x - (kW - s))];
          want[size_t(y * kW + x)] = v;
        }
    }
    struct Band {
      int top, rows;
      int16_t x;
    };
    // Rows 0..27 and 172..199 scroll by scenery_x(1), and rows 28..45 and 154..171 by
    // scenery_x(0). The band from 154 overwrites the row-154 source kept above.
    for (const Band &b : {Band{0, 28, tc.x1}, Band{28, 18, tc.x0}, Band{154, 18, tc.x0}, Band{172, 28, tc.x1}})
      for (int y = b.top; y < b.top + b.rows; ++y)
        for (int x = 0; x < kW; ++x) want[size_t(y * kW + x)] = wave_page(x + b.x, y);
    EXPECT_EQ(compare_pictures(page_picture(kDraw), want), 0);
    // The phase advances by one per frame and wraps from 39 to 0.
    EXPECT_EQ(worldv::wave_phase.get(), tc.phase == 39 ? 0 : tc.phase + 1);
    EXPECT_EQ(write_mode(), 0);
    EXPECT_EQ(map_mask(), 0x0F);
  }
}

TEST_F(WaveTest, StripShiftsFollowThePhase) {
  struct Case {
    uint8_t phase;
    std::vector<int> shifts;
  };
  // At phase 39 the first strip uses triangle(39) = 1, and the next uses (39 + 1) % 40 = 0 before
  // climbing again.
  const Case cases[] = {
      {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 19, 18, 17, 16, 15, 14}},
      {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 19, 18, 17, 16, 15, 14, 13}},
      {20, {20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6}},
      {39, {1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 19, 18, 17, 16, 15}},
  };
  for (const Case &tc : cases) {
    SCOPED_TRACE(int(tc.phase));
    SetUp();
    worldv::wave_phase.set(tc.phase);
    render(4);
    EXPECT_EQ(shifts(), tc.shifts);
    for (size_t k = 0; k < strips->calls.size(); ++k) {
      // Strip k starts at row 46 + 4k, is 4 rows high, and targets the draw page.
      EXPECT_EQ(strips->calls[k].args[0], 46 + 4 * k);
      EXPECT_EQ(strips->calls[k].args[1], 4);
      EXPECT_EQ(strips->calls[k].args[3], kDraw);
    }
  }
}

TEST_F(WaveTest, BossShowsThePageWholeAndHoldsTheWave) {
  worldv::wave_phase.set(7);
  worldv::scenery_x(0).set(12);
  // With the boss state non-zero, this style copies page A800h whole, calls no strips and leaves
  // the phase at 7. Clearing the state lets the phase advance to 8.
  worldv::boss.state().set(1);
  fill_page(0xA800, back_pattern);
  render(4);
  EXPECT_EQ(compare_pictures(page_picture(kDraw), page_picture(0xA800)), 0);
  EXPECT_EQ(worldv::wave_phase.get(), 7);
  EXPECT_TRUE(strips->calls.empty());
  EXPECT_EQ(write_mode(), 0);
  worldv::boss.state().set(0);
  render(4);
  EXPECT_EQ(worldv::wave_phase.get(), 8);
}

// ---- bobbing water -------------------------------------------------------

TEST_F(BackgroundTest, WaterSinksByTheFrameCount) {
  struct Case {
    uint8_t frame;
    int sink;
  };
  // These cases fit the low four bits f of the frame count: the sink is 7 - f for f up to 7 and f
  // - 8 above that. For example, 255 has f 15 and sinks 7.
  for (const Case &tc : {Case{0, 7}, Case{3, 4}, Case{7, 0}, Case{8, 0}, Case{12, 4}, Case{15, 7}, Case{255, 7}}) {
    SCOPED_TRACE(int(tc.frame));
    SetUp();
    fill_page(0xA800, back_pattern);
    fill_page(0xAC00, sky_pattern);
    plyv::player_frame_count.set(tc.frame);
    render(5);
    Picture want(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint8_t v;
        // Rows above 110 are page A800h unchanged. The next sink rows show the sky page, and below
        // that page A800h is shifted down by sink rows.
        if (y < 110)
          v = back_pattern(x, y);
        else if (y < 110 + tc.sink)
          v = sky_pattern(x, y);
        else
          v = back_pattern(x, y - tc.sink);
        want[size_t(y * kW + x)] = v;
      }
    EXPECT_EQ(compare_pictures(page_picture(kDraw), want), 0);
  }
}

// ---- every style ---------------------------------------------------------

TEST_F(BackgroundTest, EveryStyleLeavesStoreModeAllPlanesAndTheDrawPage) {
  // Stages 0..5 are the drawing styles. 6 and FFh draw nothing but must still restore the
  // registers.
  for (uint8_t stage : {0, 1, 2, 3, 4, 5, 6, 0xFF}) {
    SCOPED_TRACE(int(stage));
    SetUp();
    sysv::palette.set(FarPtr{0, kMasterSeg});
    // Presets the graphics mode register to write mode 1 and the map mask to planes 0 and 1, so a
    // missing restore is visible.
    g_vga.gc[5] = 0x41;
    g_vga.seq[2] = 0x03;
    Picture before = page_picture(kDraw);
    render(stage);
    // 40h is write mode 0 with the other preset bit kept.
    EXPECT_EQ(g_vga.gc[5], 0x40);
    EXPECT_EQ(map_mask(), 0x0F);
    EXPECT_EQ(sysv::draw_page.get(), kDraw);
    if (stage > 5) {
      EXPECT_EQ(compare_pictures(page_picture(kDraw), before), 0) << "nothing drawn";
    }
  }
}

}  // namespace

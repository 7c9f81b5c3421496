/*
 * Times three parts of the VGA model: planar writes to the mode Y draw page, changes of the map
 * mask through port 0x3C5, and rendering the planes to an ARGB frame. prepare_mode_y resets the
 * VGA and leaves sequencer register 2 selected, which the first two benchmarks rely on.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "runtime/memory.h"
#include "runtime/ports.h"
#include "runtime/vga.h"

namespace {

constexpr uint16_t kDrawPage = 0xA400;
constexpr int kRowBytes = 80;
constexpr int kRows = 200;

void prepare_mode_y() {
  vga_reset(&g_vga);
  vga_kez_set_mode_y(&g_vga);
  // Selects sequencer register 2, the map mask, so each later write to 0x3C5 sets it.
  port_out8(0x3C4, 0x02);
}

// How the game fills the off-screen page: per plane one map-mask change,
// then that plane's bytes of a row through the memory rule.
void BM_ModeYPlaneWrites(benchmark::State &state) {
  prepare_mode_y();
  uint16_t row = 0;
  for (auto _ : state) {
    for (uint8_t plane = 0; plane < 4; ++plane) {
      // One bit per plane, so each pass of the inner loop reaches only that plane.
      port_out8(0x3C5, static_cast<uint8_t>(1u << plane));
      uint16_t base = static_cast<uint16_t>(row * kRowBytes);
      for (int x = 0; x < kRowBytes; ++x)
        wr8(kDrawPage, static_cast<uint16_t>(base + x), static_cast<uint8_t>(x + plane));
    }
    // Wraps at 200 rows, so base stays at most 199 * 80 = 15920.
    row = static_cast<uint16_t>((row + 1) % kRows);
  }
  // Four planes of 80 bytes: 320 writes per pass.
  state.SetItemsProcessed(state.iterations() * 4 * kRowBytes);
  benchmark::DoNotOptimize(g_vga.planes[0][0]);
}
BENCHMARK(BM_ModeYPlaneWrites);

void BM_MapMaskChange(benchmark::State &state) {
  prepare_mode_y();
  uint8_t mask = 1;
  for (auto _ : state) {
    port_out8(0x3C5, mask);
    // Cycles 1, 2, 4, 8, then back to 1.
    mask = static_cast<uint8_t>(mask == 8 ? 1 : mask << 1);
  }
  state.SetItemsProcessed(state.iterations());
  benchmark::DoNotOptimize(g_vga.seq[2]);
}
BENCHMARK(BM_MapMaskChange);

void BM_RenderFrame(benchmark::State &state) {
  prepare_mode_y();
  // Only the first component of each entry is set, kept within 0..63 by the mask.
  for (int i = 0; i < 256; ++i) g_vga.dac_palette[i][0] = static_cast<uint8_t>(i & 0x3F);
  for (auto &plane : g_vga.planes)
    for (int a = 0; a < kVgaPlaneSize; ++a) plane[a] = static_cast<uint8_t>(a * 7);
  int w = vga_width(&g_vga);
  int h = vga_height(&g_vga);
  // The frame is w * h values with no padding between rows.
  std::vector<uint32_t> frame(size_t(w) * h);
  for (auto _ : state) {
    vga_render_argb(&g_vga, frame.data(), w, w, h);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_RenderFrame);

}  // namespace

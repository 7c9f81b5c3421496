/*
 * Times drawing a screen of 32x32 sprites into the mode Y draw page, once by calling blit_sprite
 * from the host and once through the far-call dispatcher as guest code does. prepare must run
 * first: it resets memory and the VGA, sets page, clip and draw mode, and builds one sprite entry
 * in guest memory that every draw reuses.
 */
#include <benchmark/benchmark.h>

#include "runtime/blit.h"
#include "runtime/cpu.h"
#include "runtime/memory.h"
#include "runtime/ports.h"
#include "runtime/registry.h"
#include "runtime/vga.h"

namespace {

constexpr uint16_t kSpriteSize = 32;
constexpr uint16_t kEntrySeg = 0x3000;
constexpr uint16_t kEntryOff = 0x0000;
constexpr uint16_t kPixelSeg = 0x4000;
constexpr uint16_t kStackSeg = 0x7000;
constexpr uint16_t kStackTop = 0xFFF0;
constexpr uint16_t kEntrySprite = 0x002D;
constexpr int kScreenW = 320;
constexpr int kScreenH = 200;
// Ten across, seven down: the last row is cut by the bottom clip edge.
constexpr int kAcross = kScreenW / kSpriteSize;
// Rounds up: (200 + 31) / 32 = 7 rows, spanning 224 lines, while 320 / 32 = 10 columns fill the
// width exactly.
constexpr int kDown = (kScreenH + kSpriteSize - 1) / kSpriteSize;
constexpr int kScreenPixels = kScreenW * kScreenH;

// A 32x32 sprite with every pixel opaque (the dearest case) or with every
// other pixel transparent.
void prepare(bool holes) {
  mem_reset();
  vga_reset(&g_vga);
  vga_kez_set_mode_y(&g_vga);
  g_io.trace = nullptr;
  g_load_seg = 0x0800;
  blit_set_draw_page(0xA400);
  blit_set_clip(BlitClip{0, kScreenW, 0, kScreenH});
  blit_set_draw_mode(0);
  // Entry layout at 3000:0000: width at offset 0, height at 2, a zero word at 7, the pixel segment
  // at 9.
  wr16(kEntrySeg, kEntryOff, kSpriteSize);
  wr16(kEntrySeg, kEntryOff + 2, kSpriteSize);
  wr16(kEntrySeg, kEntryOff + 7, 0);
  wr16(kEntrySeg, kEntryOff + 9, kPixelSeg);
  // With holes, odd indices get 0; every other pixel gets 1 + i % 200, which is never 0 (i = 199
  // gives 200, i = 200 gives 1).
  for (uint16_t i = 0; i < kSpriteSize * kSpriteSize; ++i)
    wr8(kPixelSeg, i, holes && (i & 1) ? 0 : static_cast<uint8_t>(1 + i % 200));
}

// Segment in the high word, offset in the low: 0x30000000.
constexpr uint32_t kSpritePtr = (uint32_t(kEntrySeg) << 16) | kEntryOff;

void screenful_host() {
  // Positions step by 32 from 16, so the first sprite goes at (16, 16) and the last at (304, 208).
  for (int j = 0; j < kDown; ++j)
    for (int i = 0; i < kAcross; ++i)
      blit_sprite(kSpriteSize / 2 + i * kSpriteSize, kSpriteSize / 2 + j * kSpriteSize, kSpritePtr);
}

void BM_BlitSpriteScreenful(benchmark::State &state) {
  prepare(state.range(0) != 0);
  for (auto _ : state) {
    screenful_host();
    benchmark::ClobberMemory();
  }
  // Counts the 64000 screen pixels per pass, not the pixels of all 70 sprites.
  state.SetItemsProcessed(state.iterations() * kScreenPixels);
  state.counters["sprites"] = kAcross * kDown;
}
// Arg 0 draws the opaque sprite, arg 1 the one with holes.
BENCHMARK(BM_BlitSpriteScreenful)->Arg(0)->Arg(1)->ArgName("holes");

// The same screen as the game draws it: arguments pushed, far call through
// the dispatcher to the registered entry.
void BM_BlitSpriteScreenfulGuestCall(benchmark::State &state) {
  prepare(false);
  // The far table is emptied before the blitter registers, so the dispatcher finds only the
  // blitter's entries.
  far_clear();
  blit_10a7_register();
  CpuState c{};
  c.ss = kStackSeg;
  c.sp = kStackTop;
  c.cs = g_load_seg;
  for (auto _ : state) {
    for (int j = 0; j < kDown; ++j)
      for (int i = 0; i < kAcross; ++i)
        rt_call_args(&c, nullptr, kBlitImageSeg, kEntrySprite, 0,
                     {static_cast<uint16_t>(kSpriteSize / 2 + i * kSpriteSize),
                      static_cast<uint16_t>(kSpriteSize / 2 + j * kSpriteSize), kEntryOff, kEntrySeg});
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kScreenPixels);
}
BENCHMARK(BM_BlitSpriteScreenfulGuestCall);

}  // namespace

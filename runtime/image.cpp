/*
 * Builds g_game_image from tables of rows, each placing bytes at a seg:off linear address.
 * image_set_tables replaces the table list, which starts as kRuntimeImageRows, and marks the image
 * stale. image_build zero-fills the image and copies every row, then skips further work until the
 * tables change. image_layout_problem returns text for the first row that leaves the image,
 * touches the far data segment or overlaps another. The image_u8, u16 and u32 helpers give
 * little-endian bytes, and image_text adds the NUL.
 */
#include "runtime/image.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

uint8_t g_game_image[kGameImageBytes];

namespace {

std::vector<const ImageTable *> g_image_tables = {&kRuntimeImageRows};
bool g_image_built;

// seg * 16 + off, so 1234:0010 starts at 12350h.
uint32_t row_start(const ImageRow &r) { return (uint32_t(r.seg) << 4) + r.off; }
uint32_t row_end(const ImageRow &r) { return row_start(r) + static_cast<uint32_t>(r.bytes.size()); }

std::string row_text(const ImageRow &r) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s at %04X:%04X (%zu bytes)", r.name, r.seg, r.off, r.bytes.size());
  return buf;
}

std::string row_misplaced(const ImageRow &r) {
  constexpr uint32_t kFarStart = uint32_t(kImageFarDataSeg) << 4;
  constexpr uint32_t kFarEnd = uint32_t(kImageDataSeg) << 4;
  if (row_end(r) > kGameImageBytes) return row_text(r) + " leaves the image";
  // The far data segment spans kImageFarDataSeg to kImageDataSeg in paragraphs, end exclusive.
  if (row_start(r) < kFarEnd && row_end(r) > kFarStart) return row_text(r) + " lies in the far data segment";
  return {};
}

}  // namespace

std::vector<uint8_t> image_u8(uint8_t v) { return {v}; }

std::vector<uint8_t> image_u16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }

std::vector<uint8_t> image_text(const char *text) {
  std::vector<uint8_t> bytes(text, text + std::strlen(text));
  bytes.push_back(0);
  return bytes;
}

std::vector<uint8_t> image_u32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

void image_set_tables(const std::vector<const ImageTable *> &tables) {
  // An identical list keeps the image already built.
  if (tables == g_image_tables) return;
  g_image_tables = tables;
  g_image_built = false;
}

std::vector<const ImageRow *> image_rows() {
  std::vector<const ImageRow *> all;
  for (const ImageTable *t : g_image_tables)
    for (size_t i = 0; i < t->count; ++i) all.push_back(&t->rows[i]);
  return all;
}

std::string image_layout_problem(const std::vector<const ImageRow *> &rows) {
  for (const ImageRow *r : rows) {
    std::string p = row_misplaced(*r);
    if (!p.empty()) return p;
  }
  std::vector<const ImageRow *> sorted = rows;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const ImageRow *a, const ImageRow *b) { return row_start(*a) < row_start(*b); });
  // Once the rows are sorted by start, any overlap also shows between neighbours: if a row starts
  // inside an earlier one, the row right after that earlier one starts there too.
  for (size_t i = 1; i < sorted.size(); ++i)
    if (row_start(*sorted[i]) < row_end(*sorted[i - 1]))
      return row_text(*sorted[i - 1]) + " overlaps " + row_text(*sorted[i]);
  return {};
}

void image_build() {
  if (g_image_built) return;
  std::memset(g_game_image, 0, sizeof g_game_image);
  for (const ImageRow *r : image_rows()) {
    // A row outside the image is a mistake in a table; never write past it.
    if (row_end(*r) > kGameImageBytes) {
      std::fprintf(stderr, "image: %s\n", row_misplaced(*r).c_str());
      std::abort();
    }
    // Rows are copied in table order, so where rows overlap the later row's bytes win. Overlaps
    // and the far data segment are checked only by image_layout_problem.
    std::copy(r->bytes.begin(), r->bytes.end(), g_game_image + row_start(*r));
  }
  g_image_built = true;
}

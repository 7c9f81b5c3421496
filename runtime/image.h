// The built-in load image: zero except for the initialised guest data that
// each subsystem declares in one table of its own. The program hands its
// tables over with image_set_tables; the run time's own is kRuntimeImageRows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kGameImageBytes = 118640;
// Image segments of the layout every executable must share.
constexpr uint16_t kImageDataSeg = 0x1ADF;
constexpr uint16_t kImageFarDataSeg = 0x1682;
constexpr uint16_t kImageBlitSeg = 0x10A7;

// Bytes placed at image seg:off.
struct ImageRow {
  uint16_t seg;
  uint16_t off;
  const char *name;
  std::vector<uint8_t> bytes;
};

struct ImageTable {
  const char *owner;
  const ImageRow *rows;
  size_t count;
};

extern const ImageTable kRuntimeImageRows;

std::vector<uint8_t> image_u8(uint8_t v);
std::vector<uint8_t> image_u16(uint16_t v);
std::vector<uint8_t> image_u32(uint32_t v);
// A NUL-terminated text.
std::vector<uint8_t> image_text(const char *text);

extern uint8_t g_game_image[kGameImageBytes];

// The tables image_build assembles; until the first call, the run time's
// own alone. A different list makes the next image_build assemble again.
void image_set_tables(const std::vector<const ImageTable *> &tables);

// Assembles g_game_image from every table (once per list of tables).
void image_build();

// Every row of every table in the list.
std::vector<const ImageRow *> image_rows();
// The first row that leaves the image or lies in the far data segment (which
// the image holds zero), or the first two rows that overlap; empty when the
// layout is sound.
std::string image_layout_problem(const std::vector<const ImageRow *> &rows);

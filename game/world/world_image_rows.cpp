// Initialised data of the stage world in the built-in image: the enemy type
// table (first sprite, hit points, fire pattern and animation frame count of
// each of the 38 types), the tables of the turning movements, the star
// colours and the wave's phase.
#include <initializer_list>

#include "game/image_tables.h"

namespace {

struct EnemyTypeRow {
  uint16_t first_sprite;
  uint16_t hit_points;
  uint8_t fire_pattern;
  uint8_t frame_count;
};

constexpr EnemyTypeRow kEnemyTypes[] = {
    {0x34, 1, 0, 4},  // type 0x00
    {0x4B, 2, 1, 2},  // type 0x01
    {0x4F, 3, 4, 1},  // type 0x02
    {0x50, 5, 0, 2},  // type 0x03
    {0x52, 1, 4, 1},  // type 0x04
    {0x53, 1, 1, 1},  // type 0x05
    {0x54, 1, 0, 1},  // type 0x06
    {0x55, 1, 0, 1},  // type 0x07
    {0x56, 2, 1, 1},  // type 0x08
    {0x27, 2, 6, 2},  // type 0x09
    {0x29, 1, 0, 1},  // type 0x0A
    {0x2A, 2, 1, 1},  // type 0x0B
    {0x2B, 3, 4, 1},  // type 0x0C
    {0x2C, 5, 5, 1},  // type 0x0D
    {0x2D, 3, 4, 1},  // type 0x0E
    {0x2E, 1, 0, 2},  // type 0x0F
    {0x30, 1, 0, 1},  // type 0x10
    {0x31, 1, 0, 1},  // type 0x11
    {0x32, 2, 1, 2},  // type 0x12
    {0x38, 2, 1, 2},  // type 0x13
    {0x3A, 1, 0, 1},  // type 0x14
    {0x3B, 2, 1, 2},  // type 0x15
    {0x3D, 3, 4, 2},  // type 0x16
    {0x3F, 5, 0, 1},  // type 0x17
    {0x40, 1, 4, 1},  // type 0x18
    {0x41, 1, 1, 4},  // type 0x19
    {0x45, 1, 2, 4},  // type 0x1A
    {0x49, 50, 1, 1},  // type 0x1B
    {0x4A, 50, 1, 1},  // type 0x1C
    {0x07, 200, 3, 2},  // type 0x1D
    {0x09, 200, 3, 1},  // type 0x1E
    {0x0A, 200, 3, 1},  // type 0x1F
    {0x0B, 300, 7, 1},  // type 0x20
    {0x0C, 120, 9, 4},  // type 0x21
    {0x6D, 3, 10, 2},  // type 0x22
    {0xC5, 60, 10, 1},  // type 0x23
    {0x6A, 20, 14, 1},  // type 0x24
    {0x4D, 44, 7, 1},  // type 0x25
};

std::vector<uint8_t> enemy_type_bytes() {
  std::vector<uint8_t> out;
  for (const EnemyTypeRow &t : kEnemyTypes) {
    for (uint16_t w : {t.first_sprite, t.hit_points}) {
      out.push_back(static_cast<uint8_t>(w));
      out.push_back(static_cast<uint8_t>(w >> 8));
    }
    out.push_back(t.fire_pattern);
    out.push_back(t.frame_count);
  }
  return out;
}

std::vector<uint8_t> words(std::initializer_list<int16_t> ws) {
  std::vector<uint8_t> out;
  for (int16_t w : ws) {
    out.push_back(static_cast<uint8_t>(w));
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(w) >> 8));
  }
  return out;
}

// Movements 3, 4, 5: start, dx0, dy0, trigger, dx1, dy1.
std::vector<uint8_t> trigger_move_bytes() {
  return words({222, -4, 0, 40, -4, -3,  //
                222, -3, 0, 224, 0, 3,   //
                223, 0, 2, 225, 3, 0});
}

// Movements 6, 7, 8: start, dx0, dy0, t1, dx1, dy1, t2, dx2, dy2.
std::vector<uint8_t> timed_move_bytes() {
  return words({222, -4, 0, 40, 3, 3, 16, -5, 0,   //
                222, -3, 2, 32, 0, -2, 20, 3, 3,   //
                222, -3, 0, 40, 0, 0, 48, 3, 0});
}

const ImageRow kRows[] = {
    {kImageDataSeg, 0x010A, "wave_phase", image_u8(0)},
    {kImageDataSeg, 0x010C, "enemy_types", enemy_type_bytes()},
    {kImageDataSeg, 0x01F0, "trigger_move_table", trigger_move_bytes()},
    {kImageDataSeg, 0x0214, "timed_move_table", timed_move_bytes()},
    // Centre and arm colour of each star kind.
    {kImageDataSeg, 0x028E, "star_colours",
     {0xAE, 0xFD, 0xE9, 0xF8, 0x03, 0x22, 0x0E, 0xA0, 0x05, 0x03, 0x04, 0x33, 0x01, 0xE5}},
};

}  // namespace

const ImageTable kWorldImageRows = {"world", kRows, sizeof kRows / sizeof kRows[0]};

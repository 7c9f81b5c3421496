// Initialised data of the game flow in the built-in image.
#include "game/image_tables.h"

namespace {

constexpr uint8_t kFirstScreenTitle = 2;
constexpr uint16_t kTicksPerFrame = 4;
constexpr uint8_t kLevelNormal = 5;
constexpr uint8_t kShieldMiddle = 6;
constexpr size_t kWeaponNameBytes = 18;

// The special weapons' names, each in its zero-padded field.
std::vector<uint8_t> weapon_name_fields() {
  const char *names[] = {"SHADOW MISSILE", "FIRE COBRA", "FIRE BALL", "SEARCHING MISSILE", "SWEEPER"};
  std::vector<uint8_t> out;
  for (const char *n : names) {
    std::vector<uint8_t> field = image_text(n);
    field.resize(kWeaponNameBytes, 0);
    out.insert(out.end(), field.begin(), field.end());
  }
  return out;
}

const ImageRow kRows[] = {
    {kImageDataSeg, 0x0042, "frame_period", image_u16(kTicksPerFrame)},
    {kImageDataSeg, 0x0044, "screen_state", image_u8(kFirstScreenTitle)},
    {kImageDataSeg, 0x0046, "option_level", image_u8(kLevelNormal)},
    {kImageDataSeg, 0x0047, "option_shield", image_u8(kShieldMiddle)},
    // The name x of each special weapon, then a zero byte.
    {kImageDataSeg, 0x004A, "weapon_name_x", {103, 119, 123, 99, 131, 0}},
    {kImageDataSeg, 0x0050, "weapon_names", weapon_name_fields()},
    {kImageDataSeg, 0x16D8, "text_score_format", image_text("%lu0")},
    {kImageDataSeg, 0x16E0, "text_stage_format", image_text("STAGE %d")},
    {kImageDataSeg, 0x16EC, "text_shield_cell", image_text("~")},
    {kImageDataSeg, 0x16EE, "text_lives_format", image_text("%d")},
};

}  // namespace

const ImageTable kFlowImageRows = {"flow", kRows, sizeof kRows / sizeof kRows[0]};

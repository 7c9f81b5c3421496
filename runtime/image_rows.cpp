// Initialised data of the run time in the built-in image: the random seed,
// the game's own segment slots and the blitter's variables.
#include "runtime/image.h"

namespace {

constexpr uint16_t kAbsDataSeg = 0x22DF;
constexpr uint16_t kAbsFarDataSeg = 0x1E82;
constexpr uint16_t kShownPageB = 0xA400;
constexpr uint16_t kScreenWidth = 320;
constexpr uint16_t kScreenHeight = 200;

const ImageRow kRows[] = {
    {kImageBlitSeg, 0x000A, "draw_page", image_u16(kShownPageB)},
    {kImageBlitSeg, 0x000C, "x_min", image_u16(0)},
    {kImageBlitSeg, 0x000E, "x_max", image_u16(kScreenWidth)},
    {kImageBlitSeg, 0x0010, "y_min", image_u16(0)},
    {kImageBlitSeg, 0x0012, "y_max", image_u16(kScreenHeight)},
    {kImageBlitSeg, 0x0014, "draw_mode", image_u8(0)},
    {kImageDataSeg, 0x1518, "rand_seed", image_u32(1)},
    {kImageDataSeg, 0x1722, "data_seg_slot", image_u16(kAbsDataSeg)},
    {kImageDataSeg, 0x175E, "far_data_seg_slot", image_u16(kAbsFarDataSeg)},
};

}  // namespace

const ImageTable kRuntimeImageRows = {"runtime", kRows, sizeof kRows / sizeof kRows[0]};

// Initialised data of the run time in the built-in image: the random seed,
// the game's own segment slots and the blitter's variables.
#include "runtime/blit.h"
#include "runtime/image.h"

static_assert(kImageBlitSeg == kBlitImageSeg, "the blitter variables have one segment");

namespace {

constexpr uint16_t kAbsDataSeg = 0x22DF;
constexpr uint16_t kAbsFarDataSeg = 0x1E82;
constexpr uint16_t kShownPageB = 0xA400;
constexpr uint16_t kScreenWidth = 320;
constexpr uint16_t kScreenHeight = 200;

const ImageRow kRows[] = {
    {kImageBlitSeg, kBlitDrawPageOff, "draw_page", image_u16(kShownPageB)},
    {kImageBlitSeg, kBlitXMinOff, "x_min", image_u16(0)},
    {kImageBlitSeg, kBlitXMaxOff, "x_max", image_u16(kScreenWidth)},
    {kImageBlitSeg, kBlitYMinOff, "y_min", image_u16(0)},
    {kImageBlitSeg, kBlitYMaxOff, "y_max", image_u16(kScreenHeight)},
    {kImageBlitSeg, kBlitDrawModeOff, "draw_mode", image_u8(kDrawModeStored)},
    {kImageDataSeg, 0x1518, "rand_seed", image_u32(1)},
    {kImageDataSeg, 0x1722, "data_seg_slot", image_u16(kAbsDataSeg)},
    {kImageDataSeg, 0x175E, "far_data_seg_slot", image_u16(kAbsFarDataSeg)},
};

}  // namespace

const ImageTable kRuntimeImageRows = {"runtime", kRows, sizeof kRows / sizeof kRows[0]};

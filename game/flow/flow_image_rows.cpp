// Initialised data of the game flow in the built-in image.
#include "runtime/image.h"

namespace {

constexpr uint8_t kFirstScreenTitle = 2;
constexpr uint16_t kTicksPerFrame = 4;

const ImageRow kRows[] = {
    {kImageDataSeg, 0x0042, "frame_period", image_u16(kTicksPerFrame)},
    {kImageDataSeg, 0x0044, "screen_state", image_u8(kFirstScreenTitle)},
};

}  // namespace

const ImageTable kFlowImageRows = {"flow", kRows, sizeof kRows / sizeof kRows[0]};

// Initialised data of the game's system layer in the built-in image.
#include "runtime/image.h"

namespace {

const ImageRow kRows[] = {
    {kImageDataSeg, 0x1FF0, "builtin_name_0", image_text("ZPQ")},
    {kImageDataSeg, 0x1FF4, "builtin_name_1", image_text("WVT")},
    {kImageDataSeg, 0x1FF8, "builtin_name_2", image_text("QMX")},
    {kImageDataSeg, 0x1FFC, "builtin_name_3", image_text("VARNO KELDT")},
    {kImageDataSeg, 0x2008, "builtin_name_4", image_text("YRT")},
};

}  // namespace

const ImageTable kSystemImageRows = {"system", kRows, sizeof kRows / sizeof kRows[0]};

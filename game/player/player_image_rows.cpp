// Initialised data of the player ship and its weapons in the built-in image.
#include "game/image_tables.h"

namespace {

const ImageRow kRows[] = {
    // Voice clip per item kind 70h to 7Bh; 18 means no clip.
    {kImageDataSeg, 0x0276, "item_voice", {8, 9, 11, 12, 13, 14, 10, 18, 16, 18, 15, 17}},
};

}  // namespace

const ImageTable kPlayerImageRows = {"player", kRows, sizeof kRows / sizeof kRows[0]};

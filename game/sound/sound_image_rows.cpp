// Initialised data of the music and voice system in the built-in image.
#include "runtime/image.h"

namespace {

const ImageRow kRows[] = {
    {kImageDataSeg, 0x0B62, "voice_off", image_u8(1)},
};

}  // namespace

const ImageTable kSoundImageRows = {"sound", kRows, sizeof kRows / sizeof kRows[0]};

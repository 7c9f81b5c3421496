// The game's initialised guest data in the built-in image: one table per
// subsystem, defined in its *_image_rows.cpp and listed in image_tables.cpp.
#pragma once
#include <vector>

#include "runtime/image.h"

extern const ImageTable kSystemImageRows;
extern const ImageTable kFlowImageRows;
extern const ImageTable kWorldImageRows;
extern const ImageTable kSoundImageRows;
extern const ImageTable kPlayerImageRows;
extern const ImageTable kStoryImageRows;

// Every table the built-in image is made of, the run time's own included.
std::vector<const ImageTable *> game_image_tables();

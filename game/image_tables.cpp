/*
 * Collects the run time's image table and the six game subsystems' tables into one list.
 */
#include "game/image_tables.h"

std::vector<const ImageTable *> game_image_tables() {
  return {
      &kRuntimeImageRows,
      &kSystemImageRows,
      &kFlowImageRows,
      &kWorldImageRows,
      &kSoundImageRows,
      &kPlayerImageRows,
      &kStoryImageRows,
  };
}

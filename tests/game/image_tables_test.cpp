/*
 * Checks that the rows of the game's image tables report no layout problem.
 */
#include <gtest/gtest.h>

#include "game/image_tables.h"

namespace {

TEST(ImageTablesTest, RowsOfAllTablesFitWithoutOverlap) {
  image_set_tables(game_image_tables());
  EXPECT_EQ(image_layout_problem(image_rows()), "");
}

}  // namespace

#include <gtest/gtest.h>

#include "launcher/screen.h"

namespace {

// A button holds its top-left pixel and its last row and column, and not
// one pixel beyond any edge.
TEST(ScreenHitTest, ButtonEdges) {
  for (const LauncherButton &b : g_launcher_buttons) {
    EXPECT_EQ(screen_hit_test(b.x, b.y), b.id) << b.id;
    EXPECT_EQ(screen_hit_test(b.x + b.w - 1, b.y + b.h - 1), b.id) << b.id;
    EXPECT_NE(screen_hit_test(b.x + b.w, b.y), b.id) << b.id;
    EXPECT_NE(screen_hit_test(b.x, b.y + b.h), b.id) << b.id;
    EXPECT_NE(screen_hit_test(b.x - 1, b.y), b.id) << b.id;
    EXPECT_NE(screen_hit_test(b.x, b.y - 1), b.id) << b.id;
  }
}

TEST(ScreenHitTest, GapsAndOutsideHitNothing) {
  EXPECT_EQ(screen_hit_test(475, 140), 0);  // between BROWSE FOLDER and SELECT FILE
  EXPECT_EQ(screen_hit_test(162, 320), 0);  // between 1x and 2x
  EXPECT_EQ(screen_hit_test(-1, -1), 0);
  EXPECT_EQ(screen_hit_test(kScreenWidth, kScreenHeight), 0);
}

}  // namespace

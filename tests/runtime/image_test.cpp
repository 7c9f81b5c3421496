/*
 * Checks the built-in image tables. image_layout_problem returns an empty string for rows that
 * fit, or else a message naming a problem. image_build fills g_game_image so that only bytes
 * covered by some row are nonzero.
 */
#include <gtest/gtest.h>

#include "runtime/image.h"

namespace {

TEST(ImageTest, LayoutCheckFindsMisplacedRows) {
  const ImageRow seed{0x1ADF, 0x1518, "seed", image_u32(1)};
  const ImageRow clash{0x1ADF, 0x151B, "clash", image_u8(2)};
  const ImageRow after{0x1ADF, 0x151C, "after", image_u8(3)};
  const ImageRow far{0x1682, 0x0010, "far", image_u8(4)};
  const ImageRow tail{0x1CF6, 0x000F, "tail", image_u16(5)};
  EXPECT_EQ(image_layout_problem({&seed, &after}), "");
  // Rows are compared by address, not by the order they are passed in: seed's bytes 1518h to 151Bh
  // reach clash at 151Bh.
  EXPECT_EQ(image_layout_problem({&after, &clash, &seed}),
            "seed at 1ADF:1518 (4 bytes) overlaps clash at 1ADF:151B (1 bytes)");
  EXPECT_EQ(image_layout_problem({&far}), "far at 1682:0010 (1 bytes) lies in the far data segment");
  // 1CF6:000F is linear 1CF6Fh, so two bytes end at 1CF71h, past the 118640 (1CF70h) bytes of the
  // image.
  EXPECT_EQ(image_layout_problem({&tail}), "tail at 1CF6:000F (2 bytes) leaves the image");
}

TEST(ImageTest, BuiltImageHoldsTheRunTimeValues) {
  image_set_tables({&kRuntimeImageRows});
  image_build();
  auto at16 = [](uint32_t a) { return g_game_image[a] | (g_game_image[a + 1] << 8); };
  EXPECT_EQ(sizeof g_game_image, 118640u);
  EXPECT_EQ(at16(0x10A7A), 0xA400);  // draw_page
  EXPECT_EQ(at16(0x10A7E), 320);     // x_max
  EXPECT_EQ(at16(0x10A82), 200);     // y_max
  // Addresses from here on lie in the data segment 1ADFh, which starts at linear 1ADF0h.
  EXPECT_EQ(at16(0x1ADF0 + 0x1518), 1);
  EXPECT_EQ(at16(0x1ADF0 + 0x151A), 0);
  EXPECT_EQ(at16(0x1ADF0 + 0x1722), 0x22DF);
  EXPECT_EQ(at16(0x1ADF0 + 0x175E), 0x1E82);
  std::vector<bool> in_row(kGameImageBytes);
  for (const ImageRow *r : image_rows())
    for (size_t i = 0; i < r->bytes.size(); ++i) in_row[(r->seg << 4) + r->off + i] = true;
  size_t stray = 0;
  for (uint32_t a = 0; a < kGameImageBytes; ++a) stray += !in_row[a] && g_game_image[a] != 0;
  EXPECT_EQ(stray, 0u);
}

}  // namespace

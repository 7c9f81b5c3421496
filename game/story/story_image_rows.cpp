// Initialised data of the story sequences in the built-in image: the
// opening's texts and the table of far pointers to them. The words are
// stand-ins; each text keeps the length and line layout the typewriter
// lays out (lines of 36 characters filled with blanks, no word across a
// line end), so the timing and the places on screen are those of the game.
#include "game/image_tables.h"
#include "game/story/story_vars.h"

namespace {

// The data segment as the loaded program sees it (load segment 0800h).
constexpr uint16_t kAbsDataSeg = 0x22DF;

constexpr uint16_t kTextOffsets[storyv::kIntroTextCount] = {0x1F1F, 0x1952, 0x1F29, 0x1E1B, 0x1B5F, 0x1D5F, 0x1E63,
                                                            0x1AB4, 0x1E9F, 0x1ECC, 0x1DC0, 0x1CEB, 0x1C74};

std::vector<uint8_t> text_pointers() {
  std::vector<uint8_t> bytes;
  for (uint16_t off : kTextOffsets)
    for (uint16_t word : {off, kAbsDataSeg})
      for (uint8_t b : image_u16(word)) bytes.push_back(b);
  return bytes;
}

const ImageRow kRows[] = {
    {kImageDataSeg, storyv::intro_texts.loc.off, "intro_texts", text_pointers()},
    {kImageDataSeg, kTextOffsets[0], "intro_t0", image_text("Year 0000")},
    {kImageDataSeg, kTextOffsets[1], "intro_t1",
     image_text("Text one, line one.                 "
                "Text one, line two.                 "
                "Text one, line three.               "
                "Text one, line four.                "
                "End of text one...................")},
    {kImageDataSeg, kTextOffsets[2], "intro_t2", image_text("Aside....")},
    {kImageDataSeg, kTextOffsets[3], "intro_t3",
     image_text("Text three, line one.               "
                "End of text three..................")},
    {kImageDataSeg, kTextOffsets[4], "intro_t4",
     image_text("Text four, line one.                "
                "Text four, line two.                "
                "Text four, line three.              "
                "Text four, line four.               "
                "Text end...")},
    {kImageDataSeg, kTextOffsets[5], "intro_t5",
     image_text("Text five, line one.                "
                "Text five, line two.                "
                "End of text five........")},
    {kImageDataSeg, kTextOffsets[6], "intro_t6",
     image_text("Text six, line one.                 "
                "End of text six........")},
    {kImageDataSeg, kTextOffsets[7], "intro_t7",
     image_text("Text seven, line one.               "
                "Text seven, line two.               "
                "Text seven, line three.             "
                "Text seven, line four.              "
                "End of text seven.........")},
    {kImageDataSeg, kTextOffsets[8], "intro_t8",
     image_text("Text eight, line one.               "
                "End.....")},
    {kImageDataSeg, kTextOffsets[9], "intro_t9",
     image_text("Text nine, line one.                "
                "End....")},
    {kImageDataSeg, kTextOffsets[10], "intro_t10",
     image_text("Text ten, line one.                 "
                "Text ten, line two.                 "
                "End of text ten...")},
    {kImageDataSeg, kTextOffsets[11], "intro_t11",
     image_text("Text eleven, line one.              "
                "Text eleven, line two.              "
                "Text eleven, line three: KEZ        "
                "TORVIN.")},
    {kImageDataSeg, kTextOffsets[12], "intro_t12",
     image_text("Text twelve, line one.              "
                "Text twelve: KEZ TORVIN, line two.  "
                "Text twelve, line three.            "
                "Text end..")},
};

}  // namespace

const ImageTable kStoryImageRows = {"story", kRows, sizeof kRows / sizeof kRows[0]};

// Initialised data of the story sequences in the built-in image: the
// opening's and the ending's texts with the tables of far pointers to them,
// and the staff roll. The words of the stories are stand-ins; each text
// keeps the length and line layout the typewriter lays out (the opening's
// lines of 36 characters, the ending's of 40, filled with blanks, no word
// across a line end), so the timing and the places on screen are those of
// the game. So do the roll's rows that stand for people and firms.
#include <initializer_list>
#include <string>

#include "game/image_tables.h"
#include "game/story/story_vars.h"

namespace {

// The data segment as the loaded program sees it (load segment 0800h).
constexpr uint16_t kAbsDataSeg = 0x22DF;

constexpr uint16_t kTextOffsets[storyv::kIntroTextCount] = {0x1F1F, 0x1952, 0x1F29, 0x1E1B, 0x1B5F, 0x1D5F, 0x1E63,
                                                            0x1AB4, 0x1E9F, 0x1ECC, 0x1DC0, 0x1CEB, 0x1C74};
constexpr uint16_t kEndingTextOffsets[storyv::kEndingTextCount] = {0x1EF8, 0x1BFB, 0x1A05, 0x1F33};

template <size_t N>
std::vector<uint8_t> text_pointers(const uint16_t (&offsets)[N]) {
  std::vector<uint8_t> bytes;
  for (uint16_t off : offsets)
    for (uint16_t word : {off, kAbsDataSeg})
      for (uint8_t b : image_u16(word)) bytes.push_back(b);
  return bytes;
}

// Line widths of the typewriter: the opening's and the ending's.
constexpr size_t kIntroLine = 36, kEndingLine = 40;

// A text as the typewriter lays it out: every line but the last filled
// with blanks to the width.
std::vector<uint8_t> laid_out(size_t width, std::initializer_list<const char *> lines) {
  std::string text;
  for (const char *line : lines) {
    text.resize((text.size() + width - 1) / width * width, ' ');
    text += line;
  }
  return image_text(text.c_str());
}

// Roll colours by the kind of row.
constexpr uint8_t kHeading = 0x4F, kRole = 0x03, kMaker = 0x8F, kPerson = 0x1F, kBlank = 0x00;

struct RollRow {
  const char *text;
  uint8_t colour;
};

// A blank row is one blank drawn in the background's colour.
const RollRow kStaffRoll[storyv::kRollRows] = {
    {"STAFF", kHeading},
    {" ", kBlank},
    {"DIRECTOR", kRole},
    {"VARNO KELDT", kMaker},
    {"SUB DIRECTOR", kRole},
    {"NAME 05", kPerson},
    {"PROGRAMMER", kRole},
    {"NAME 07", kPerson},
    {"GRAPHIC DESIGNER", kRole},
    {"NAME 09", kPerson},
    {"MUSIC COMPOSER", kRole},
    {"NAME 11", kPerson},
    {"NAME 12", kPerson},
    {"MUSIC ARRANGER", kRole},
    {"NAME 14", kPerson},
    {"STORY", kRole},
    {"NAME 16", kPerson},
    {"DEMO STORY", kRole},
    {"NAME 18", kPerson},
    {"TECHNICAL SUPPORT", kRole},
    {"NAME 20", kPerson},
    {"STAGE EDIT", kRole},
    {"NAME 22", kPerson},
    {"NAME 23", kPerson},
    {"INSTALL PROGRAM", kRole},
    {"NAME 25", kPerson},
    {"TEST PLAYER", kRole},
    {"NAME 27", kPerson},
    {"NAME 28", kPerson},
    {"NAME 29", kPerson},
    {"COOK", kRole},
    {"NAME 31", kPerson},
    {"USER SUPPORT", kRole},
    {"NAME 33", kPerson},
    {"NAME 34", kPerson},
    {"NAME 35", kPerson},
    {" ", kBlank},
    {"SPECIAL THANKS", kRole},
    {"NAME 38", kPerson},
    {"NAME 39", kPerson},
    {"THANKS LINE, A GROUP OF FIRMS", kPerson},
    {" ", kBlank},
    {"VARNO  KELDT  1992", kMaker},
    {"PRESENT", kMaker},
    {" ", kBlank},
    {"DEDICATION, FIRST LINE...............", kPerson},
    {"DEDICATION, SECOND LINE.............", kPerson},
    {"DEDICATION, THIRD LINE...............", kPerson},
    {" ", kBlank},
    {" ", kBlank},
    {"THE  END", kRole},
};

// Each row's text, zeros behind it up to its colour byte.
std::vector<uint8_t> staff_roll() {
  std::vector<uint8_t> bytes;
  for (const RollRow &row : kStaffRoll) {
    std::string text(row.text);
    text.resize(storyv::kRollTextBytes, '\0');
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(row.colour);
  }
  return bytes;
}

const ImageRow kRows[] = {
    {kImageDataSeg, storyv::intro_texts.loc.off, "intro_texts", text_pointers(kTextOffsets)},
    {kImageDataSeg, kTextOffsets[0], "intro_t0", laid_out(kIntroLine, {"Year 0000"})},
    {kImageDataSeg, kTextOffsets[1], "intro_t1",
     laid_out(kIntroLine, {"Text one, line one.", "Text one, line two.", "Text one, line three.",
                           "Text one, line four.", "End of text one..................."})},
    {kImageDataSeg, kTextOffsets[2], "intro_t2", laid_out(kIntroLine, {"Aside...."})},
    {kImageDataSeg, kTextOffsets[3], "intro_t3",
     laid_out(kIntroLine, {"Text three, line one.", "End of text three.................."})},
    {kImageDataSeg, kTextOffsets[4], "intro_t4",
     laid_out(kIntroLine, {"Text four, line one.", "Text four, line two.", "Text four, line three.",
                           "Text four, line four.", "Text end..."})},
    {kImageDataSeg, kTextOffsets[5], "intro_t5",
     laid_out(kIntroLine, {"Text five, line one.", "Text five, line two.", "End of text five........"})},
    {kImageDataSeg, kTextOffsets[6], "intro_t6",
     laid_out(kIntroLine, {"Text six, line one.", "End of text six........"})},
    {kImageDataSeg, kTextOffsets[7], "intro_t7",
     laid_out(kIntroLine, {"Text seven, line one.", "Text seven, line two.", "Text seven, line three.",
                           "Text seven, line four.", "End of text seven........."})},
    {kImageDataSeg, kTextOffsets[8], "intro_t8", laid_out(kIntroLine, {"Text eight, line one.", "End....."})},
    {kImageDataSeg, kTextOffsets[9], "intro_t9", laid_out(kIntroLine, {"Text nine, line one.", "End...."})},
    {kImageDataSeg, kTextOffsets[10], "intro_t10",
     laid_out(kIntroLine, {"Text ten, line one.", "Text ten, line two.", "End of text ten..."})},
    {kImageDataSeg, kTextOffsets[11], "intro_t11",
     laid_out(kIntroLine,
              {"Text eleven, line one.", "Text eleven, line two.", "Text eleven, line three: KEZ", "TORVIN."})},
    {kImageDataSeg, kTextOffsets[12], "intro_t12",
     laid_out(kIntroLine, {"Text twelve, line one.", "Text twelve: KEZ TORVIN, line two.", "Text twelve, line three.",
                           "Text end.."})},
    {kImageDataSeg, storyv::ending_texts.loc.off, "ending_texts", text_pointers(kEndingTextOffsets)},
    {kImageDataSeg, kEndingTextOffsets[0], "ending_e0",
     laid_out(kEndingLine, {"Ending text zero, one centred line...."})},
    {kImageDataSeg, kEndingTextOffsets[1], "ending_e1",
     laid_out(kEndingLine, {"Ending text one, line one.", "Ending text one, line two.",
                            "Ending text one, line three............."})},
    {kImageDataSeg, kEndingTextOffsets[2], "ending_e2",
     laid_out(kEndingLine, {"Text two KEZ TORVIN, line one.", "Ending text two, line two.",
                            "Ending text two, line three.", "End of text two"})},
    {kImageDataSeg, kEndingTextOffsets[3], "ending_e3", laid_out(kEndingLine, {"? ? ?"})},
    {kImageDataSeg, storyv::staff_roll.loc.off, "staff_roll", staff_roll()},
};

}  // namespace

const ImageTable kStoryImageRows = {"story", kRows, sizeof kRows / sizeof kRows[0]};

// Initialised data of the game's system layer in the built-in image.
#include <cstring>

#include "game/image_tables.h"

namespace {

// Marks Johab field values with no jamo; the text code checks for this byte before it indexes a
// glyph set.
constexpr uint8_t X = 0xFF;  // the field value has no jamo

// Copies the characters without their terminating NUL.
std::vector<uint8_t> image_chars(const char *text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

// Offsets follow from byte counts: the ten unterminated top-row letters end at 0x0256, where the
// home row starts, and nine letters plus a NUL reach 0x0260 and then 0x026A. Each jamo index holds
// 32 entries, one per 5-bit field value, hence the 0x20 steps. Names take their length plus one,
// so "VARNO KELDT" at 0x1FFC ends at 0x2008.
const ImageRow kRows[] = {
    // Character rows of the scan-code-to-character routine; the first and
    // last have no terminator.
    {kImageDataSeg, 0x024C, "key_row_top", image_chars("qwertyuiop")},
    {kImageDataSeg, 0x0256, "key_row_home", image_text("asdfghjkl")},
    {kImageDataSeg, 0x0260, "key_row_bottom", image_text("zxcvbnm,.")},
    {kImageDataSeg, 0x026A, "key_row_digits", image_chars("1234567890-=")},
    {kImageDataSeg, 0x0B64, "jamo_initial_index",
     {X, X, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
      0x0E, 0x0F, 0x10, 0x11, 0x12, X, X, X, X, X, X, X, X, X, X, X}},
    {kImageDataSeg, 0x0B84, "jamo_medial_index",
     {X, X, X, 0x00, 0x01, 0x02, 0x03, 0x04, X, X, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
      X, X, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, X, X, 0x11, 0x12, 0x13, 0x14, X, X}},
    {kImageDataSeg, 0x0BA4, "jamo_final_index",
     {X, X, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
      0x0E, 0x0F, X, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, X, X}},
    {kImageDataSeg, 0x18E0, "editor_cursor", image_text("*")},
    {kImageDataSeg, 0x18E2, "editor_eraser", image_text(" ")},
    {kImageDataSeg, 0x1FF0, "builtin_name_0", image_text("ZPQ")},
    {kImageDataSeg, 0x1FF4, "builtin_name_1", image_text("WVT")},
    {kImageDataSeg, 0x1FF8, "builtin_name_2", image_text("QMX")},
    {kImageDataSeg, 0x1FFC, "builtin_name_3", image_text("VARNO KELDT")},
    {kImageDataSeg, 0x2008, "builtin_name_4", image_text("YRT")},
};

}  // namespace

// The row count comes from the array's size, so a row added above needs no other change here.
const ImageTable kSystemImageRows = {"system", kRows, sizeof kRows / sizeof kRows[0]};

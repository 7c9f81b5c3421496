// "vsprite.pat": 208 sprites drawn from simple shapes, gradients and text,
// some stored raw and some run-length packed, with the directory at the end.
#include "gen_data.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Ids run 0..207 with no gaps, and each must fall inside one kSprites range or design_of aborts.
// The directory at the end of the file then takes 208 × 6 = 1248 bytes.
constexpr int kSpriteCount = 208;
// A packed form longer than this is dropped and the sprite is stored raw. The only exception is
// the oversized variant.
constexpr int kWorkBuffer = 64000; // the game's buffer for one packed sprite
// Sprite 38 is a 320x200 picture. Since 38 % 4 is 2, it is stored packed, which lets the oversized
// variant pad it.
constexpr int kOversizedSprite = 38;
// A packet's count sits in the low seven bits of its first byte, so one packet covers at most 127
// pixels. A literal's count byte therefore never has kRunBit set.
constexpr int kMaxPacket = 127;
constexpr uint8_t kRunBit = 0x80;
// Brightest grey, index 31. kShadow is the second-darkest grey, 17, used for text shadows and blob
// eyes.
constexpr uint8_t kWhite = kGrey + 15;
constexpr uint8_t kShadow = kGrey + 1;

// Pixels are stored row by row, w × h bytes, with (x, y) at y * w + x. Colour 0 is the untouched
// background.
struct Canvas {
    int w, h;
    Bytes px;
};

// Writes outside the canvas are dropped, so callers may pass off-canvas or negative coordinates,
// such as centred text wider than the sprite.
void put(Canvas &c, int x, int y, uint8_t colour)
{
    if (x >= 0 && y >= 0 && x < c.w && y < c.h)
        c.px[size_t(y) * c.w + x] = colour;
}

// A zero or negative width or height draws nothing.
void fill_rect(Canvas &c, int x0, int y0, int w, int h, uint8_t colour)
{
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++)
            put(c, x, y, colour);
}

// Four one-pixel edges. With w or h of 1 the edges overlap into a single line.
void frame_rect(Canvas &c, int x0, int y0, int w, int h, uint8_t colour)
{
    fill_rect(c, x0, y0, w, 1, colour);
    fill_rect(c, x0, y0 + h - 1, w, 1, colour);
    fill_rect(c, x0, y0, 1, h, colour);
    fill_rect(c, x0 + w - 1, y0, 1, h, colour);
}

// The ellipse inscribed in the rectangle, in integers only.
bool in_ellipse(int x, int y, int w, int h)
{
    // Doubled pixel-centre offsets from the centre keep everything integral: (dx/w)² + (dy/h)² ≤
    // 1, multiplied through by w²h². For w = h = 6: pixel (0,0) gives 900 + 900 = 1800 > 1296,
    // outside; pixel (0,2) gives 900 + 36 = 936, inside.
    long dx = 2L * x + 1 - w, dy = 2L * y + 1 - h;
    return dx * dx * h * h + dy * dy * w * w <= 1L * w * w * h * h;
}

void fill_ellipse(Canvas &c, int x0, int y0, int w, int h, uint8_t colour)
{
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (in_ellipse(x, y, w, h))
                put(c, x0 + x, y0 + y, colour);
}

// The small font is built on the first call and then reused through the function-local static.
const Bytes &glyphs()
{
    static const Bytes font = font_small();
    return font;
}

// Each glyph is scaled by an integer factor and advances 8 × scale pixels. Row r/scale and bit
// 0x80 >> col/scale select the source bit, so each font pixel becomes a scale × scale block.
void draw_text(Canvas &c, int x0, int y0, const std::string &text, uint8_t colour, int scale)
{
    for (size_t i = 0; i < text.size(); i++) {
        // For printable ASCII this is the character minus 20h, so ' ' is glyph 0 and '~' is glyph
        // 94.
        int k = (uint8_t(text[i]) - 0x20) % kGlyphCount;
        for (int r = 0; r < 8 * scale; r++)
            for (int col = 0; col < 8 * scale; col++)
                if (glyphs()[8 * k + r / scale] & (0x80 >> col / scale))
                    put(c, x0 + int(i) * 8 * scale + col, y0 + r, colour);
    }
}

// Centred text with a one-pixel shadow, as large as fits (at most 3x).
void draw_label(Canvas &c, const std::string &text, uint8_t colour)
{
    if (text.empty())
        return;
    // Example: "GAME OVER" on 160x40 gives min(3, 160/72 = 2, 40/8 = 5) = 2, so 144 × 16 pixels
    // drawn at (8, 12).
    int scale = std::min({3, c.w / (8 * int(text.size())), c.h / 8});
    // Text too wide for scale 1 still draws at scale 1. The start x goes negative and put clips
    // the overflow.
    scale = std::max(scale, 1);
    int x = (c.w - 8 * scale * int(text.size())) / 2;
    int y = (c.h - 8 * scale) / 2;
    // The shadow goes first, offset by one pixel, so the text drawn over it leaves only its
    // lower-right edge showing.
    draw_text(c, x + 1, y + 1, text, kShadow, scale);
    draw_text(c, x, y, text, colour, scale);
}

// Selects the drawing routine in sprite_draw.
enum class Style { picture, band, water, wave, blob, ship, shot, ring, box, label, panel, flame, heading, entries };

// One design covers ids first..last inclusive, and id - first is the frame number. How text is
// used depends on style: a label, one letter per frame for boxes, or '|'-separated entries.
struct SpriteDesign {
    int first, last;
    int w, h;
    Style style;
    int ramp;
    const char *text;
};

// Sizes follow the game's uses of each id: full-screen pictures where it
// draws pictures, the scenery sizes its renderer assumes, small objects for
// bullets, items and ships.
const SpriteDesign kSprites[] = {
    {0, 0, 80, 20, Style::band, kGreen, ""},
    {1, 1, 64, 14, Style::band, kGreen, ""},
    {2, 2, 40, 10, Style::band, kGreen, ""},
    {3, 3, 20, 6, Style::band, kGreen, ""},
    {4, 4, 320, 200, Style::water, kSky, "RIVER"},
    {5, 5, 64, 200, Style::wave, kBlue, ""},
    {6, 6, 320, 200, Style::picture, kPurple, "FORTRESS"},
    {7, 8, 48, 40, Style::blob, kRed, ""},
    {9, 9, 48, 40, Style::blob, kOrange, ""},
    {10, 10, 56, 40, Style::blob, kOlive, ""},
    {11, 11, 64, 48, Style::blob, kMagenta, ""},
    {12, 15, 40, 40, Style::blob, kPink, ""},
    {16, 16, 96, 80, Style::blob, kRed, "BOSS1"},
    {17, 17, 96, 96, Style::blob, kGreen, "BOSS2"},
    {18, 18, 112, 80, Style::blob, kPurple, "BOSS3"},
    {19, 19, 96, 72, Style::blob, kOrange, "BOSS4"},
    {20, 20, 120, 96, Style::blob, kTeal, "BOSS5"},
    {21, 21, 104, 88, Style::blob, kMagenta, "BOSS6"},
    {22, 22, 120, 96, Style::blob, kGrey, "HIT"},
    {23, 23, 48, 20, Style::panel, kSteel, ""},
    {24, 24, 80, 20, Style::band, kBrown, ""},
    {25, 25, 64, 14, Style::band, kBrown, ""},
    {26, 26, 40, 10, Style::band, kBrown, ""},
    {27, 27, 20, 6, Style::band, kBrown, ""},
    {28, 28, 320, 200, Style::picture, kBlue, "THE END"},
    {29, 29, 320, 200, Style::picture, kTeal, "SCENE 1"},
    {30, 30, 64, 48, Style::blob, kSteel, ""},
    {31, 31, 320, 200, Style::picture, kOrange, "SCENE 2"},
    {32, 32, 48, 32, Style::ship, kCyan, ""},
    {33, 33, 320, 200, Style::picture, kPurple, "SCENE 3"},
    {34, 37, 48, 24, Style::ship, kSteel, ""},
    {38, 38, 320, 200, Style::picture, kBlue, "KEZ TORVIN"},
    {39, 40, 24, 20, Style::blob, kGreen, ""},
    {41, 45, 20, 20, Style::blob, kOlive, ""},
    {46, 47, 28, 16, Style::blob, kTeal, ""},
    {48, 49, 20, 16, Style::blob, kOrange, ""},
    {50, 51, 24, 24, Style::blob, kPink, ""},
    {52, 55, 24, 20, Style::blob, kRed, ""},
    {56, 57, 28, 20, Style::blob, kCyan, ""},
    {58, 58, 20, 20, Style::blob, kPurple, ""},
    {59, 62, 24, 16, Style::blob, kYellow, ""},
    {63, 63, 32, 24, Style::blob, kMagenta, ""},
    {64, 64, 20, 20, Style::blob, kBrown, ""},
    {65, 68, 24, 24, Style::blob, kTeal, ""},
    {69, 72, 24, 20, Style::blob, kGreen, ""},
    {73, 74, 48, 16, Style::blob, kSteel, ""},
    {75, 76, 24, 20, Style::blob, kOrange, ""},
    {77, 77, 24, 24, Style::blob, kGrey, ""},
    {78, 78, 16, 16, Style::blob, kGrey, ""},
    {79, 79, 24, 24, Style::blob, kRed, ""},
    {80, 81, 28, 20, Style::blob, kPurple, ""},
    {82, 86, 20, 20, Style::blob, kCyan, ""},
    {87, 87, 6, 6, Style::ring, kRed, ""},
    {88, 88, 8, 8, Style::ring, kMagenta, ""},
    {89, 89, 16, 4, Style::shot, kRed, ""},
    {90, 91, 6, 6, Style::ring, kRed, ""},
    {92, 92, 8, 8, Style::ring, kYellow, ""},
    {93, 95, 8, 8, Style::ring, kOrange, ""},
    {96, 98, 24, 24, Style::ring, kOrange, ""},
    {99, 99, 48, 48, Style::ring, kYellow, ""},
    {100, 100, 16, 16, Style::ring, kYellow, ""},
    {101, 103, 8, 8, Style::ring, kBrown, ""},
    {104, 104, 240, 80, Style::panel, kBlue, "KEZ TORVIN"},
    {105, 105, 16, 14, Style::ship, kCyan, ""},
    {106, 108, 32, 24, Style::blob, kBrown, ""},
    {109, 110, 16, 16, Style::blob, kOlive, ""},
    {111, 111, 160, 40, Style::label, kRed, "GAME OVER"},
    {112, 123, 16, 16, Style::box, kGreen, "POMCFSWBLXHE"},
    {124, 124, 200, 100, Style::panel, kTeal, "DEMO DATA"},
    {125, 125, 200, 100, Style::panel, kPurple, "GENERATED"},
    {126, 126, 32, 16, Style::ship, kCyan, ""},
    {127, 127, 12, 4, Style::shot, kYellow, ""},
    {128, 128, 14, 4, Style::shot, kYellow, ""},
    {129, 129, 16, 6, Style::shot, kYellow, ""},
    {130, 130, 10, 6, Style::shot, kCyan, ""},
    {131, 131, 12, 9, Style::shot, kCyan, ""},
    {132, 132, 12, 12, Style::shot, kCyan, ""},
    {133, 140, 12, 12, Style::blob, kSteel, ""},
    {141, 145, 24, 12, Style::blob, kOrange, ""},
    {146, 146, 16, 16, Style::ring, kRed, ""},
    {147, 147, 16, 16, Style::blob, kGrey, ""},
    {148, 148, 12, 8, Style::shot, kGreen, ""},
    {149, 149, 16, 16, Style::ring, kCyan, ""},
    {150, 150, 32, 16, Style::ship, kCyan, ""},
    {151, 152, 40, 32, Style::ring, kSky, ""},
    {153, 153, 32, 16, Style::ship, kCyan, ""},
    {154, 154, 12, 10, Style::blob, kSteel, ""},
    {155, 155, 320, 200, Style::picture, kSteel, "OPTION"},
    {156, 156, 200, 80, Style::entries, kYellow, "START|OPTION"},
    {157, 157, 320, 100, Style::picture, kSky, "OPENING"},
    {158, 158, 320, 200, Style::picture, kBrown, "STORY A"},
    {159, 159, 120, 80, Style::blob, kOlive, "A"},
    {160, 160, 320, 200, Style::picture, kTeal, "STORY B"},
    {161, 161, 120, 80, Style::blob, kPink, "B"},
    {162, 162, 320, 200, Style::picture, kRed, "STORY C"},
    {163, 163, 240, 80, Style::panel, kBlue, "CARD 1"},
    {164, 164, 240, 80, Style::panel, kGreen, "CARD 2"},
    {165, 165, 240, 80, Style::panel, kMagenta, "CARD 3"},
    {166, 166, 320, 120, Style::picture, kSteel, "LAUNCH"},
    {167, 167, 64, 40, Style::ship, kSteel, ""},
    {168, 168, 96, 20, Style::panel, kGrey, ""},
    {169, 172, 64, 40, Style::flame, kOrange, ""},
    {173, 173, 320, 200, Style::picture, kPurple, "HIGH SCORES"},
    {174, 174, 160, 14, Style::panel, kSteel, ""},
    {175, 175, 16, 16, Style::label, kYellow, "1"},
    {176, 176, 160, 16, Style::label, kGrey, "SKYLINE"},
    {177, 177, 16, 16, Style::label, kYellow, "2"},
    {178, 178, 160, 16, Style::label, kGrey, "STAR FIELD"},
    {179, 179, 16, 16, Style::label, kYellow, "3"},
    {180, 180, 160, 16, Style::label, kGrey, "NIGHT SKY"},
    {181, 181, 16, 16, Style::label, kYellow, "4"},
    {182, 182, 160, 16, Style::label, kGrey, "RIVER"},
    {183, 183, 16, 16, Style::label, kYellow, "5"},
    {184, 184, 160, 16, Style::label, kGrey, "OCEAN"},
    {185, 185, 16, 16, Style::label, kYellow, "6"},
    {186, 186, 160, 16, Style::label, kGrey, "FORTRESS"},
    {187, 187, 64, 16, Style::label, kYellow, "STAGE"},
    {188, 188, 224, 64, Style::panel, kBlue, ""},
    {189, 189, 72, 96, Style::picture, kSteel, "T1"},
    {190, 190, 80, 100, Style::picture, kBrown, "T2"},
    {191, 191, 64, 80, Style::picture, kPurple, "T3"},
    {192, 192, 76, 90, Style::picture, kOlive, "T4"},
    {193, 193, 80, 64, Style::picture, kTeal, "T5"},
    {194, 194, 60, 100, Style::picture, kRed, "T6"},
    {195, 195, 70, 70, Style::picture, kBlue, "T7"},
    {196, 196, 200, 100, Style::heading, kSteel, "MAIN MENU"},
    {197, 199, 24, 24, Style::blob, kGrey, ""},
    {200, 200, 112, 24, Style::label, kCyan, "TORVIN"},
    {201, 201, 112, 24, Style::label, kCyan, "KEZ"},
    {202, 202, 96, 16, Style::panel, kGrey, "DEMO"},
    {203, 203, 320, 200, Style::picture, kSky, "INTERLUDE A"},
    {204, 204, 64, 48, Style::ship, kSteel, ""},
    {205, 205, 320, 200, Style::picture, kRed, "INTERLUDE B"},
    {206, 207, 64, 40, Style::ship, kOrange, ""},
};

// Linear search in which the first range containing the id wins. An uncovered id stops the
// generator before any file is written.
const SpriteDesign &design_of(int id)
{
    for (const SpriteDesign &s : kSprites)
        if (id >= s.first && id <= s.last)
            return s;
    std::fprintf(stderr, "kez-gen-data: no sprite design for id %d\n", id);
    std::abort();
}

// ramp is a ramp's first palette index. The clamp keeps shade arithmetic that goes below 0 or past
// 15 inside that ramp.
uint8_t ramp_shade(int ramp, int shade)
{
    return uint8_t(ramp + std::clamp(shade, 0, kRampShades - 1));
}

// A vertical gradient with stripes, a frame, a dithered foot (literal
// packets when packed) and the picture's name.
void draw_picture(Canvas &c, int ramp, const std::string &text)
{
    constexpr int kStripe = 25, kFoot = 4;
    for (int y = 0; y < c.h; y++) {
        // Shade falls from 15 at the top. For h = 200 the last row gives 15 - 199×12/200 = 4. Rows
        // with y % 25 == 24 become dark stripes at shade 2.
        uint8_t colour = y % kStripe == kStripe - 1 ? ramp_shade(ramp, 2) : ramp_shade(ramp, 15 - y * 12 / c.h);
        fill_rect(c, 0, y, c.w, 1, colour);
    }
    // The parity of x + y alternates shades 6 and 9 at every pixel, so no two neighbours match and
    // the run encoder finds no runs.
    for (int y = c.h - kFoot; y < c.h; y++)
        for (int x = 0; x < c.w; x++)
            put(c, x, y, ramp_shade(ramp, (x + y) % 2 ? 6 : 9));
    frame_rect(c, 0, 0, c.w, c.h, kWhite);
    // kYellow + 15 is the brightest yellow, the label colour used across these drawings.
    draw_label(c, text, kYellow + 15);
}

// Colours 9-13 in slanted bands below a sky: the stage background rotates
// those five colours, so the water flows.
void draw_water(Canvas &c, int ramp, const std::string &text)
{
    // For h = 200 the horizon is row 80. The sky shades from 15 at the top down to 15 - 79×10/80 =
    // 6 just above it.
    int horizon = c.h * 2 / 5;
    for (int y = 0; y < c.h; y++)
        for (int x = 0; x < c.w; x++) {
            // The band index steps every 4 rows and every 16 columns, so the bands slant. For
            // example (0,0) → 9, (16,0) → 10, (0,4) → 10, and (64,0) → 13.
            int water = kWaterFirst + (y / 4 + x / 16) % (kWaterLast - kWaterFirst + 1);
            put(c, x, y, y < horizon ? ramp_shade(ramp, 15 - y * 10 / horizon) : uint8_t(water));
        }
    draw_label(c, text, kYellow + 15);
}

// Folds v into a rise and fall. For period 32, t = 0..15 gives t, t = 16 gives 16, and t = 31
// gives 1.
int triangle(int v, int period)
{
    int t = v % period;
    return t < period / 2 ? t : period - t;
}

// Columns in 8-pixel stripes of shades 12 and 5, shifted sideways per row by triangle(y, 32), so
// the stripes zigzag down the sprite.
void draw_wave(Canvas &c, int ramp)
{
    for (int y = 0; y < c.h; y++)
        for (int x = 0; x < c.w; x++)
            put(c, x, y, ramp_shade(ramp, (x + triangle(y, 32)) / 8 % 2 ? 12 : 5));
}

// The top row is a highlight at shade 14. Below it, (x + y) / 4 alternates shades 10 and 5 in
// diagonal stripes four pixels wide.
void draw_band(Canvas &c, int ramp)
{
    for (int y = 0; y < c.h; y++)
        for (int x = 0; x < c.w; x++)
            put(c, x, y, ramp_shade(ramp, y == 0 ? 14 : (x + y) / 4 % 2 ? 10 : 5));
}

// An outlined ellipse with a dithered highlight and an eye that moves from
// frame to frame.
void draw_blob(Canvas &c, int ramp, int frame, const std::string &text)
{
    fill_ellipse(c, 0, 0, c.w, c.h, ramp_shade(ramp, 15));
    // The inner fill, inset one pixel, leaves the shade-15 ellipse as a one-pixel outline.
    fill_ellipse(c, 1, 1, c.w - 2, c.h - 2, ramp_shade(ramp, 8));
    // The highlight covers checkerboard pixels in the upper-left quarter. The -1 offsets test
    // against the inner ellipse, which starts at (1,1).
    for (int y = 1; y < c.h / 2; y++)
        for (int x = 1; x < c.w / 2; x++)
            if ((x + y) % 2 == 0 && in_ellipse(x - 1, y - 1, c.w - 2, c.h - 2))
                put(c, x, y, ramp_shade(ramp, 12));
    // The eye is w/8 wide (at least 1) and steps w/8 right per frame, cycling every four frames.
    // For w = 48, frame 2: a 6-pixel eye at x = 12 + 12 = 24.
    int eye = std::max(1, c.w / 8);
    fill_rect(c, c.w / 4 + (frame % 4) * c.w / 8, c.h / 2 - eye / 2, eye, eye, kShadow);
    draw_label(c, text, kYellow + 15);
}

// A wedge pointing right with a cockpit and an engine glow at its back.
void draw_ship(Canvas &c, int ramp, int frame)
{
    for (int x = 0; x < c.w; x++) {
        // Half-height shrinks linearly from h/2 at x = 0. For 48x32: x = 0 fills rows 0..31 and x
        // = 24 fills rows 8..23. At x = 47 half is 0, so only the shade-14 edge pixel at row 16 is
        // drawn.
        int half = (c.h / 2) * (c.w - x) / c.w;
        fill_rect(c, x, c.h / 2 - half, 1, 2 * half, ramp_shade(ramp, 9));
        put(c, x, c.h / 2 - half, ramp_shade(ramp, 14));
    }
    // The cockpit is at least 2x2, so even tiny ships get one.
    fill_ellipse(c, c.w / 3, c.h / 3, std::max(2, c.w / 4), std::max(2, c.h / 4), kCyan + 15);
    // The engine glow at the left edge cycles orange shades 8, 10, 12 and 14 over four frames.
    fill_rect(c, 0, c.h / 2 - c.h / 6, std::max(1, c.w / 16), std::max(1, c.h / 3), ramp_shade(kOrange, 8 + 2 * (frame % 4)));
}

void draw_shot(Canvas &c, int ramp)
{
    fill_rect(c, 0, 0, c.w, c.h, ramp_shade(ramp, 10));
    // The core line is one row, or two when the shot is taller than 4. For h = 6 it covers rows
    // 2–3; for h = 4 it covers row 2.
    fill_rect(c, 1, c.h / 2 - (c.h > 4), c.w - 2, 1 + (c.h > 4), ramp_shade(ramp, 15));
}

void draw_ring(Canvas &c, int ramp, int frame)
{
    // Each frame darkens the outer disc by two shades and the inner disc by one. For ids 93–95
    // that gives outer 10, 8, 6 and inner 15, 14, 13.
    fill_ellipse(c, 0, 0, c.w, c.h, ramp_shade(ramp, 10 - 2 * frame));
    fill_ellipse(c, c.w / 4, c.h / 4, c.w - c.w / 2, c.h - c.h / 2, ramp_shade(ramp, 15 - frame));
}

void draw_box(Canvas &c, int ramp, char letter)
{
    fill_rect(c, 0, 0, c.w, c.h, ramp_shade(ramp, 6));
    frame_rect(c, 0, 0, c.w, c.h, kWhite);
    draw_label(c, std::string(1, letter), kYellow + 15);
}

void draw_panel(Canvas &c, int ramp, const std::string &text)
{
    fill_rect(c, 0, 0, c.w, c.h, ramp_shade(ramp, 3));
    frame_rect(c, 0, 0, c.w, c.h, ramp_shade(ramp, 15));
    // The inner frame is skipped on panels 8 pixels or smaller in either direction, where it would
    // crowd the outer one.
    if (c.w > 8 && c.h > 8)
        frame_rect(c, 2, 2, c.w - 4, c.h - 4, ramp_shade(ramp, 10));
    draw_label(c, text, kYellow + 15);
}

// A panel with its name along the top, leaving the middle free for what
// the screen draws over it.
void draw_heading(Canvas &c, int ramp, const std::string &text)
{
    constexpr int kTop = 6;
    draw_panel(c, ramp, "");
    // Scale 1 with no shadow. "MAIN MENU" on a 200-wide panel starts at x = (200 - 72)/2 = 64.
    draw_text(c, (c.w - 8 * int(text.size())) / 2, kTop, text, kYellow + 15, 1);
}

// Menu entries, '|' between them, one under the other on a transparent
// field: the menu centres this sprite at (165, 100) and puts its cursor at
// x 120 and rows 77, 97, ...
void draw_entries(Canvas &c, int ramp, const std::string &text)
{
    constexpr int kLeft = 68, kFirstRow = 17, kRowStep = 20;
    int row = kFirstRow;
    // The loop runs while at ≤ size, so a trailing '|' or an empty string still yields one final
    // empty entry. When no '|' remains, find's npos is clamped to size, and at = size + 1 ends the
    // loop. "START|OPTION" puts START on row 17 and OPTION on row 37.
    for (size_t at = 0; at <= text.size();) {
        size_t bar = std::min(text.find('|', at), text.size());
        draw_text(c, kLeft, row, text.substr(at, bar - at), uint8_t(ramp + 15), 1);
        row += kRowStep;
        at = bar + 1;
    }
}

// Engine flames on a transparent field, growing from frame to frame.
void draw_flame(Canvas &c, int frame)
{
    // The outer flame grows by 2 in width and 1 in height per frame. On 64x40 it goes from 16x13
    // at frame 0 to 22x16 at frame 3, with a yellow core half that size.
    int fw = c.w / 4 + 2 * frame, fh = c.h / 3 + frame;
    fill_ellipse(c, 0, c.h / 2 - fh / 2, fw, fh, kOrange + 10);
    fill_ellipse(c, 0, c.h / 2 - fh / 4, fw / 2, fh / 2, kYellow + 15);
}

Canvas sprite_draw(int id)
{
    const SpriteDesign &s = design_of(id);
    // Zero-filled, so colour 0 stays wherever a style draws nothing.
    Canvas c{s.w, s.h, Bytes(size_t(s.w) * s.h, 0)};
    int frame = id - s.first;
    std::string text = s.text;
    switch (s.style) {
    case Style::picture: draw_picture(c, s.ramp, text); break;
    case Style::water: draw_water(c, s.ramp, text); break;
    case Style::wave: draw_wave(c, s.ramp); break;
    case Style::band: draw_band(c, s.ramp); break;
    case Style::blob: draw_blob(c, s.ramp, frame, text); break;
    case Style::ship: draw_ship(c, s.ramp, frame); break;
    case Style::shot: draw_shot(c, s.ramp); break;
    case Style::ring: draw_ring(c, s.ramp, frame); break;
    // Frame n takes letter n of the text, so ids 112..123 get 'P', 'O', 'M', and so on, one letter
    // each.
    case Style::box: draw_box(c, s.ramp, text[size_t(frame) % text.size()]); break;
    case Style::label: draw_label(c, text, uint8_t(s.ramp + 15)); break;
    case Style::panel: draw_panel(c, s.ramp, text); break;
    case Style::flame: draw_flame(c, frame); break;
    case Style::heading: draw_heading(c, s.ramp, text); break;
    case Style::entries: draw_entries(c, s.ramp, text); break;
    }
    return c;
}

// exact encodes every pixel. The overshoot tails encode all but the last pixel, then finish with a
// packet longer than the one pixel left.
enum class PackTail { exact, run_overshoot, literal_overshoot };

// Writes a count byte of 1..127 followed by the pixels. An empty list writes nothing, so no
// zero-length literal comes from here.
void flush_literal(Bytes &out, Bytes &lit)
{
    if (lit.empty())
        return;
    out.push_back(uint8_t(lit.size()));
    out.insert(out.end(), lit.begin(), lit.end());
    lit.clear();
}

// Runs of three or more become run packets, the rest literal packets.
void rle_encode(Bytes &out, const Bytes &px, size_t end)
{
    Bytes lit;
    size_t i = 0;
    while (i < end) {
        size_t run = 1;
        // Counts equal pixels from i, stopping at end, at 127 or at the first different value.
        while (i + run < end && run < kMaxPacket && px[i + run] == px[i])
            run++;
        // Pending literals are flushed first so pixel order is kept. Example: 5,5,5,5,7,8 becomes
        // 84h 05, then 02h 07 08.
        if (run >= 3) {
            flush_literal(out, lit);
            out.push_back(uint8_t(kRunBit | run));
            out.push_back(px[i]);
            i += run;
            continue;
        }
        // A run of 1 or 2 moves only one pixel into the literal; the next pass re-examines from
        // the following pixel.
        lit.push_back(px[i++]);
        if (lit.size() == kMaxPacket)
            flush_literal(out, lit);
    }
    flush_literal(out, lit);
}

// Optionally opens with the two empty packets and ends with a packet that
// reaches past the last pixel, which the decoder cuts off.
Bytes rle_pack(const Bytes &px, bool empty_packets, PackTail tail)
{
    Bytes out;
    // A literal of count 0, then a run of count 0 with value EEh. Neither covers any pixel.
    if (empty_packets)
        out.insert(out.end(), {0x00, kRunBit, 0xEE});
    // Every design has a positive size, so px.back() and px.size() - 1 are valid.
    size_t end = tail == PackTail::exact ? px.size() : px.size() - 1;
    rle_encode(out, px, end);
    // A run of 5 where one pixel remains; the decoder keeps one copy of the last pixel.
    if (tail == PackTail::run_overshoot)
        out.insert(out.end(), {uint8_t(kRunBit | 5), px.back()});
    // A literal of 3 holding the last pixel and two filler zeros, of which only the pixel counts.
    if (tail == PackTail::literal_overshoot)
        out.insert(out.end(), {0x03, px.back(), 0x00, 0x00});
    return out;
}

// Every fourth sprite raw, the others packed with the special packets spread
// over them.
Bytes sprite_store(int id, const Bytes &px, bool oversized)
{
    // An empty result means "store raw". This happens for ids 1, 5, 9, and so on.
    if (id % 4 == 1)
        return {};
    // By id % 8: 2 gets the empty packets, 4 the literal overshoot, 6 the run overshoot. 0, 3 and
    // 7 are packed plainly, and 1 and 5 are raw.
    PackTail tail = id % 8 == 6 ? PackTail::run_overshoot
                  : id % 8 == 4 ? PackTail::literal_overshoot
                                : PackTail::exact;
    Bytes packed = rle_pack(px, id % 8 == 2, tail);
    if (oversized && id == kOversizedSprite) {
        constexpr size_t kOversize = kWorkBuffer + 100;
        // Leading 00h bytes are zero-length literals, so the decoded pixels do not change while
        // the stored length becomes 64,100. The size_t subtraction assumes the packed form is
        // shorter than that.
        packed.insert(packed.begin(), kOversize - packed.size(), 0x00);
        return packed;
    }
    // Too long for the game's buffer, so the sprite falls back to raw storage.
    if (packed.size() > kWorkBuffer)
        return {};
    return packed;
}

} // namespace

Bytes sprite_file_build(bool oversized)
{
    // Sprite data are concatenated in id order, and the directory holds no offsets. A reader finds
    // each sprite by summing the earlier stored lengths, using w × h for raw entries.
    Bytes data, dir;
    for (int id = 0; id < kSpriteCount; id++) {
        Canvas c = sprite_draw(id);
        Bytes stored = sprite_store(id, c.px, oversized);
        const Bytes &written = stored.empty() ? c.px : stored;
        data.insert(data.end(), written.begin(), written.end());
        put16le(dir, unsigned(c.w));
        put16le(dir, unsigned(c.h));
        // Stored length 0 marks a raw sprite of w × h bytes. Every packed length is at most
        // 64,100, so it fits the 16-bit field.
        put16le(dir, unsigned(stored.size()));
    }
    // The directory follows all pixel data, so its last 1248 bytes end the file.
    data.insert(data.end(), dir.begin(), dir.end());
    return data;
}

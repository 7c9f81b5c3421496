// "kez.dat": palette, the four movement paths, the fonts and the jamo sets.
#include "gen_data.h"

namespace {

struct Rgb {
    uint8_t r, g, b;
};

constexpr int kBasicColours = 16;
const Rgb kBasic[kBasicColours] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {8, 16, 40},  {12, 24, 48}, {16, 32, 56},
    {24, 40, 60}, {32, 48, 60}, {60, 60, 21}, {60, 60, 60},
};

// Brightest shade of each ramp, in the order of the Ramp values; no component
// above 60, within the DAC's 0..63.
constexpr int kRampCount = 15;
const Rgb kRampTop[kRampCount] = {
    {60, 60, 60}, {60, 56, 16}, {60, 12, 8},  {60, 36, 8},  {16, 56, 16},
    {8, 48, 40},  {16, 56, 60}, {16, 24, 60}, {40, 16, 60}, {36, 48, 60},
    {60, 16, 48}, {60, 40, 48}, {44, 28, 12}, {40, 44, 12}, {36, 44, 52},
};

uint8_t shade(uint8_t top, int t)
{
    return uint8_t(top * (t + 1) / kRampShades);
}

struct Path {
    uint8_t count;
    std::vector<int> xs, ys;
};

// Enters at the right edge and zigzags to the left edge, then ends.
Path path_zigzag()
{
    constexpr int kSteps = 40, kStartX = 330, kStepX = 9, kMidY = 100, kPeriod = 20;
    Path p{kSteps, {}, {}};
    for (int i = 0; i < kSteps; i++) {
        int t = i % kPeriod;
        int tri = t < kPeriod / 2 ? t : kPeriod - t; // 0..10
        p.xs.push_back(kStartX - kStepX * i);
        p.ys.push_back(kMidY - 60 + 12 * tri);
    }
    return p;
}

// From the top right corner down to the bottom left, then ends.
Path path_swoop()
{
    constexpr int kSteps = 48, kStartX = 330, kStepX = 7, kStartY = 20, kDrop = 160;
    Path p{kSteps, {}, {}};
    for (int i = 0; i < kSteps; i++) {
        p.xs.push_back(kStartX - kStepX * i);
        p.ys.push_back(kStartY + kDrop * i * i / (kSteps * kSteps));
    }
    return p;
}

constexpr uint8_t kLoopFlag = 0x80;

// Up and down a fixed column across the ship's rows, again and again.
Path path_bounce()
{
    constexpr int kHalf = 16, kX = 250, kTop = 40, kStepY = 7;
    Path p{uint8_t(kLoopFlag | 2 * kHalf), {}, {}};
    for (int i = 0; i < 2 * kHalf; i++) {
        p.xs.push_back(kX);
        p.ys.push_back(kTop + kStepY * (i < kHalf ? i : 2 * kHalf - 1 - i));
    }
    return p;
}

// A diamond around a fixed point, flown again and again.
Path path_loop()
{
    constexpr int kEdgeSteps = 8, kCx = 200, kCy = 100, kRadius = 64;
    const int corner[5][2] = {{kRadius, 0}, {0, kRadius}, {-kRadius, 0}, {0, -kRadius}, {kRadius, 0}};
    Path p{uint8_t(kLoopFlag | 4 * kEdgeSteps), {}, {}};
    for (int e = 0; e < 4; e++)
        for (int i = 0; i < kEdgeSteps; i++) {
            p.xs.push_back(kCx + corner[e][0] + (corner[e + 1][0] - corner[e][0]) * i / kEdgeSteps);
            p.ys.push_back(kCy + corner[e][1] + (corner[e + 1][1] - corner[e][1]) * i / kEdgeSteps);
        }
    return p;
}

void put_path(Bytes &out, const Path &p)
{
    out.push_back(p.count);
    for (int x : p.xs)
        put16le(out, unsigned(x) & 0xFFFF);
    for (int y : p.ys)
        put16le(out, unsigned(y) & 0xFFFF);
}

void append(Bytes &out, const Bytes &part)
{
    out.insert(out.end(), part.begin(), part.end());
}

Bytes palette_build()
{
    Bytes out;
    for (const Rgb &c : kBasic)
        out.insert(out.end(), {c.r, c.g, c.b});
    for (const Rgb &top : kRampTop)
        for (int t = 0; t < kRampShades; t++)
            out.insert(out.end(), {shade(top.r, t), shade(top.g, t), shade(top.b, t)});
    return out;
}

} // namespace

void put16le(Bytes &out, unsigned v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32le(Bytes &out, uint32_t v)
{
    put16le(out, v & 0xFFFF);
    put16le(out, v >> 16);
}

void put16be(Bytes &out, unsigned v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void put32be(Bytes &out, uint32_t v)
{
    put16be(out, v >> 16);
    put16be(out, v & 0xFFFF);
}

// Paths 0 and 1 end, 2 and 3 loop.
Bytes kezdat_build()
{
    Bytes out = palette_build();
    put_path(out, path_zigzag());
    put_path(out, path_swoop());
    put_path(out, path_bounce());
    put_path(out, path_loop());
    append(out, font_small());
    append(out, font_large());
    append(out, jamo_sets());
    return out;
}

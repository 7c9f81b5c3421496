// "stage.dat" (six spawn scripts) and "score.dat" (the high-score table).
#include "gen_data.h"

#include <cstring>

namespace {

constexpr int kStages = 6, kLanes = 8, kSteps = 256;
constexpr int kLaneBytes = 2 * kSteps;
constexpr uint8_t kEmptyCell = 100;

// Waves every 12 steps; the last steps stay empty so that the screen clears
// and the boss comes.
constexpr int kFirstWave = 4, kWaveEvery = 12, kLastWaveStep = 228;
constexpr int kNormalTypes = 0x1B; // 0x00..0x1A fly in from the script
constexpr int kHeavyFirst = 0x1D, kHeavyTypes = 5, kHeavyStep = 200, kHeavyLane = 3;
constexpr int kDropShift = 5, kDropClasses = 5;
// Movements whose enemies leave the screen by themselves (11 is the zigzag
// path, which ends).
const uint8_t kMoves[] = {0, 2, 3, 4, 6, 7, 8, 11, 1, 5};
constexpr int kMoveCount = sizeof kMoves;

void set_cell(Bytes &rec, int lane, int step, uint8_t type, uint8_t move)
{
    if (step >= kSteps)
        return;
    rec[size_t(lane) * kLaneBytes + 2 * step] = type;
    rec[size_t(lane) * kLaneBytes + 2 * step + 1] = move;
}

// A wave is a column (one step, neighbouring lanes) or a line (one lane,
// every other step) of three to five enemies of one type.
void add_wave(Bytes &rec, int stage, int w)
{
    int step = kFirstWave + kWaveEvery * w;
    int count = 3 + w % 3;
    auto type = uint8_t((stage * 4 + w % 4) % kNormalTypes);
    uint8_t move = kMoves[(w + stage) % kMoveCount];
    int lane = (3 * w + stage) % (kLanes - count + 1);
    for (int i = 0; i < count; i++) {
        uint8_t m = move;
        if (w % 4 == 3 && i == count - 1)
            m = uint8_t(m | ((w / 4 % kDropClasses) + 1) << kDropShift);
        if (w % 2 == 0)
            set_cell(rec, lane + i, step, type, m);
        else
            set_cell(rec, lane + count / 2, step + 2 * i, type, m);
    }
}

Bytes stage_record(int stage, bool empty)
{
    Bytes rec(size_t(kLanes) * kLaneBytes, 0);
    for (int lane = 0; lane < kLanes; lane++)
        for (int step = 0; step < kSteps; step++)
            set_cell(rec, lane, step, kEmptyCell, 0);
    if (empty)
        return rec;
    for (int w = 0; kFirstWave + kWaveEvery * w <= kLastWaveStep; w++)
        add_wave(rec, stage, w);
    set_cell(rec, kHeavyLane, kHeavyStep, uint8_t(kHeavyFirst + stage % kHeavyTypes), 0);
    return rec;
}

struct ScoreRow {
    uint32_t score; // tens of points
    const char *name;
    uint8_t level;  // lives option 3, 5 or 7
};

constexpr int kScoreRows = 5, kNameBytes = 12, kScoreRecordBytes = 17;
const ScoreRow kScores[kScoreRows] = {
    {60000, "KEZ", 5}, {45000, "TORVIN", 5}, {30000, "ACE PILOT", 7}, {15000, "NOVA", 3}, {5000, "ROOKIE", 5},
};
const char kNameWithoutNul[] = "TWELVE CHARS"; // fills all 12 bytes

void put_score(Bytes &out, const ScoreRow &row, bool no_nul)
{
    put32le(out, row.score);
    char name[kNameBytes] = {};
    if (no_nul)
        std::memcpy(name, kNameWithoutNul, kNameBytes);
    else
        std::strncpy(name, row.name, kNameBytes - 1);
    out.insert(out.end(), name, name + kNameBytes);
    out.push_back(row.level);
}

} // namespace

Bytes stage_file_build(bool all_empty)
{
    Bytes out;
    for (int s = 0; s < kStages; s++) {
        Bytes rec = stage_record(s, all_empty);
        out.insert(out.end(), rec.begin(), rec.end());
    }
    return out;
}

Bytes score_file_build(ScoreVariant variant)
{
    Bytes out;
    for (int i = 0; i < kScoreRows; i++)
        put_score(out, kScores[i], variant == ScoreVariant::name_without_nul && i == 1);
    if (variant == ScoreVariant::one_record)
        out.resize(kScoreRecordBytes);
    return out;
}

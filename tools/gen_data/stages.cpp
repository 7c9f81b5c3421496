// "stage.dat" (six spawn scripts) and "score.dat" (the high-score table).
#include "gen_data.h"

#include <cstring>

namespace {

constexpr int kStages = 6, kLanes = 8, kSteps = 256;
constexpr int kLaneBytes = 2 * kSteps;
constexpr uint8_t kEmptyCell = 100;
constexpr int kDropShift = 5;

// Movement numbers as the enemy update knows them.
enum Move : uint8_t {
    kStraight = 0, kFromBehind = 1, kDrift = 2, kTurnAtAge = 3, kTurnPastShip = 4, kDropOnShip = 5,
    kTimed1 = 6, kTimed2 = 7, kTimed3 = 8, kHoming = 9, kEmerge = 10, kPathZigzag = 11, kPathSwoop = 12,
    kPathBounce = 13, kPathDiamond = 14, kFall = 16, kWithScenery = 17
};

// One representative per fire pattern of the small enemies: 0, 1, 2, 4,
// the two mines 5 and 6; the three rule-driven kinds fire nothing.
const uint8_t kFirers[] = {0x00, 0x01, 0x1A, 0x02, 0x0D, 0x09};
constexpr int kFirerCount = sizeof kFirers;
constexpr uint8_t kFaller = 0x22, kRider = 0x23, kEmerger = 0x24;
constexpr int kNormalTypes = 0x1B; // 0x00..0x1A fly in from the script
// One-hit types for the enemies that stay until something kills them.
const uint8_t kLightTypes[kStages] = {0x0A, 0x06, 0x10, 0x11, 0x14, 0x07};

// Every movement the script can give, once per stage; the two looping
// paths and the homing wave stay until shot or rammed, so they carry the
// item drops and come early enough to be dealt with before the boss.
const uint8_t kWaveMoves[] = {
    kStraight, kFromBehind, kHoming, kDrift, kTurnAtAge, kPathDiamond, kTurnPastShip, kDropOnShip,
    kPathBounce, kTimed1, kTimed2, kTimed3, kPathZigzag, kPathSwoop, kFall, kWithScenery, kEmerge, kStraight, kDrift,
};
constexpr int kWaveCount = sizeof kWaveMoves;
constexpr int kFirstWave = 4, kWaveEvery = 12; // last wave at step 220

// The heavy types: one of the three pattern-3 gunships, the pattern-7 and
// the cadence firer, at fixed steps between the waves.
struct Heavy {
    int step, lane;
    uint8_t type;
};
constexpr uint8_t kGunshipFirst = 0x1D, kBroadside = 0x20, kCadence = 0x21;

void set_cell(Bytes &rec, int lane, int step, uint8_t type, uint8_t move)
{
    if (step >= kSteps)
        return;
    rec[size_t(lane) * kLaneBytes + 2 * step] = type;
    rec[size_t(lane) * kLaneBytes + 2 * step + 1] = move;
}

bool stays_until_killed(uint8_t move)
{
    return move == kHoming || move == kPathBounce || move == kPathDiamond;
}

// The type of enemy i of wave w: the rule-driven kinds lead the waves of
// their movements, the staying waves are light, and the first waves of
// the others take each fire pattern in turn.
uint8_t wave_type(int stage, int w, int i, int &plain)
{
    uint8_t move = kWaveMoves[w];
    if (stays_until_killed(move))
        return kLightTypes[stage];
    if (i == 0 && move == kFall)
        return kFaller;
    if (i == 0 && move == kWithScenery)
        return kRider;
    if (i == 0 && move == kEmerge)
        return kEmerger;
    if (i == 0)
        plain++;
    int k = plain - 1;
    if (k < kFirerCount)
        return kFirers[(k + stage) % kFirerCount];
    return uint8_t((stage * 5 + k) % kNormalTypes);
}

// A wave is a column (one step, neighbouring lanes) or a line (one lane,
// every other step) of three to five enemies. The homing wave of five
// carries the drop classes 1 to 5, one each.
void add_wave(Bytes &rec, int stage, int w, int &plain)
{
    int step = kFirstWave + kWaveEvery * w;
    uint8_t move = kWaveMoves[w];
    bool drops = move == kHoming;
    int count = drops ? 5 : 3 + (w + stage) % 3;
    int lane = (3 * w + stage) % (kLanes - count + 1);
    for (int i = 0; i < count; i++) {
        uint8_t type = wave_type(stage, w, i, plain);
        auto m = uint8_t(drops ? move | (i + 1) << kDropShift : move);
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
    int plain = 0;
    for (int w = 0; w < kWaveCount; w++)
        add_wave(rec, stage, w, plain);
    const Heavy heavies[] = {
        {98, 1, uint8_t(kGunshipFirst + stage % 3)}, {146, 6, kBroadside}, {206, 2, kCadence}};
    for (const Heavy &h : heavies)
        set_cell(rec, h.lane, h.step, h.type, kStraight);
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

// "voice.dat": 18 Creative Voice Files back to back, each exactly as long as
// the game's clip size table says, holding generated tones.
#include "gen_data.h"

namespace {

constexpr int kVoiceClipCount = 18;
const uint16_t kVoiceSizes[kVoiceClipCount] = {
    17423, 14037, 16191, 17515, 17637, 17773, 19813, 16161, 6349,
    5603,  4233,  6855,  7237,  5823,  8131,  8155,  6521,  3533,
};

constexpr char kSignature[] = "Creative Voice File\x1A";
constexpr unsigned kHeaderBytes = 26, kVersion = 0x010A, kCheckBase = 0x1234;
constexpr uint8_t kTc11111Hz = 0xA6, kTc8000Hz = 0x83; // 1e6 / (256 - tc)
constexpr uint8_t kCodecPcm8 = 0;
constexpr uint8_t kEnd = 0, kSound = 1, kMore = 2, kSilence = 3, kRepeat = 6, kRepeatEnd = 7;
constexpr unsigned kSilenceSamples = 400, kBurstSamples = 200, kRepeats = 2;
// Block overheads of the three layouts below, header and end marker included.
constexpr unsigned kPlainOverhead = kHeaderBytes + 4 + 2 + 1;
constexpr unsigned kGapOverhead = kHeaderBytes + (4 + 2) + (4 + 3) + 4 + 1;
constexpr unsigned kBurstOverhead = kHeaderBytes + (4 + 2) + 4 + 4 + (4 + 2) + 1;

constexpr unsigned rate_hz_of(uint8_t tc)
{
    return 1000000 / (256 - tc);
}

void put_block(Bytes &out, uint8_t type, unsigned length)
{
    out.push_back(type);
    out.push_back(uint8_t(length));
    out.push_back(uint8_t(length >> 8));
    out.push_back(uint8_t(length >> 16));
}

// A triangle tone, its pitch set by the clip, cut into syllables.
void put_samples(Bytes &out, int clip, unsigned count, unsigned rate_hz)
{
    constexpr unsigned kSyllable = 2000, kVoiced = 1600, kGain = 3;
    unsigned period = rate_hz / (220 + 30 * unsigned(clip));
    for (unsigned i = 0; i < count; i++) {
        int t = int(i % period), p = int(period);
        int tri = t < p / 2 ? t * 128 / p - 32 : 96 - t * 128 / p;
        int amp = i % kSyllable < kVoiced ? int(kGain) : 0;
        out.push_back(uint8_t(0x80 + tri * amp));
    }
}

void put_sound(Bytes &out, int clip, unsigned count, uint8_t tc)
{
    put_block(out, kSound, 2 + count);
    out.push_back(tc);
    out.push_back(kCodecPcm8);
    put_samples(out, clip, count, rate_hz_of(tc));
}

void put_header(Bytes &out)
{
    for (size_t i = 0; i + 1 < sizeof kSignature; i++)
        out.push_back(uint8_t(kSignature[i]));
    put16le(out, kHeaderBytes);
    put16le(out, kVersion);
    put16le(out, (~kVersion + kCheckBase) & 0xFFFF);
}

// Three block layouts in turn: one sound block; sound, silence and more
// sound; a repeated burst followed by a sound block.
Bytes voice_clip_build(int clip)
{
    unsigned size = kVoiceSizes[clip];
    Bytes out;
    put_header(out);
    switch (clip % 3) {
    case 0:
        put_sound(out, clip, size - kPlainOverhead, kTc11111Hz);
        break;
    case 1: {
        unsigned first = (size - kGapOverhead) / 2;
        put_sound(out, clip, first, kTc11111Hz);
        put_block(out, kSilence, 3);
        put16le(out, kSilenceSamples - 1);
        out.push_back(kTc11111Hz);
        put_block(out, kMore, size - kGapOverhead - first);
        put_samples(out, clip, size - kGapOverhead - first, rate_hz_of(kTc11111Hz));
        break;
    }
    default:
        put_block(out, kRepeat, 2);
        put16le(out, kRepeats);
        put_block(out, kMore, kBurstSamples);
        put_samples(out, clip, kBurstSamples, rate_hz_of(kTc8000Hz));
        put_block(out, kRepeatEnd, 0);
        put_sound(out, clip, size - kBurstOverhead - kBurstSamples, kTc8000Hz);
        break;
    }
    out.push_back(kEnd);
    return out;
}

} // namespace

Bytes voice_file_build()
{
    Bytes out;
    for (int k = 0; k < kVoiceClipCount; k++) {
        Bytes clip = voice_clip_build(k);
        out.insert(out.end(), clip.begin(), clip.end());
    }
    return out;
}

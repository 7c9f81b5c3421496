// Song banks: 20 standard MIDI files per device, written here, scrambled
// with the bank XOR value.
#include "gen_data.h"

#include "game/sound/song_bank_format.h"

#include <algorithm>

namespace {

// 597 ticks per quarter at 1,024,000 us give the music timer divisor
// (1024 * 1194) / 597 = 2048, which divides the game's 4000h frame count, so
// game frames keep their pace while a song plays; the looping songs' second
// half runs at 768,000 us (divisor 1536).
constexpr unsigned kDivision = 597;
constexpr uint32_t kTempo = 1024000;
constexpr uint32_t kLoopTempo = 768000;
constexpr uint32_t kQuarter = kDivision;
constexpr uint32_t kTriplet = kDivision / 3;
constexpr uint32_t kMelodyGate = 180, kBassGate = 560;
constexpr uint8_t kNoteOff = 0x80, kNoteOn = 0x90, kControl = 0xB0, kProgram = 0xC0, kBend = 0xE0;
constexpr uint8_t kMeta = 0xFF, kSysex = 0xF0;
constexpr uint8_t kMetaText = 0x01, kMetaName = 0x03, kMetaEnd = 0x2F, kMetaTempo = 0x51;
constexpr uint8_t kMetaTimeSig = 0x58, kMetaKeySig = 0x59, kMetaSequencer = 0x7F;
constexpr int kSongCount = kSongBankSongs;
constexpr uint8_t kMelodyCh = 0, kBassCh = 1, kMidiDrumCh = 9, kFmKickCh = 6, kFmHatCh = 10;

struct SongPlan {
    uint8_t quarters;
    uint8_t tracks; // 1: format 0
    bool loops;     // as the game's own loop table has it
    const char *name;
};

const SongPlan kPlans[kSongCount] = {
    {3, 3, false, "Warning"}, {8, 1, true, "Boss"},      {4, 2, false, "Warp"},
    {4, 1, false, "Game Over"}, {8, 4, false, "Title"},  {8, 3, true, "Stage1"},
    {8, 1, true, "Stage2"},   {8, 4, true, "Stage3"},    {8, 1, true, "Stage4"},
    {8, 2, true, "Stage5"},   {8, 3, true, "Stage6"},    {6, 2, true, "Top Member"},
    {2, 1, false, "Logo 1"},  {6, 3, false, "Story 1"},  {6, 1, false, "Story 2"},
    {6, 2, false, "Story 3"}, {6, 4, false, "Launch"},   {8, 1, false, "Ending 1"},
    {8, 3, false, "Ending 2"}, {2, 2, false, "Logo 2"},
};

struct Event {
    uint32_t tick;
    int order; // within a tick: set-up, then note offs, then the rest
    Bytes bytes;
};
using Part = std::vector<Event>;

void add(Part &p, uint32_t tick, int order, Bytes bytes)
{
    p.push_back({tick, order, std::move(bytes)});
}

Bytes meta(uint8_t type, const Bytes &data)
{
    Bytes b(3 + data.size());
    b[0] = kMeta;
    b[1] = type;
    b[2] = uint8_t(data.size());
    std::copy(data.begin(), data.end(), b.begin() + 3);
    return b;
}

Bytes tempo_event(uint32_t us)
{
    return meta(kMetaTempo, {uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
}

Bytes fm_event(unsigned code, const Bytes &payload)
{
    Bytes data{0x00, 0x00, 0x3F, uint8_t(code >> 8), uint8_t(code)};
    data.insert(data.end(), payload.begin(), payload.end());
    return meta(kMetaSequencer, data);
}

// The 28 timbre values: 13 modulator, 13 carrier parameters, two waves.
Bytes fm_timbre(uint8_t voice, uint8_t mult, uint8_t feedback)
{
    return {voice,
            1, mult, feedback, 15, 2, 1, 4, 6, 24, 0, 0, 0, 1,
            0, 1, 0, 15, 3, 1, 3, 6, 0, 0, 0, 0, 1,
            0, 0};
}

constexpr unsigned kFmTimbre = 1, kFmRhythm = 2, kFmBendRange = 3, kFmUnknownCode = 4;

void setup_fm(Part &p, bool rhythm, bool extras)
{
    add(p, 0, 0, fm_event(kFmBendRange, {2}));
    add(p, 0, 0, fm_event(kFmRhythm, {uint8_t(rhythm)}));
    add(p, 0, 0, fm_event(kFmTimbre, fm_timbre(kMelodyCh, 1, 4)));
    add(p, 0, 0, fm_event(kFmTimbre, fm_timbre(kBassCh, 2, 2)));
    if (extras) {
        add(p, 0, 0, fm_event(kFmUnknownCode, {5}));
        add(p, 0, 0, meta(kMetaSequencer, {0x41, 0x10, 0x42, 0x12}));
    }
}

void setup_midi(Part &p, SongDevice device)
{
    Bytes gs_reset{kSysex, 10, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
    Bytes mt_reset{kSysex, 10, 0x41, 0x10, 0x16, 0x12, 0x7F, 0x00, 0x00, 0x00, 0x01, 0xF7};
    add(p, 0, 0, device == SongDevice::sc55 ? gs_reset : mt_reset);
    for (uint8_t ch : {kMelodyCh, kBassCh}) {
        add(p, 0, 0, {uint8_t(kProgram | ch), uint8_t(ch == kMelodyCh ? 80 : 33)});
        add(p, 0, 0, {uint8_t(kControl | ch), 7, 100});
        add(p, 0, 0, {uint8_t(kControl | ch), 10, uint8_t(ch == kMelodyCh ? 40 : 88)});
    }
}

bool has_drums(int song, SongDevice device)
{
    return device != SongDevice::speaker && song % 2 == 0;
}

Part conductor(int song, SongDevice device)
{
    const SongPlan &plan = kPlans[song];
    std::string name = plan.name;
    Part p;
    add(p, 0, 0, meta(kMetaName, Bytes(name.begin(), name.end())));
    add(p, 0, 0, meta(kMetaTimeSig, {4, 2, 24, 8}));
    add(p, 0, 0, meta(kMetaKeySig, {0, 0}));
    add(p, 0, 0, tempo_event(kTempo));
    if (device == SongDevice::fm)
        setup_fm(p, has_drums(song, device), song == 0);
    else if (device == SongDevice::speaker)
        add(p, 0, 0, fm_event(kFmBendRange, {2}));
    else
        setup_midi(p, device);
    if (plan.loops)
        add(p, plan.quarters * kQuarter / 2, 0, tempo_event(kLoopTempo));
    // A meta event between channel events, where running status must restart.
    add(p, 1, 0, meta(kMetaText, {'k', 'e', 'z'}));
    return p;
}

// Triplet notes up and down a major scale, released with note-on velocity 0
// so that running status carries them; a bend on every quarter.
Part melody(int song)
{
    const int scale[] = {0, 2, 4, 5, 7, 9, 11, 12};
    const SongPlan &plan = kPlans[song];
    Part p;
    uint8_t base = uint8_t(60 + song % 5);
    for (uint32_t k = 0; k < 3u * plan.quarters; k++) {
        uint8_t note = uint8_t(base + scale[(k * 3 + song) % 8]);
        add(p, k * kTriplet, 2, {uint8_t(kNoteOn | kMelodyCh), note, 100});
        add(p, k * kTriplet + kMelodyGate, 1, {uint8_t(kNoteOn | kMelodyCh), note, 0});
    }
    for (uint32_t q = 0; q < plan.quarters; q++)
        add(p, q * kQuarter, 0, {uint8_t(kBend | kMelodyCh), 0x00, uint8_t(q % 2 ? 0x48 : 0x40)});
    return p;
}

Part bass(int song)
{
    const SongPlan &plan = kPlans[song];
    Part p;
    for (uint32_t q = 0; q < plan.quarters; q++) {
        uint8_t note = uint8_t(36 + (song + (q % 2 ? 7 : 0)) % 12);
        add(p, q * kQuarter, 2, {uint8_t(kNoteOn | kBassCh), note, 90});
        add(p, q * kQuarter + kBassGate, 1, {uint8_t(kNoteOff | kBassCh), note, 64});
    }
    return p;
}

// A kick on every quarter and a hat on every triplet: the MIDI drum channel,
// or the FM chip's bass drum and hi-hat voices in rhythm mode.
Part drums(int song, SongDevice device)
{
    bool fm = device == SongDevice::fm;
    uint8_t kick = fm ? kFmKickCh : kMidiDrumCh, hat = fm ? kFmHatCh : kMidiDrumCh;
    Part p;
    for (uint32_t k = 0; k < 3u * kPlans[song].quarters; k++) {
        bool on_beat = k % 3 == 0;
        uint8_t ch = on_beat ? kick : hat, note = on_beat ? 36 : 42;
        add(p, k * kTriplet, 2, {uint8_t(kNoteOn | ch), note, 80});
        add(p, k * kTriplet + kTriplet / 2, 1, {uint8_t(kNoteOn | ch), note, 0});
    }
    return p;
}

void put_vlq(Bytes &out, uint32_t v)
{
    Bytes groups{uint8_t(v & 0x7F)};
    while (v >>= 7)
        groups.push_back(uint8_t(0x80 | (v & 0x7F)));
    out.insert(out.end(), groups.rbegin(), groups.rend());
}

// Leaves out a status byte equal to the previous channel status; meta and
// SysEx events cancel running status, so the next channel event repeats it.
Bytes track_bytes(Part events, uint32_t end_tick)
{
    std::stable_sort(events.begin(), events.end(), [](const Event &a, const Event &b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    Bytes out;
    uint32_t now = 0;
    uint8_t running = 0;
    for (const Event &e : events) {
        put_vlq(out, e.tick - now);
        now = e.tick;
        uint8_t status = e.bytes[0];
        bool channel = status < kSysex;
        size_t skip = channel && status == running ? 1 : 0;
        running = channel ? status : 0;
        out.insert(out.end(), e.bytes.begin() + long(skip), e.bytes.end());
    }
    put_vlq(out, end_tick - now);
    out.insert(out.end(), {kMeta, kMetaEnd, 0});
    return out;
}

// Parts go to tracks: one track (format 0) takes them all; otherwise the
// conductor has track 0 and the other parts fill the rest, the last track
// taking what is left.
std::vector<Part> song_tracks(int song, SongDevice device)
{
    std::vector<Part> parts{conductor(song, device), melody(song)};
    if (device != SongDevice::speaker)
        parts.push_back(bass(song));
    if (has_drums(song, device))
        parts.push_back(drums(song, device));
    size_t tracks = std::min<size_t>(kPlans[song].tracks, parts.size());
    std::vector<Part> out(tracks);
    for (size_t i = 0; i < parts.size(); i++) {
        Part &dst = out[tracks == 1 ? 0 : std::min(i, tracks - 1)];
        dst.insert(dst.end(), parts[i].begin(), parts[i].end());
    }
    return out;
}

} // namespace

Bytes song_build(int song, SongDevice device)
{
    std::vector<Part> tracks = song_tracks(song, device);
    uint32_t end = kPlans[song].quarters * kQuarter;
    Bytes out{'M', 'T', 'h', 'd'};
    put32be(out, 6);
    put16be(out, tracks.size() == 1 ? 0 : 1);
    put16be(out, unsigned(tracks.size()));
    put16be(out, kDivision);
    for (const Part &t : tracks) {
        Bytes body = track_bytes(t, end);
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        put32be(out, uint32_t(body.size()));
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

Bytes song_bank_build(SongDevice device)
{
    Bytes header, songs;
    for (int s = 0; s < kSongCount; s++) {
        Bytes song = song_build(s, device);
        put16le(header, unsigned(song.size()));
        for (uint8_t b : song)
            songs.push_back(uint8_t(b ^ kSongBankXor));
    }
    header.insert(header.end(), songs.begin(), songs.end());
    return header;
}

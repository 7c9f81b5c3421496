// Reads the generated demo data set back with readers of its own, written
// from the file formats, and checks every file.
#include "game/sound/song_bank_format.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// The nine files that each generator run writes. The variant tests require every one of them
// besides the spoiled file.
const char *const kGameFiles[] = {"kez.dat",  "vsprite.pat", "stage.dat",    "score.dat", "adlib.dat",
                                  "mt32.dat", "sc55.dat",    "internal.dat", "voice.dat"};

// An empty folder for one run of the generator, in the running test's
// scratch folder.
fs::path fresh_dir(const std::string &name)
{
    // create_directory leaves an existing folder as it is, so a second call with the same name in
    // one test reuses that folder.
    fs::path d = scratch_path(name);
    fs::create_directory(d);
    return d;
}

// The generator path and the folder are single-quoted for the shell, while args go in unquoted so
// several options can pass. Returns the exit code, or -1 when the process did not exit normally.
int run_generator(const fs::path &dir, const std::string &args = "")
{
    std::string cmd = std::string("'") + KEZ_BINARY_DIR + "/kez-gen-data' '" + dir.string() + "' " + args;
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Bytes read_file(const fs::path &path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Unchecked little-endian read of b[at] and b[at + 1]; callers keep both inside the buffer.
unsigned le16(const Bytes &b, size_t at)
{
    return b[at] | b[at + 1] << 8;
}

// Big-endian, the byte order of MIDI chunk headers.
uint32_t be32(const Bytes &b, size_t at)
{
    return uint32_t(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

unsigned be16(const Bytes &b, size_t at)
{
    return b[at] << 8 | b[at + 1];
}

// All TEST_F cases share one generator run. SetUpTestSuite makes and fills the folder, file()
// reads from it, and TearDownTestSuite destroys the ScratchDir, which removes or keeps the folder
// by whether the program has failed so far.
class GenData : public testing::Test {
protected:
    // One run serves the whole suite, in a scratch folder of the suite's own.
    static void SetUpTestSuite()
    {
        scratch_ = std::make_unique<ScratchDir>("kez_gen");
        dir_ = scratch_->path;
        ASSERT_EQ(run_generator(dir_), 0);
    }
    static void TearDownTestSuite() { scratch_.reset(); }
    static Bytes file(const char *name) { return read_file(dir_ / name); }
    static std::unique_ptr<ScratchDir> scratch_;
    static fs::path dir_;
};
std::unique_ptr<ScratchDir> GenData::scratch_;
fs::path GenData::dir_;

// Checks the copy kept in the build tree, not the suite's own run.
TEST_F(GenData, BuildTreeHoldsTheDemoSet)
{
    for (const char *name : kGameFiles)
        EXPECT_TRUE(fs::exists(fs::path(KEZ_BINARY_DIR) / "demo-data" / name)) << name;
}

// A second run into another folder must match the first byte for byte, so the output depends on
// nothing but the generator.
TEST_F(GenData, TwoRunsAreByteIdentical)
{
    fs::path again = fresh_dir("again");
    ASSERT_EQ(run_generator(again), 0);
    for (const char *name : kGameFiles)
        EXPECT_EQ(read_file(again / name), file(name)) << name;
}

// Both a made-up name and a missing- variant for a file outside the set must exit with 2.
TEST_F(GenData, UnknownVariantIsACommandLineError)
{
    fs::path d = fresh_dir("out");
    EXPECT_EQ(run_generator(d, "--variant no-such-thing"), 2);
    EXPECT_EQ(run_generator(d, "--variant missing-other.dat"), 2);
}

// ---- kez.dat ----

constexpr size_t kPaletteBytes = 768, kSmallFont = 760, kLargeFont = 1520;
// Size of the third glyph block: 4864 + 1344 + 2592 = 8800 bytes, which makes 275 glyphs of 32
// bytes each.
constexpr size_t kJamoBytes = 8 * 608 + 2 * 672 + 3 * 864;

// The four paths' count bytes as stored, top bit included, and the offset where the small font
// begins after them.
struct KezDat {
    std::vector<uint8_t> counts;
    size_t fonts_at;
};

// Walks the four path records after the palette. Each record is a count byte whose low seven bits
// give the number of 4-byte steps that follow it. For example, a count of 0x83 covers 1 + 4 * 3 =
// 13 bytes.
KezDat kez_paths(const Bytes &kez)
{
    KezDat k{{}, kPaletteBytes};
    for (int i = 0; i < 4; i++) {
        uint8_t count = kez.at(k.fonts_at);
        k.counts.push_back(count);
        k.fonts_at += 1 + 4 * (count & 0x7F);
    }
    return k;
}

TEST_F(GenData, KezDatPartsAndSizes)
{
    Bytes kez = file("kez.dat");
    KezDat k = kez_paths(kez);
    // The file is exactly the palette, the paths, the small font, the large font and the third
    // glyph block, with nothing after them.
    EXPECT_EQ(kez.size(), k.fonts_at + kSmallFont + kLargeFont + kJamoBytes);
    for (size_t i = 0; i < kPaletteBytes; i++)
        EXPECT_LE(kez[i], 60) << "palette byte " << i;
    // Paths 0 and 1 end, 2 and 3 loop; every path has steps.
    for (int i = 0; i < 4; i++) {
        EXPECT_GT(k.counts[i] & 0x7F, 0) << "path " << i;
        EXPECT_EQ((k.counts[i] & 0x80) != 0, i >= 2) << "path " << i;
    }
}

// Every glyph differs from every other, and only the space is blank.
void expect_distinct_glyphs(const Bytes &kez, size_t at, size_t count, size_t bytes, int blank_index)
{
    std::set<Bytes> seen;
    for (size_t g = 0; g < count; g++) {
        // Glyph g spans bytes at + g * bytes up to at + (g + 1) * bytes. A blank_index of -1 means
        // no glyph in the block may be blank.
        Bytes glyph(kez.begin() + long(at + g * bytes), kez.begin() + long(at + (g + 1) * bytes));
        bool blank = std::all_of(glyph.begin(), glyph.end(), [](uint8_t b) { return b == 0; });
        EXPECT_EQ(blank, int(g) == blank_index) << "glyph " << g << " at " << at;
        EXPECT_TRUE(seen.insert(glyph).second) << "glyph " << g << " at " << at << " repeats";
    }
}

TEST_F(GenData, KezDatGlyphsAreDistinct)
{
    Bytes kez = file("kez.dat");
    size_t at = kez_paths(kez).fonts_at;
    // 95 glyphs of 8 and then 16 bytes give 760 and 1520 bytes, the two font sizes. Glyph 0, the
    // space, is the only blank one.
    expect_distinct_glyphs(kez, at, 95, 8, 0);
    expect_distinct_glyphs(kez, at + kSmallFont, 95, 16, 0);
    expect_distinct_glyphs(kez, at + kSmallFont + kLargeFont, kJamoBytes / 32, 32, -1);
}

// ---- vsprite.pat ----

constexpr int kSprites = 208;
// The directory fills the end of the file with six bytes per sprite (width, height and packed
// size, each little-endian): 6 * 208 = 1248 bytes.
constexpr size_t kDirBytes = 6 * kSprites, kWorkBuffer = 64000;

struct SpriteEntry {
    unsigned w, h, packed;
};

// Counts each packet kind met, so the test can require every kind at least once.
struct PacketKinds {
    int runs = 0, literals = 0, empty_literal = 0, empty_run = 0, cut_run = 0, cut_literal = 0;
};

// Reads the directory at the file's end; callers first check that the file is larger than the
// directory.
std::vector<SpriteEntry> sprite_dir(const Bytes &pat)
{
    std::vector<SpriteEntry> dir;
    size_t at = pat.size() - kDirBytes;
    for (int i = 0; i < kSprites; i++, at += 6)
        dir.push_back({le16(pat, at), le16(pat, at + 2), le16(pat, at + 4)});
    return dir;
}

// Decodes until the sprite is complete; fails on reading past the packed
// bytes. Returns the pixels and the packet kinds met.
bool rle_decode(const uint8_t *src, size_t packed, size_t count, Bytes &out, PacketKinds &kinds)
{
    size_t at = 0;
    out.clear();
    do {
        if (at >= packed)
            return false;
        uint8_t c = src[at];
        // A header byte with the top bit set is a run of n copies of the next byte and takes 2
        // bytes. Otherwise it is a literal of the n bytes after it. For example, 0x85 repeats one
        // byte 5 times, while 0x03 copies 3 bytes and takes 4. With 2 pixels left, either packet
        // is cut to 2 pixels and counted as cut.
        size_t n = c & 0x7F, left = count - out.size();
        bool run = c & 0x80;
        size_t need = run ? 2 : 1 + n;
        if (at + (run ? 2 : 1 + std::min(n, left)) > packed)
            return false;
        if (n > left)
            (run ? kinds.cut_run : kinds.cut_literal)++;
        if (n == 0)
            (run ? kinds.empty_run : kinds.empty_literal)++;
        else
            (run ? kinds.runs : kinds.literals)++;
        n = std::min(n, left);
        if (run)
            out.insert(out.end(), n, src[at + 1]);
        else
            out.insert(out.end(), src + at + 1, src + at + 1 + n);
        // Advances by the packet's full stored length, even when its pixels were cut.
        at += need;
    } while (out.size() < count);
    return at == packed; // nothing follows the last packet
}

// Sprite data lie back to back from offset 0 in directory order. Each sprite takes its packed
// size, or width * height raw bytes when the packed size is 0.
TEST_F(GenData, SpriteFileDirectoryAndData)
{
    Bytes pat = file("vsprite.pat");
    ASSERT_GT(pat.size(), kDirBytes);
    std::vector<SpriteEntry> dir = sprite_dir(pat);
    size_t at = 0;
    int raw = 0, packed = 0;
    PacketKinds kinds;
    for (int id = 0; id < kSprites; id++) {
        const SpriteEntry &e = dir[id];
        size_t count = size_t(e.w) * e.h;
        ASSERT_GT(count, 0u) << id;
        // At least one pixel and at most 65535, so the pixel count fits in 16 bits.
        ASSERT_LE(count, 65535u) << id;
        size_t stored = e.packed ? e.packed : count;
        ASSERT_LE(at + stored, pat.size() - kDirBytes) << id;
        if (e.packed) {
            EXPECT_LE(e.packed, kWorkBuffer) << id;
            Bytes px;
            EXPECT_TRUE(rle_decode(pat.data() + at, e.packed, count, px, kinds)) << id;
            EXPECT_EQ(px.size(), count) << id;
            packed++;
        } else {
            raw++;
        }
        at += stored;
    }
    EXPECT_EQ(at + kDirBytes, pat.size()) << "data, then the directory, with no gap";
    EXPECT_GT(raw, 0);
    EXPECT_GT(packed, 0);
    // Every packet kind, the empty and cut ones included, must appear somewhere in the set.
    for (int n : {kinds.runs, kinds.literals, kinds.empty_literal, kinds.empty_run, kinds.cut_run, kinds.cut_literal})
        EXPECT_GT(n, 0);
}

TEST_F(GenData, SpriteSizesFitTheirUses)
{
    std::vector<SpriteEntry> dir = sprite_dir(file("vsprite.pat"));
    for (int id : {4, 6, 28, 29, 31, 33, 38, 155, 158, 160, 162, 173, 203, 205}) {
        EXPECT_EQ(dir[id].w, 320u) << "full-screen picture " << id;
        EXPECT_EQ(dir[id].h, 200u) << "full-screen picture " << id;
    }
    // Sprites j and 24 + j, for j from 0 to 3, share one size; for j = 2, sprites 2 and 26 are
    // both 40x10.
    const unsigned band_w[] = {80, 64, 40, 20}, band_h[] = {20, 14, 10, 6};
    for (int j = 0; j < 4; j++)
        for (int id : {j, 24 + j}) {
            EXPECT_EQ(dir[id].w, band_w[j]) << id;
            EXPECT_EQ(dir[id].h, band_h[j]) << id;
        }
    EXPECT_EQ(dir[5].w, 64u);
    for (int id = 189; id <= 195; id++) {
        EXPECT_LE(dir[id].w, 80u) << id;
        EXPECT_LE(dir[id].h, 100u) << id;
    }
    // The integer division rounds down, so the height must be at least 60: a height of 59 gives 2
    // and fails.
    EXPECT_GE(dir[104].h / 20, 3u) << "the title logo zooms in a few steps";
}

// ---- stage.dat ----

struct Cell {
    int lane, step;
    uint8_t type, move;
};

// Stage s is 4096 bytes: 8 lanes of 256 two-byte steps, each holding a type byte and then a move
// byte. Type 100 marks an empty step and is skipped. Stage 1, lane 2, step 3 is at 4096 + 1024 + 6
// = 5126.
std::vector<Cell> stage_cells(const Bytes &st, int s)
{
    std::vector<Cell> cells;
    for (int lane = 0; lane < 8; lane++)
        for (int step = 0; step < 256; step++) {
            size_t at = size_t(s) * 4096 + lane * 512 + step * 2;
            if (st[at] != 100)
                cells.push_back({lane, step, st[at], st[at + 1]});
        }
    return cells;
}

// Each stage brings every movement the script can give (15, which has no
// path record, and the boss's own 18 and 19 aside), every fire pattern of
// the type table (the turret's type aside) and every drop class.
TEST_F(GenData, StageScriptsCoverMovementsFirePatternsAndDrops)
{
    Bytes st = file("stage.dat");
    ASSERT_EQ(st.size(), 6u * 4096);
    // Indexed by an enemy's type; the assertion below keeps each type inside the table.
    const uint8_t fire_pattern[38] = {0, 1, 4, 0, 4, 1, 0, 0, 1, 6, 0, 1, 4, 5, 4, 0, 0, 0, 1,
                                      1, 0, 1, 4, 0, 4, 1, 2, 1, 1, 3, 3, 3, 7, 9, 10, 10, 14, 7};
    const std::set<int> all_moves = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17};
    const std::set<int> all_patterns = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 14};
    const std::set<int> all_drops = {1, 2, 3, 4, 5};
    std::set<std::vector<uint8_t>> distinct;
    for (int s = 0; s < 6; s++) {
        std::set<int> moves, patterns, drops;
        int last_step = 0;
        for (const Cell &c : stage_cells(st, s)) {
            ASSERT_LT(c.type, 0x25) << "a script enemy of stage " << s << " is a known type, not the turret";
            // The low five bits of the move byte give the movement and the top three give the drop
            // class, where 0 means no drop. For example, 0x4D is movement 13 with drop class 2.
            moves.insert(c.move & 0x1F);
            patterns.insert(fire_pattern[c.type]);
            if (c.move >> 5)
                drops.insert(c.move >> 5);
            last_step = std::max(last_step, c.step);
        }
        EXPECT_EQ(moves, all_moves) << "stage " << s;
        EXPECT_EQ(patterns, all_patterns) << "stage " << s;
        EXPECT_EQ(drops, all_drops) << "stage " << s;
        EXPECT_LT(last_step, 240) << "the screen clears before the script ends, stage " << s;
        // Whole stages are compared, so no two of the six may be identical.
        distinct.insert(std::vector<uint8_t>(st.begin() + s * 4096, st.begin() + (s + 1) * 4096));
    }
    EXPECT_EQ(distinct.size(), 6u);
}

// Enemies on a looping path or homing in stay until something kills them:
// they take one hit, so the boss is not held off for long.
TEST_F(GenData, EnemiesThatStayTakeOneHit)
{
    Bytes st = file("stage.dat");
    const uint8_t one_hit[] = {0x00, 0x04, 0x05, 0x06, 0x07, 0x0A, 0x0F, 0x10, 0x11, 0x14, 0x18, 0x19, 0x1A};
    for (int s = 0; s < 6; s++)
        for (const Cell &c : stage_cells(st, s)) {
            // Only movements 9, 13 and 14 are checked; for these, the enemy type must be in
            // one_hit.
            int m = c.move & 0x1F;
            if (m != 9 && m != 13 && m != 14)
                continue;
            EXPECT_NE(std::find(std::begin(one_hit), std::end(one_hit), c.type), std::end(one_hit))
                << "stage " << s << " lane " << c.lane << " step " << c.step;
        }
}

// ---- score.dat ----

TEST_F(GenData, ScoreTableIsValid)
{
    // Five 17-byte records. Each holds a 32-bit score as two little-endian words (low word first),
    // then 12 bytes that must contain a zero, then a last byte of 3, 5 or 7.
    Bytes sc = file("score.dat");
    ASSERT_EQ(sc.size(), 85u);
    // Starting at the maximum lets any first score pass; each later score must not exceed the one
    // before it.
    uint32_t prev = UINT32_MAX;
    for (int r = 0; r < 5; r++) {
        size_t at = 17 * r;
        uint32_t score = le16(sc, at) | uint32_t(le16(sc, at + 2)) << 16;
        EXPECT_LE(score, prev) << r;
        prev = score;
        EXPECT_NE(std::find(sc.begin() + long(at + 4), sc.begin() + long(at + 16), 0), sc.begin() + long(at + 16)) << r;
        EXPECT_TRUE(sc[at + 16] == 3 || sc[at + 16] == 5 || sc[at + 16] == 7) << r;
    }
}

// ---- song banks ----

struct MidiReport {
    // running counts data bytes read under running status; end_tick is the latest end-of-track
    // tick over all tracks.
    int tracks = 0, format = -1, fm_events = 0, running = 0, tempos = 0;
    uint32_t end_tick = 0;
    std::string error;
};

// MIDI variable-length quantity: seven bits per byte, with the high bit set on every byte but the
// last, and at most four bytes. For example, 0x81 0x00 gives 128. Running out of input or needing
// a fifth byte clears ok and returns 0.
uint32_t read_vlq(const Bytes &b, size_t &at, size_t end, bool &ok)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) {
        if (at >= end) {
            ok = false;
            return 0;
        }
        uint8_t c = b[at++];
        v = v << 7 | (c & 0x7F);
        if (!(c & 0x80))
            return v;
    }
    ok = false;
    return 0;
}

// Checks a meta event's payload: tempos keep the music timer divisor below
// 8000h, FM sequencer events carry their identifier and length.
void check_meta(const Bytes &b, size_t at, uint8_t type, uint32_t len, unsigned division, MidiReport &r)
{
    if (type == 0x51) {
        uint32_t tempo = uint32_t(b[at]) << 16 | b[at + 1] << 8 | b[at + 2];
        // Tempo in microseconds per quarter note becomes a timer divisor. Tempo 500000 with
        // division 96 gives 500 * 1194 / 96 = 6218, which is in range.
        uint32_t divisor = (tempo / 1000) * 1194 / division;
        r.tempos++;
        if (len != 3 || divisor == 0 || divisor >= 0x8000)
            r.error = "tempo out of range";
    }
    // A sequencer-specific meta event whose payload starts 00 00 3F. The next big-endian word is
    // the event code, and codes 1, 2 and 3 each require a fixed length.
    if (type == 0x7F && len >= 5 && b[at] == 0 && b[at + 1] == 0 && b[at + 2] == 0x3F) {
        unsigned code = be16(b, at + 3);
        r.fm_events++;
        if ((code == 1 && len != 34) || ((code == 2 || code == 3) && len != 6))
            r.error = "FM event length";
    }
}

// One track, strictly: a data byte may follow only a channel status
// (running status), and the end-of-track event closes the chunk exactly.
void parse_track(const Bytes &b, size_t at, size_t end, unsigned division, MidiReport &r)
{
    // Data byte counts by status high nibble, 8 to E: two bytes for each channel message except
    // program change and channel pressure, which take one.
    const int data_len[] = {2, 2, 2, 2, 1, 1, 2};
    uint8_t running = 0;
    uint32_t tick = 0;
    bool ok = true;
    while (ok && at < end) {
        tick += read_vlq(b, at, end, ok);
        if (!ok || at >= end)
            break;
        uint8_t status = b[at];
        if (status & 0x80) {
            at++;
        } else if (running) {
            status = running;
            r.running++;
        } else {
            r.error = "data byte without status";
            return;
        }
        if (status == 0xFF) {
            uint8_t type = b.at(at++);
            uint32_t len = read_vlq(b, at, end, ok);
            if (!ok || at + len > end)
                break;
            check_meta(b, at, type, len, division, r);
            at += len;
            // Meta and SysEx events end running status, so a data byte right after one of them is
            // an error.
            running = 0;
            if (type == 0x2F) {
                // End of track must close the chunk exactly; any byte after it is an error.
                if (at != end)
                    r.error = "bytes after end of track";
                r.end_tick = std::max(r.end_tick, tick);
                return;
            }
        } else if (status == 0xF0 || status == 0xF7) {
            uint32_t len = read_vlq(b, at, end, ok);
            at += len;
            running = 0;
        } else if (status >= 0x80 && status < 0xF0) {
            at += data_len[(status >> 4) & 7];
            running = status;
        } else {
            r.error = "unexpected status";
            return;
        }
    }
    // Reached when the bytes run out, a length is broken or a meta event overruns the chunk, all
    // before any end-of-track event.
    r.error = "track without end-of-track event";
}

// The header must be MThd with length 6, followed by format, declared track count and division.
// Track chunks follow back to back; each is parsed until the first error, and together they must
// end exactly at the song's end and match the declared count.
MidiReport parse_midi(const Bytes &s)
{
    MidiReport r;
    if (s.size() < 14 || std::string(s.begin(), s.begin() + 4) != "MThd" || be32(s, 4) != 6) {
        r.error = "header";
        return r;
    }
    r.format = int(be16(s, 8));
    int declared = int(be16(s, 10));
    unsigned division = be16(s, 12);
    size_t at = 14;
    while (at + 8 <= s.size() && r.error.empty()) {
        uint32_t len = be32(s, at + 4);
        if (std::string(s.begin() + long(at), s.begin() + long(at) + 4) != "MTrk" || at + 8 + len > s.size()) {
            r.error = "track chunk";
            break;
        }
        parse_track(s, at + 8, at + 8 + len, division, r);
        r.tracks++;
        at += 8 + len;
    }
    if (r.error.empty() && (at != s.size() || r.tracks != declared))
        r.error = "chunks do not fill the song";
    return r;
}

TEST_F(GenData, SongBanksHoldWellFormedMidiFiles)
{
    const std::set<int> looping = {1, 5, 6, 7, 8, 9, 10, 11};
    ASSERT_NE(kSongBankXor, 0);
    for (const char *bank : {"adlib.dat", "mt32.dat", "sc55.dat", "internal.dat"}) {
        Bytes b = file(bank);
        ASSERT_GE(b.size(), 40u) << bank;
        // A bank starts with twenty little-endian song sizes (40 bytes), followed by the songs
        // back to back. Every stored byte is XORed with kSongBankXor, and XORing again restores
        // the MIDI bytes.
        size_t at = 40;
        std::set<int> formats;
        int running = 0;
        for (int song = 0; song < 20; song++) {
            unsigned size = le16(b, 2 * song);
            ASSERT_LE(at + size, b.size()) << bank << " song " << song;
            Bytes s(b.begin() + long(at), b.begin() + long(at + size));
            for (uint8_t &c : s)
                c ^= kSongBankXor;
            MidiReport r = parse_midi(s);
            EXPECT_EQ(r.error, "") << bank << " song " << song;
            EXPECT_LE(r.tracks, 16) << bank << " song " << song;
            EXPECT_TRUE(r.format == 1 || (r.format == 0 && r.tracks == 1)) << bank << " song " << song;
            EXPECT_GT(r.tempos, 0) << bank << " song " << song;
            EXPECT_GT(r.end_tick, 0u) << bank << " song " << song;
            EXPECT_TRUE(std::string(bank) != "adlib.dat" || r.fm_events >= 3) << "song " << song;
            // Songs listed in `looping` must last at least 597 * 4 = 2388 ticks.
            EXPECT_TRUE(!looping.count(song) || r.end_tick >= 597u * 4) << bank << " song " << song;
            formats.insert(r.format);
            running += r.running;
            at += size;
        }
        EXPECT_EQ(at, b.size()) << bank;
        // Each bank must use both single-track format 0 and format 1.
        EXPECT_EQ(formats, (std::set<int>{0, 1})) << bank;
        EXPECT_GT(running, 0) << bank;
    }
}

// ---- voice.dat ----

const unsigned kVoiceSizes[18] = {17423, 14037, 16191, 17515, 17637, 17773, 19813, 16161, 6349,
                                  5603,  4233,  6855,  7237,  5823,  8131,  8155,  6521,  3533};

// Walks a clip's blocks from the header's first-block offset to the end
// marker; returns the number of sample bytes, or -1 for a broken chain.
long voc_samples(const Bytes &v, size_t start, size_t size)
{
    // The word at offset 0x14 of a clip's header gives its first block, counted from the clip's
    // start. Each block is a type byte and a 24-bit little-endian length, then its data, and type
    // 0 ends the chain. A type 1 block adds its length less 2 only when the byte at at + 5 is
    // zero; a type 2 block adds its whole length.
    size_t at = start + le16(v, start + 0x14), end = start + size;
    long samples = 0;
    while (at < end) {
        uint8_t type = v[at];
        if (type == 0)
            return samples;
        if (at + 4 > end)
            return -1;
        size_t len = v[at + 1] | v[at + 2] << 8 | v[at + 3] << 16;
        if (type == 1 && len > 2 && v[at + 5] == 0)
            samples += long(len - 2);
        if (type == 2)
            samples += long(len);
        at += 4 + len;
    }
    return -1;
}

TEST_F(GenData, VoiceFileHoldsEighteenClipsOfTheTableSizes)
{
    Bytes v = file("voice.dat");
    // 198990 is the sum of all eighteen table sizes.
    ASSERT_GE(v.size(), 198990u);
    const std::string sig = "Creative Voice File\x1A";
    size_t at = 0;
    for (int k = 0; k < 18; k++) {
        // Clip 8 starts at 136550, the sum of the first eight sizes.
        EXPECT_TRUE(k != 8 || at == 136550u) << "the bank's offset";
        EXPECT_EQ(std::string(v.begin() + long(at), v.begin() + long(at + sig.size())), sig) << k;
        EXPECT_EQ(le16(v, at + 0x14), 26u) << k;
        EXPECT_GT(voc_samples(v, at, kVoiceSizes[k]), 1000) << k;
        at += kVoiceSizes[k];
    }
    EXPECT_EQ(at, 198990u);
}

// ---- variants ----

struct VariantCase {
    const char *variant;
    const char *file;
    long size; // -1: absent
};

TEST(GenDataVariants, SpoilTheNamedFile)
{
    // Each missing- variant removes its file. The truncated ones keep half of it: 24576 / 2 =
    // 12288 and 198990 / 2 = 99495. score-17 keeps just one record.
    const VariantCase cases[] = {
        {"missing-kez.dat", "kez.dat", -1},
        {"missing-vsprite.pat", "vsprite.pat", -1},
        {"truncated-stage.dat", "stage.dat", 12288},
        {"truncated-voice.dat", "voice.dat", 99495},
        {"score-17", "score.dat", 17},
    };
    for (const VariantCase &c : cases) {
        fs::path d = fresh_dir(c.variant);
        ASSERT_EQ(run_generator(d, std::string("--variant ") + c.variant), 0) << c.variant;
        fs::path p = d / c.file;
        EXPECT_EQ(fs::exists(p) ? long(fs::file_size(p)) : -1, c.size) << c.variant;
        for (const char *name : kGameFiles)
            EXPECT_TRUE(std::string(name) == c.file || fs::exists(d / name)) << c.variant << " " << name;
    }
}

TEST(GenDataVariants, ContentVariants)
{
    fs::path d = fresh_dir("out");
    // All three content variants at once, each checked on its own file below.
    ASSERT_EQ(run_generator(d, "--variant oversized-sprite --variant score-no-nul --variant empty-stages"), 0);
    Bytes pat = read_file(d / "vsprite.pat");
    std::vector<SpriteEntry> dir = sprite_dir(pat);
    size_t at = 0;
    int oversized = 0;
    for (const SpriteEntry &e : dir) {
        size_t count = size_t(e.w) * e.h;
        // Only a sprite packed beyond the work buffer counts, and it must still decode cleanly.
        if (e.packed > kWorkBuffer) {
            Bytes px;
            PacketKinds kinds;
            EXPECT_TRUE(rle_decode(pat.data() + at, e.packed, count, px, kinds));
            oversized++;
        }
        at += e.packed ? e.packed : count;
    }
    EXPECT_EQ(oversized, 1);
    EXPECT_EQ(at + kDirBytes, pat.size());

    Bytes sc = read_file(d / "score.dat");
    ASSERT_EQ(sc.size(), 85u);
    int without_nul = 0;
    for (int r = 0; r < 5; r++)
        without_nul += std::find(sc.begin() + 17 * r + 4, sc.begin() + 17 * r + 16, 0) == sc.begin() + 17 * r + 16;
    EXPECT_EQ(without_nul, 1);

    Bytes st = read_file(d / "stage.dat");
    ASSERT_EQ(st.size(), 6u * 4096);
    // Every step's type byte is 100, the empty marker, so no stage has an enemy.
    for (size_t i = 0; i < st.size(); i += 2)
        ASSERT_EQ(st[i], 100) << i;
}

} // namespace

// kez-gen-data OUTDIR [--variant NAME]...
//
// Writes a complete game folder made from scratch: "kez.dat", "vsprite.pat",
// "stage.dat", "score.dat", the four song banks and "voice.dat". Variants
// spoil it for tests:
//   missing-FILE       FILE is not written (and removed if present)
//   truncated-FILE     FILE keeps only its first half
//   oversized-sprite   one packed sprite is longer than the game's buffer
//   score-17           "score.dat" holds one 17-byte record
//   score-no-nul       a "score.dat" name fills its 12 bytes with no NUL
//   empty-stages       every stage script cell is empty
#include "gen_data.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

struct Options {
    fs::path dir;
    std::set<std::string> missing, truncated;
    bool oversized = false, empty_stages = false;
    ScoreVariant score = ScoreVariant::normal;
};

const char *const kFiles[] = {"kez.dat",  "vsprite.pat", "stage.dat",    "score.dat", "adlib.dat",
                              "mt32.dat", "sc55.dat",    "internal.dat", "voice.dat"};

bool is_game_file(const std::string &name)
{
    for (const char *f : kFiles)
        if (name == f)
            return true;
    return false;
}

bool take_prefixed(const std::string &v, const std::string &prefix, std::set<std::string> &into)
{
    if (v.compare(0, prefix.size(), prefix) != 0 || !is_game_file(v.substr(prefix.size())))
        return false;
    into.insert(v.substr(prefix.size()));
    return true;
}

bool apply_variant(Options &o, const std::string &v)
{
    if (take_prefixed(v, "missing-", o.missing) || take_prefixed(v, "truncated-", o.truncated))
        return true;
    if (v == "oversized-sprite")
        o.oversized = true;
    else if (v == "score-17")
        o.score = ScoreVariant::one_record;
    else if (v == "score-no-nul")
        o.score = ScoreVariant::name_without_nul;
    else if (v == "empty-stages")
        o.empty_stages = true;
    else
        return false;
    return true;
}

bool parse_args(int argc, char **argv, Options &o)
{
    if (argc < 2)
        return false;
    o.dir = argv[1];
    for (int i = 2; i < argc; i += 2)
        if (std::string(argv[i]) != "--variant" || i + 1 >= argc || !apply_variant(o, argv[i + 1]))
            return false;
    return true;
}

std::map<std::string, Bytes> build_files(const Options &o)
{
    return {
        {"kez.dat", kezdat_build()},
        {"vsprite.pat", sprite_file_build(o.oversized)},
        {"stage.dat", stage_file_build(o.empty_stages)},
        {"score.dat", score_file_build(o.score)},
        {"adlib.dat", song_bank_build(SongDevice::fm)},
        {"mt32.dat", song_bank_build(SongDevice::mt32)},
        {"sc55.dat", song_bank_build(SongDevice::sc55)},
        {"internal.dat", song_bank_build(SongDevice::speaker)},
        {"voice.dat", voice_file_build()},
    };
}

int write_file(const fs::path &path, const Bytes &data)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
    f.close();
    if (!f) {
        std::fprintf(stderr, "kez-gen-data: cannot write %s\n", path.string().c_str());
        return -1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    if (!parse_args(argc, argv, o)) {
        std::fprintf(stderr, "usage: kez-gen-data OUTDIR [--variant NAME]...\n");
        return 2;
    }
    std::error_code ec;
    fs::create_directories(o.dir, ec);
    for (auto &[name, data] : build_files(o)) {
        fs::path path = o.dir / name;
        if (o.missing.count(name)) {
            fs::remove(path, ec);
            continue;
        }
        if (o.truncated.count(name))
            data.resize(data.size() / 2);
        if (write_file(path, data) != 0)
            return 1;
    }
    return 0;
}

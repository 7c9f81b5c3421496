/*
 * Tests the arranged-music player: find_track_file's search over the game's track folder and the
 * fallbacks, the mapping from game song numbers to track names, and playback of WAV and Ogg Vorbis
 * files through enhanced_music_render at 44100 Hz. Playback tests cover pitch after resampling,
 * looping, a track going on across songs, stopping, disabling, refusing broken files and the
 * header check vorbis_headers_ok. Each test builds folders under a scratch root and changes the
 * working folder to work/, restoring it afterwards. Ogg files are made by running oggenc on a WAV
 * written here, so those tests need it on the path.
 */
#include "host/enhanced_music.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/audio.h"
#include "host/vorbis_check.h"
#include "tests/support/scratch.h"
#include "tests/support/testkit.h"

namespace {

constexpr int kOutRate = 44100;
constexpr double kPi = 3.14159265358979323846;

void write_file(const std::string &path, const std::string &bytes) {
  // The temporary stream writes and closes the file by the end of the statement.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Values are written little-endian, as the RIFF format requires.
void put16(std::string &s, uint32_t v) {
  s.push_back(char(v & 0xFF));
  s.push_back(char((v >> 8) & 0xFF));
}
void put32(std::string &s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// A 16-bit PCM WAV file of interleaved samples.
void write_wav(const std::string &path, int rate, int channels, const std::vector<int16_t> &samples) {
  std::string s = "RIFF";
  // The RIFF size counts everything after itself: 4 bytes of "WAVE", 24 of the fmt chunk and 8 of
  // the data header make 36, plus the sample bytes.
  put32(s, uint32_t(36 + 2 * samples.size()));
  s += "WAVEfmt ";
  put32(s, 16);
  put16(s, 1);
  put16(s, uint32_t(channels));
  put32(s, uint32_t(rate));
  // Byte rate and block align follow from 16-bit samples: 22050 Hz mono gives 44100 bytes per
  // second and 2 bytes per frame.
  put32(s, uint32_t(rate * channels * 2));
  put16(s, uint32_t(channels * 2));
  put16(s, 16);
  s += "data";
  put32(s, uint32_t(2 * samples.size()));
  for (int16_t v : samples) put16(s, uint16_t(v));
  write_file(path, s);
}

std::vector<int16_t> tone(int rate, int channels, double hz, double seconds) {
  std::vector<int16_t> out;
  // The frame count is truncated, and each frame holds the same value on every channel, at
  // amplitude 12000.
  int frames = int(rate * seconds);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) out.push_back(int16_t(12000 * std::sin(2 * kPi * hz * i / rate)));
  return out;
}

// An OGG file made by the Vorbis encoder from a WAV written here.
void write_ogg(const std::string &path, int rate, int channels, double hz, double seconds) {
  std::string wav = path + ".src.wav";
  write_wav(wav, rate, channels, tone(rate, channels, hz, seconds));
  // -Q keeps oggenc quiet and -q 4 sets its quality; the paths are single-quoted for the shell.
  std::string cmd = "oggenc -Q -q 4 -o '" + path + "' '" + wav + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::remove(wav.c_str());
}

std::vector<int16_t> render(uint32_t frames) {
  // The buffer starts at 1 rather than 0, so an all-zero result proves render wrote every sample.
  std::vector<int16_t> out(2 * frames, 1);
  enhanced_music_render(out.data(), frames);
  return out;
}

// Rising zero crossings of one channel per second of output.
double measured_hz(const std::vector<int16_t> &out, int channel) {
  int crossings = 0;
  size_t frames = out.size() / 2;
  for (size_t i = 1; i < frames; ++i)
    if (out[2 * (i - 1) + channel] < 0 && out[2 * i + channel] >= 0) ++crossings;
  // Each cycle gives one crossing from negative to non-negative, so a 441 Hz tone over 44100
  // frames counts about 441. The count is scaled by the output rate over the frames measured.
  return crossings * double(kOutRate) / double(frames);
}

double rms(const std::vector<int16_t> &out, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(out[i]) * out[i];
  // from and to index interleaved samples, not frames, and to must exceed from.
  return std::sqrt(sum / double(to - from));
}

// A game folder's track folder and the working folder with the fallback
// folders, all under the test's scratch folder.
class EnhancedMusicTest : public testing::Test {
 protected:
  std::string root, work, game_dir;
  char old_cwd[4096] = {};

  void SetUp() override {
    root = scratch_dir();
    work = root + "/work";
    game_dir = root + "/game/enhanced_music";
    // Results of mkdir are not checked. The bundle's Resources folder sits beside work/ and is
    // reached from it as ../Resources.
    for (const char *d : {"/work", "/game", "/game/enhanced_music", "/work/enhanced_music", "/work/kez-torvin",
                          "/work/kez-torvin/enhanced_music", "/Resources", "/Resources/enhanced_music"})
      mkdir((root + d).c_str(), 0755);
    ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
    ASSERT_EQ(chdir(work.c_str()), 0);
    audio_init(kOutRate, 0);
    enhanced_music_init(game_dir.c_str());
    enhanced_music_set_enabled(1);
  }
  void TearDown() override {
    enhanced_music_set_verbose(0);
    enhanced_music_shutdown();
    EXPECT_EQ(chdir(old_cwd), 0);
  }

  // The file holds one byte, since the search only looks for the file and does not read it.
  std::string touch(const std::string &rel) {
    write_file(root + "/" + rel, "x");
    return root + "/" + rel;
  }
  std::string found(int song, const char *name = nullptr) {
    char path[kTrackPathSize];
    if (!find_track_file(song, name, path)) return "";
    std::string p = path;
    // Paths under the root are made root-relative; fallback paths come back relative to the
    // working folder and are left as they are, and an empty string means nothing was found.
    return p.rfind(root, 0) == 0 ? p.substr(root.size() + 1) : p;
  }
};

struct SearchCase {
  const char *what;
  int song;
  std::vector<std::string> files;  // relative to the root; work/ is the working folder
  std::string expected;            // relative to the root, or work-relative for fallbacks
};

TEST_F(EnhancedMusicTest, SearchOrder) {
  // Taken together, the cases show a song's name tried before its number, every .ogg form before
  // any .wav, track7 before 7, and the whole game folder before the fallbacks. The fallbacks come
  // in the order enhanced_music, kez-torvin/enhanced_music, then ../Resources/enhanced_music.
  const SearchCase cases[] = {
      {"name before number", 4, {"game/enhanced_music/track_04.ogg", "game/enhanced_music/title.ogg"},
       "game/enhanced_music/title.ogg"},
      {"number when no name", 4, {"game/enhanced_music/track04.ogg"}, "game/enhanced_music/track04.ogg"},
      {"numbered forms in order", 7, {"game/enhanced_music/7.ogg", "game/enhanced_music/track7.ogg"},
       "game/enhanced_music/track7.ogg"},
      {"ogg before wav", 4, {"game/enhanced_music/title.wav", "game/enhanced_music/title.ogg"},
       "game/enhanced_music/title.ogg"},
      {"all numbered ogg before wav", 11, {"game/enhanced_music/track_11.wav", "game/enhanced_music/11.ogg"},
       "game/enhanced_music/11.ogg"},
      {"numbered wav", 11, {"game/enhanced_music/11.wav"}, "game/enhanced_music/11.wav"},
      {"whole folder first", 4, {"work/enhanced_music/title.ogg", "game/enhanced_music/track_04.ogg"},
       "game/enhanced_music/track_04.ogg"},
      {"fallback in working folder", 4, {"work/enhanced_music/title.ogg"}, "enhanced_music/title.ogg"},
      {"second fallback", 1, {"work/kez-torvin/enhanced_music/boss.wav"}, "kez-torvin/enhanced_music/boss.wav"},
      {"bundle resources", 2, {"Resources/enhanced_music/stage_clear.ogg"},
       "../Resources/enhanced_music/stage_clear.ogg"},
      {"song without a name ignores names", 0, {"game/enhanced_music/intro.ogg"}, ""},
      {"song without a name, numbered", 12, {"game/enhanced_music/track_12.ogg"}, "game/enhanced_music/track_12.ogg"},
      {"nothing there", 5, {}, ""},
  };
  for (const SearchCase &k : cases) {
    for (const std::string &f : k.files) touch(f);
    EXPECT_EQ(found(k.song), k.expected) << k.what;
    // Each case's files are removed before the next, so no case sees another's.
    for (const std::string &f : k.files) std::remove((root + "/" + f).c_str());
  }
}

TEST_F(EnhancedMusicTest, TrackNamesFollowTheGameSongNumbers) {
  for (const char *name : {"boss", "stage_clear", "gameover", "title", "stage1", "stage2", "stage3", "stage4",
                           "stage5", "stage6", "intro", "ending"})
    touch(std::string("game/enhanced_music/") + name + ".ogg");
  // Songs 13 to 16 share intro and 17 to 18 share ending, while songs 0, 11, 12 and 19 have no
  // name and are found only by number.
  const char *expected[20] = {"",       "boss",   "stage_clear", "gameover", "title",  "stage1", "stage2",
                              "stage3", "stage4", "stage5",      "stage6",   "",       "",       "intro",
                              "intro",  "intro",  "intro",       "ending",   "ending", ""};
  for (int song = 0; song < 20; ++song) {
    std::string want = expected[song][0] ? std::string("game/enhanced_music/") + expected[song] + ".ogg" : "";
    EXPECT_EQ(found(song), want) << "song " << song;
  }
}

TEST_F(EnhancedMusicTest, NamedSearchWithoutSongNumber) {
  touch("game/enhanced_music/track_-1.ogg");
  // Song -1 takes no numbered form, even with a file named for it, and the name title is found
  // only once the working-folder fallback holds it.
  EXPECT_EQ(found(-1), "");
  EXPECT_EQ(found(-1, "title"), "");
  touch("work/enhanced_music/title.wav");
  EXPECT_EQ(found(-1, "title"), "enhanced_music/title.wav");
  // A name and a number: named candidates first, then the numbered ones.
  touch("game/enhanced_music/track_03.ogg");
  EXPECT_EQ(found(3, "custom"), "game/enhanced_music/track_03.ogg");
}

TEST_F(EnhancedMusicTest, WavAndOggPlayAtTheirPitch) {
  // A 22050 Hz mono WAV and, below, a 48000 Hz stereo Ogg must both come out at 441 Hz on both
  // output channels, within 3 Hz.
  write_wav(game_dir + "/title.wav", 22050, 1, tone(22050, 1, 441, 1.0));
  ASSERT_EQ(enhanced_music_play_track(4), 1);
  ASSERT_EQ(enhanced_music_is_playing(), 1);
  std::vector<int16_t> out = render(kOutRate);
  EXPECT_NEAR(measured_hz(out, 0), 441, 3);
  EXPECT_NEAR(measured_hz(out, 1), 441, 3);

  write_ogg(game_dir + "/stage1.ogg", 48000, 2, 441, 1.0);
  ASSERT_EQ(enhanced_music_play_track(5), 1);
  out = render(kOutRate);
  EXPECT_NEAR(measured_hz(out, 0), 441, 3);
  EXPECT_NEAR(measured_hz(out, 1), 441, 3);
  // A sine of amplitude 12000 has an RMS near 8485, so above 4000 shows the decoded Ogg is not
  // near silence.
  EXPECT_GT(rms(out, 0, out.size()), 4000);
}

TEST_F(EnhancedMusicTest, WavLoopsExactly) {
  std::vector<int16_t> ramp;
  for (int i = 0; i < 1000; ++i) {
    ramp.push_back(int16_t(i));
    ramp.push_back(int16_t(-i));
  }
  write_wav(game_dir + "/title.wav", kOutRate, 2, ramp);
  ASSERT_EQ(enhanced_music_play_track(4), 1);
  std::vector<int16_t> out = render(2500);
  for (int i : {0, 999, 1000, 1999, 2000, 2499}) {
    // Frame i holds i % 1000 with the right channel negated, so frames 999 then 1000 read 999 then
    // 0: the loop neither drops nor repeats a frame at the seam.
    EXPECT_EQ(out[2 * i], i % 1000) << i;
    EXPECT_EQ(out[2 * i + 1], -(i % 1000)) << i;
  }
}

TEST_F(EnhancedMusicTest, OggLoopsAtItsEnd) {
  write_ogg(game_dir + "/title.ogg", 22050, 1, 300, 0.1);
  ASSERT_EQ(enhanced_music_play_track(4), 1);
  // 0.1 s at 22050 Hz is 2205 samples. Half a second of output must still hold the tone in its
  // last 4410 frames, which can only come from looping.
  std::vector<int16_t> out = render(kOutRate / 2);
  // Well past the 0.1 s stream the tone still sounds.
  EXPECT_GT(rms(out, out.size() - 2 * 4410, out.size()), 2000);
}

TEST_F(EnhancedMusicTest, SameTrackGoesOnAcrossSongs) {
  std::vector<int16_t> ramp;
  for (int i = 0; i < 1000; ++i) ramp.insert(ramp.end(), {int16_t(i), int16_t(i)});
  write_wav(game_dir + "/intro.wav", kOutRate, 2, ramp);
  ASSERT_EQ(enhanced_music_play_track(13), 1);
  render(100);
  // Songs 13 and 14 both map to intro, so the track keeps its place: after 100 frames the next
  // frame is ramp value 100.
  ASSERT_EQ(enhanced_music_play_track(14), 1);
  EXPECT_EQ(render(1)[0], 100);
  // Asked by its path, the track starts again.
  ASSERT_EQ(enhanced_music_play_name((game_dir + "/intro.wav").c_str()), 1);
  EXPECT_EQ(render(1)[0], 0);
}

TEST_F(EnhancedMusicTest, SongWithoutTrackStopsAndDisableStops) {
  write_wav(game_dir + "/title.wav", kOutRate, 2, tone(kOutRate, 2, 441, 0.1));
  ASSERT_EQ(enhanced_music_play_track(4), 1);
  // A song with no track returns 0 and also stops the one playing, leaving the output silent.
  EXPECT_EQ(enhanced_music_play_track(11), 0);
  EXPECT_EQ(enhanced_music_is_playing(), 0);
  EXPECT_EQ(render(64), std::vector<int16_t>(128, 0));

  ASSERT_EQ(enhanced_music_play_track(4), 1);
  enhanced_music_stop();
  EXPECT_EQ(enhanced_music_is_playing(), 0);

  ASSERT_EQ(enhanced_music_play_track(4), 1);
  // Disabling stops the current track and makes both play calls return 0 until enabled again.
  enhanced_music_set_enabled(0);
  EXPECT_EQ(enhanced_music_is_enabled(), 0);
  EXPECT_EQ(enhanced_music_is_playing(), 0);
  EXPECT_EQ(enhanced_music_play_track(4), 0);
  EXPECT_EQ(enhanced_music_play_name("title"), 0);
  EXPECT_EQ(enhanced_music_is_playing(), 0);
}

TEST_F(EnhancedMusicTest, PlayByName) {
  write_wav(root + "/work/enhanced_music/custom.wav", kOutRate, 2, tone(kOutRate, 2, 441, 0.1));
  EXPECT_EQ(enhanced_music_play_name("custom"), 1);
  EXPECT_EQ(enhanced_music_is_playing(), 1);
  // A bare name is searched in the same folders; a name not found stops what was playing.
  EXPECT_EQ(enhanced_music_play_name("missing"), 0);
  EXPECT_EQ(enhanced_music_is_playing(), 0);
}

TEST_F(EnhancedMusicTest, BadFilesPlayNothing) {
  write_ogg(game_dir + "/good.ogg", 22050, 1, 441, 0.2);
  std::string good = read_file(game_dir + "/good.ogg");
  const struct {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"garbage", std::string(4000, 'x')},
      {"empty", ""},
      {"cut in the setup header", good.substr(0, 200)},
      {"no ogg, a wav inside", "RIFF\0\0\0\0WAVE"},
  };
  write_wav(game_dir + "/title.wav", kOutRate, 2, tone(kOutRate, 2, 441, 0.1));
  for (const auto &k : cases) {
    // title.wav is started before each case, so each refusal is seen to stop it as well.
    ASSERT_EQ(enhanced_music_play_track(4), 1);
    write_file(game_dir + "/bad.ogg", k.bytes);
    EXPECT_EQ(enhanced_music_play_name((game_dir + "/bad.ogg").c_str()), 0) << k.what;
    EXPECT_EQ(enhanced_music_is_playing(), 0) << k.what;
  }
  write_file(game_dir + "/bad.wav", "RIFF....WAVEjunk");
  EXPECT_EQ(enhanced_music_play_name((game_dir + "/bad.wav").c_str()), 0);
  // A valid Ogg stream under the .mp3 name is still refused.
  write_file(game_dir + "/track.mp3", good);
  EXPECT_EQ(enhanced_music_play_name((game_dir + "/track.mp3").c_str()), 0);
}

// A track with a data chunk of no bytes would loop over nothing (and hand
// the converter a null buffer); it is refused like other broken tracks, and
// with --verbose every refusal names the file and the reason.
TEST_F(EnhancedMusicTest, EmptyWavIsRefusedAndVerboseNamesRefusals) {
  std::string empty = game_dir + "/empty.wav", garbage = game_dir + "/garbage.ogg", junk = game_dir + "/junk.wav";
  write_wav(empty, kOutRate, 2, {});
  write_file(garbage, std::string(4000, 'x'));
  write_file(junk, "RIFF....WAVEjunk");
  // Without verbose, refusals print nothing.
  std::string quiet = kit_stderr_of([&] { EXPECT_EQ(enhanced_music_play_name(empty.c_str()), 0); });
  EXPECT_EQ(quiet, "");
  EXPECT_EQ(enhanced_music_is_playing(), 0);

  enhanced_music_set_verbose(1);
  std::string err = kit_stderr_of([&] {
    EXPECT_EQ(enhanced_music_play_name(empty.c_str()), 0);
    EXPECT_EQ(enhanced_music_play_name(garbage.c_str()), 0);
    EXPECT_EQ(enhanced_music_play_name(junk.c_str()), 0);
  });
  std::string want = "arranged track " + empty + " refused: it holds no sound\narranged track " + garbage +
                     " refused: not an Ogg Vorbis stream that can be played\narranged track " + junk + " refused: ";
  // Only the start of the junk WAV's message is checked, and three newlines show one line per
  // refusal.
  EXPECT_EQ(err.substr(0, want.size()), want);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3);
}

// A FIFO would block the game when its song starts.
TEST_F(EnhancedMusicTest, FifoUnderATrackNameIsPassedOver) {
  // A FIFO named title.ogg is skipped and the search falls through to title.wav, so the search
  // checks what kind of file each candidate is, not only its name.
  ASSERT_EQ(mkfifo((game_dir + "/title.ogg").c_str(), 0644), 0);
  write_wav(game_dir + "/title.wav", kOutRate, 2, tone(kOutRate, 2, 441, 0.1));
  EXPECT_EQ(found(4), "game/enhanced_music/title.wav");
}

// The comment header's vendor length is the second packet's first field;
// the first page holds the 30-byte identification packet alone.
TEST_F(EnhancedMusicTest, HeaderCheckRefusesLengthsBeyondThePacket) {
  write_ogg(game_dir + "/good.ogg", 22050, 1, 441, 0.2);
  std::string good = read_file(game_dir + "/good.ogg");
  auto check = [&](const std::string &bytes) {
    write_file(game_dir + "/probe.ogg", bytes);
    FILE *f = std::fopen((game_dir + "/probe.ogg").c_str(), "rb");
    int ok = vorbis_headers_ok(f);
    long pos = std::ftell(f);
    std::fclose(f);
    // The header check must leave the file at offset 0 for the decoder that reads it afterwards.
    EXPECT_EQ(pos, 0);
    return ok;
  };
  EXPECT_EQ(check(good), 1);
  size_t second_page = good.find("OggS", 4);
  ASSERT_NE(second_page, std::string::npos);
  // Byte 26 of an Ogg page header holds its segment count, so the packet data starts after the
  // 27-byte header and that many lacing bytes.
  size_t segments = uint8_t(good[second_page + 26]);
  size_t comment = second_page + 27 + segments;
  ASSERT_EQ(good.substr(comment, 7), std::string("\x03vorbis"));
  std::string huge = good;
  // The 4-byte little-endian vendor length after "\x03vorbis" is replaced by one far larger than
  // the packet.
  huge.replace(comment + 7, 4, "\xF0\xFF\xFF\x7F");
  EXPECT_EQ(check(huge), 0);
  std::string wrong_sync = good;
  size_t setup = wrong_sync.find("\x05vorbis");
  ASSERT_NE(setup, std::string::npos);
  // Past the 7-byte "\x05vorbis" and the codebook count byte, setup+8 is the first byte of the
  // first codebook's sync pattern, which flipping one bit breaks.
  wrong_sync[setup + 8] ^= 0x01;
  EXPECT_EQ(check(wrong_sync), 0);
}

TEST_F(EnhancedMusicTest, RenderWithNothingPlayingIsSilent) {
  EXPECT_EQ(render(512), std::vector<int16_t>(1024, 0));
  // After shutdown, render still writes silence rather than failing.
  enhanced_music_shutdown();
  EXPECT_EQ(render(16), std::vector<int16_t>(32, 0));
}

}  // namespace

// Headless runs stopped from outside (a hang guard, Ctrl-C, a closed
// terminal): the files they were writing are finished, and the run still
// ends as the signal would have ended it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/process.h"

namespace {

constexpr size_t kWavHeader = 44;
constexpr size_t kFrameBytes = 4;  // 16-bit stereo
constexpr size_t kSecondOfSound = 44100 * kFrameBytes;

uint32_t le32(const std::string &s, size_t at) {
  return uint8_t(s[at]) | uint8_t(s[at + 1]) << 8 | uint8_t(s[at + 2]) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}

// Waits until `path` holds at least `bytes`, the run ends or the hang
// guard's time is up; true when the bytes came.
bool wait_for_size(Started *s, const std::string &path, size_t bytes) {
  struct stat st;
  auto came = [&] { return stat(path.c_str(), &st) == 0 && size_t(st.st_size) >= bytes; };
  wait_within_guard([&] { return came() || ended(s); });
  return came();
}

// The clock of the stop line that ends `err`; -1 when it does not end so.
double stop_clock(const std::string &err, int sig) {
  const std::string head = "stopped by signal " + std::to_string(sig) + " at ";
  const std::string tail = " s of the run's clock\n";
  size_t at = err.rfind(head);
  if (at == std::string::npos || err.size() < tail.size() || err.compare(err.size() - tail.size(), tail.size(), tail))
    return -1;
  char *end = nullptr;
  double clock_s = std::strtod(err.c_str() + at + head.size(), &end);
  return std::string(end) == tail ? clock_s : -1;
}

void expect_finished_wav(const std::string &path) {
  const std::string w = read_file(path);
  ASSERT_GE(w.size(), kWavHeader);
  const uint32_t data = le32(w, 40);
  EXPECT_EQ(data, w.size() - kWavHeader) << "the header gives the sound in the file";
  EXPECT_EQ(data % kFrameBytes, 0u) << "whole stereo frames";
  EXPECT_GE(data, kSecondOfSound);
  EXPECT_EQ(le32(w, 4), data + 36);
}

void expect_whole_trace(const std::string &path) {
  const std::string t = read_file(path);
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.back(), '\n') << "the last call's line is cut";
  const size_t from = t.rfind('\n', t.size() - 2);
  const std::string last = t.substr(from == std::string::npos ? 0 : from + 1);
  double secs;
  unsigned seg, off;
  char name[64];
  EXPECT_EQ(std::sscanf(last.c_str(), "%lf %4x:%4x %63s", &secs, &seg, &off, name), 4) << last;
}

// Every recorded frame, numbered from 0 without a gap, is a whole picture,
// and nothing else lies in the folder.
void expect_whole_frames(const std::string &dir) {
  std::vector<std::string> names;
  for (const auto &e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_FALSE(names.empty());
  for (size_t n = 0; n < names.size(); ++n) {
    char want[32];
    std::snprintf(want, sizeof want, "frame_%06zu.ppm", n);
    ASSERT_EQ(names[n], want);
    const std::string f = read_file(dir + "/" + names[n]);
    EXPECT_EQ(f.size(), kShotBytes) << names[n];
    EXPECT_EQ(f.substr(0, kPpmHeader), "P6\n320 200\n255\n") << names[n];
  }
}

struct StopCase {
  int sig;
  const char *name;
};

void PrintTo(const StopCase &c, std::ostream *os) { *os << c.name; }

class StopRun : public ::testing::TestWithParam<StopCase> {};

// Stopped once its clock has passed a second (a second of sound is in the
// dump), with no time limit of its own.
TEST_P(StopRun, FinishesTheWavTheTraceAndEveryFrame) {
  const int sig = GetParam().sig;
  const std::string out = work_dir() + "/stopped";
  ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
  // A run keeps ignoring a hangup it was started to ignore (nohup).
  std::signal(SIGHUP, SIG_DFL);
  const std::string wav = out + "/run.wav", trace = out + "/trace.txt", frames = out + "/frames";
  Started h = start({"--headless", "--game", demo_data(), "--wav", wav, "--trace-calls", trace, "--record-frames",
                     frames},
                    "");
  ASSERT_GT(h.pid, 0);
  const bool came = wait_for_size(&h, wav, kWavHeader + kSecondOfSound);
  ProcResult r = finish(&h, sig);
  ASSERT_TRUE(came) << r.err;
  EXPECT_TRUE(WIFSIGNALED(h.raw_status) && WTERMSIG(h.raw_status) == sig) << h.raw_status << "\n" << r.err;
  EXPECT_GE(stop_clock(r.err, sig), 1.0) << r.err;
  expect_finished_wav(wav);
  expect_whole_trace(trace);
  expect_whole_frames(frames);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopRun,
                         ::testing::Values(StopCase{SIGINT, "INT"}, StopCase{SIGTERM, "TERM"},
                                           StopCase{SIGHUP, "HUP"}),
                         [](const ::testing::TestParamInfo<StopCase> &info) { return std::string(info.param.name); });

}  // namespace

// A run that ends in a routine fault: the files it was writing are whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "app/program.h"
#include "runtime/image.h"
#include "tests/e2e/process.h"

namespace {

void put16(std::string &s, size_t at, uint16_t v) {
  s[at] = char(v & 0xFF);
  s[at + 1] = char(v >> 8);
}

// The built-in image as an executable of its own, with the screen the
// dispatcher runs first set to one that does not exist: the game starts,
// and its main routine stops with a switch fault.
std::string faulting_exe() {
  constexpr uint32_t kHeader = 32, kScreenState = 0x1ADF0 + 0x44;
  program_install();
  image_build();
  std::string f(kHeader, '\0');
  f.append(reinterpret_cast<const char *>(g_game_image), kGameImageBytes);
  uint32_t size = static_cast<uint32_t>(f.size());
  f[0] = 'M';
  f[1] = 'Z';
  put16(f, 0x02, uint16_t(size % 512));
  put16(f, 0x04, uint16_t((size + 511) / 512));
  put16(f, 0x08, kHeader / 16);
  put16(f, 0x0A, 0x30CD - (kGameImageBytes + 15) / 16);  // the built-in image's heap start
  put16(f, 0x18, 0x1C);
  f[kHeader + kScreenState] = 9;
  std::string path = work_dir() + "/faulting.exe";
  std::ofstream(path, std::ios::binary) << f;
  return path;
}

uint32_t le32(const std::string &s, size_t at) {
  return uint8_t(s[at]) | uint8_t(s[at + 1]) << 8 | uint8_t(s[at + 2]) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}

// Esc every quarter second from the start: one of them ends the opening.
std::string esc_presses() {
  std::string keys;
  for (int i = 0; i < 200; ++i) keys += (i ? "," : "") + std::to_string(0.5 + 0.25 * i) + ":ESC";
  return keys;
}

TEST(FaultStop, WavDumpIsFinishedAndTheTraceFlushed) {
  std::string wav = work_dir() + "/fault.wav", trace = work_dir() + "/fault.txt";
  ProcResult r = run({"--headless", "--seconds", "100", "--game", demo_data(), "--exe", faulting_exe(), "--keys",
                      esc_presses(), "--wav", wav, "--trace-calls", trace});
  ASSERT_NE(r.err.find("recomp fault 4 (switch) at image 00175\n"), std::string::npos) << r.status << r.err;
  std::string w = read_file(wav);
  ASSERT_GT(w.size(), 44u);
  EXPECT_EQ(le32(w, 40), w.size() - 44) << "the header gives the sound written";
  EXPECT_EQ(le32(w, 4), w.size() - 8);
  std::string t = read_file(trace);
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.back(), '\n') << "the last call's line is whole";
}

}  // namespace

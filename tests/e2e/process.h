// Runs of the kez-torvin binary for the process tests: each in a scratch
// folder, bounded by timeout, with the audio driver always set.
#pragma once
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct ProcResult {
  int status;
  std::string err;
  std::string out;
};

inline std::string quote(const std::string &s) {
  std::string q = "'";
  for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return q + "'";
}

inline std::string read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

inline std::string work_dir() {
  std::string d = ::testing::TempDir() + "kez_e2e_" + std::to_string(getpid());
  mkdir(d.c_str(), 0755);
  return d;
}

// `unset` names variables taken out of the environment first.
inline ProcResult run(const std::vector<std::string> &args, const std::string &env = "SDL_VIDEODRIVER=offscreen",
                      int timeout_s = 60, const std::vector<std::string> &unset = {}) {
  std::string dir = work_dir();
  std::string cmd = "cd " + quote(dir) + " && env";
  for (const std::string &name : unset) cmd += " -u " + quote(name);
  cmd += " SDL_AUDIODRIVER=dummy " + env + " timeout " + std::to_string(timeout_s) + " " +
         quote(std::string(KEZ_BINARY_DIR) + "/kez-torvin");
  for (const std::string &a : args) cmd += " " + quote(a);
  cmd += " 2>" + quote(dir + "/stderr.txt") + " >" + quote(dir + "/stdout.txt");
  int raw = std::system(cmd.c_str());
  return ProcResult{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(dir + "/stderr.txt"),
                    read_file(dir + "/stdout.txt")};
}

inline std::string demo_data() { return std::string(KEZ_BINARY_DIR) + "/demo-data"; }

// A copy of the demo data set that a run may change, less the named files.
inline std::string demo_copy(const std::string &name, const std::vector<std::string> &without = {}) {
  std::string dir = work_dir() + "/" + name;
  std::string cmd = "rm -rf " + quote(dir) + " && cp -r " + quote(demo_data()) + " " + quote(dir);
  for (const std::string &f : without) cmd += " && rm -f " + quote(dir + "/" + f);
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return dir;
}

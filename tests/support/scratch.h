// Scratch folders for tests. Each is made fresh with mkdtemp under the
// temporary folder (TMPDIR when set), so nothing an earlier run left can
// stand in for a file this run failed to write. A folder is removed with
// its content when its test passes; when the test fails it stays, and its
// path is printed beside the failure.
#pragma once
#include <string>

// A folder owned by one object: made at construction, settled (removed or
// kept) at destruction, by whether the running test (outside a test: the
// program so far) has failed.
struct ScratchDir {
  std::string path;
  int owner = 0;  // the process that made it
  explicit ScratchDir(const std::string &prefix = "kez");
  ~ScratchDir();
  // Removes the folder, or keeps it and prints its path; once.
  void settle(bool keep);
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;
  std::string operator/(const std::string &name) const { return path + "/" + name; }
};

// The running test's own folder, made at the first call in the test and
// settled when the test ends. Only inside a test: outside one, use a
// ScratchDir.
const std::string &scratch_dir();
// `name` inside the running test's folder.
std::string scratch_path(const std::string &name);

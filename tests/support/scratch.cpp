#include "tests/support/scratch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool failed_so_far() {
  if (::testing::UnitTest::GetInstance()->current_test_info()) return ::testing::Test::HasFailure();
  return ::testing::UnitTest::GetInstance()->Failed();
}

// Settles the running test's folder once its result is final, after
// TearDown and the fixture's destructor.
class ScratchListener : public ::testing::EmptyTestEventListener {
 public:
  std::unique_ptr<ScratchDir> current;
  void OnTestEnd(const ::testing::TestInfo &test) override {
    if (!current) return;
    current->settle(test.result()->Failed());
    current.reset();
  }
};

ScratchListener *listener() {
  static ScratchListener *l = [] {
    auto *made = new ScratchListener;
    ::testing::UnitTest::GetInstance()->listeners().Append(made);  // the listeners own it
    return made;
  }();
  return l;
}

// A test's name as part of a file name: parameterised names hold slashes.
std::string name_part(const char *name) {
  constexpr size_t kMaxChars = 60;
  std::string out;
  for (const char *p = name; *p && out.size() < kMaxChars; ++p)
    out += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return out;
}

}  // namespace

ScratchDir::ScratchDir(const std::string &prefix) {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string tmpl = (base / (prefix + "_XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) {
    std::fprintf(stderr, "cannot make a scratch folder %s\n", tmpl.c_str());
    std::abort();
  }
  path = tmpl;
  owner = getpid();
}

void ScratchDir::settle(bool keep) {
  // A death test's child shares the folder and may end through exit(),
  // which settles every object: only the process that made it decides.
  if (path.empty() || getpid() != owner) return;
  if (keep) {
    std::printf("scratch folder kept: %s\n", path.c_str());
    std::fflush(stdout);
  } else {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  path.clear();
}

ScratchDir::~ScratchDir() { settle(failed_so_far()); }

const std::string &scratch_dir() {
  ScratchListener *l = listener();
  const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!l->current) l->current = std::make_unique<ScratchDir>(test ? "kez_" + name_part(test->name()) : "kez");
  return l->current->path;
}

std::string scratch_path(const std::string &name) { return scratch_dir() + "/" + name; }

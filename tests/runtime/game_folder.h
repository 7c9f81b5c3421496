// A temporary game folder for the file-service tests: made fresh per test
// under the system's temporary folder, removed with everything in it.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "runtime/dos.h"

struct GameFolder {
  std::filesystem::path root;  // holds the game folder and a file outside it
  std::filesystem::path game;

  GameFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kez_files_XXXXXX").string();
    root = mkdtemp(tmpl.data());
    game = root / "game";
    std::filesystem::create_directory(game);
    dos_init(game.c_str());
  }
  ~GameFolder() {
    dos_init(nullptr);
    std::filesystem::remove_all(root);
  }

  void put(const std::string &rel, const std::string &bytes) const {
    std::filesystem::path p = game / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  std::string get(const std::string &rel) const {
    std::ifstream in(game / rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(game)) out.insert(e.path().filename().string());
    return out;
  }
};

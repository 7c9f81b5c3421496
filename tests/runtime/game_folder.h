// A game folder for the file-service tests, inside a scratch folder of the
// test's own (tests/support/scratch.h) that also has room for a file
// outside the game folder.
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "runtime/dos.h"
#include "tests/support/scratch.h"

struct GameFolder {
  ScratchDir scratch{"kez_files"};
  std::filesystem::path root{scratch.path};  // holds the game folder and a file outside it
  std::filesystem::path game{root / "game"};

  GameFolder() {
    std::filesystem::create_directory(game);
    dos_init(game.c_str());
  }
  ~GameFolder() { dos_init(nullptr); }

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

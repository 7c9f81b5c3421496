/*
 * Builds a game folder with the data-set generator and runs game routines on it. The constructor
 * runs the generator from the build tree into the scratch folder, get and put read and write whole
 * files there, kit_start_game resets the machine and starts it on the folder, and kit_run_to_exit
 * turns a program exit into a return value.
 */
#include "tests/support/demo_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "runtime/dos.h"
#include "runtime/machine.h"
#include "runtime/unwind.h"
#include "tests/support/testkit.h"

#ifndef KEZ_BINARY_DIR
#error "the test kit needs KEZ_BINARY_DIR"
#endif

DemoFolder::DemoFolder(const std::string &variants) {
  std::string cmd = std::string("'") + KEZ_BINARY_DIR + "/kez-gen-data' '" + dir.string() + "' " + variants;
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

std::vector<uint8_t> DemoFolder::get(const char *name) const {
  std::ifstream in(dir / name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void DemoFolder::put(const char *name, const std::vector<uint8_t> &bytes) const {
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

void kit_start_game(const DemoFolder &folder) {
  kit_reset();
  ASSERT_EQ(machine_start(nullptr, folder.dir.c_str(), " a v", false), 0);
  dos_exit_hook = on_exit_request;
  constexpr uint16_t kGameDs = 0x22DF, kGameStackTop = 0x2CBE;
  g_cpu.ds = g_cpu.es = g_cpu.ss = kGameDs;
  g_cpu.sp = kGameStackTop;
}

// An RtExitRequest thrown during the call ends it with that status; a routine that returns
// normally gives -1.
int kit_run_to_exit(uint16_t seg, uint16_t off, std::initializer_list<uint16_t> args) {
  try {
    kit_call(seg, off, args);
  } catch (const RtExitRequest &e) {
    return e.status;
  }
  return -1;
}

#include "tests/support/capture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// A stream caught in an in-memory file: unlike a capture through a named
// file, nothing is left anywhere when a test dies in the middle of one.
struct KitCapture {
  int memory = -1;
  int saved = -1;
};
KitCapture g_capture[3];

void capture_begin(int fd, FILE *stream) {
  std::fflush(stream);
  KitCapture &c = g_capture[fd];
  c.memory = memfd_create("kez_captured", 0);
  c.saved = dup(fd);
  if (c.memory < 0 || c.saved < 0 || dup2(c.memory, fd) < 0) std::abort();
}

std::string capture_end(int fd, FILE *stream) {
  std::fflush(stream);
  KitCapture &c = g_capture[fd];
  if (c.memory < 0) return "";
  dup2(c.saved, fd);
  close(c.saved);
  std::string text;
  char buf[65536];
  ssize_t n;
  lseek(c.memory, 0, SEEK_SET);
  while ((n = read(c.memory, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
  close(c.memory);
  c = KitCapture{};
  return text;
}

}  // namespace

void kit_capture_stdout() { capture_begin(STDOUT_FILENO, stdout); }
std::string kit_captured_stdout() { return capture_end(STDOUT_FILENO, stdout); }
void kit_capture_stderr() { capture_begin(STDERR_FILENO, stderr); }
std::string kit_captured_stderr() { return capture_end(STDERR_FILENO, stderr); }


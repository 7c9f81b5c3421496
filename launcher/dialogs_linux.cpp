// The choosers on Linux: the desktop's own dialog programs, zenity or else
// kdialog, started directly (never through a shell) with the prompt as a
// plain argument; the chosen path comes back on their standard output.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "launcher/dialogs.h"

namespace {

// The exit status of a child whose program could not be started.
constexpr int kExecFailed = 127;
// Longer output is no path that could fit any caller's buffer.
constexpr size_t kMaxOutput = 4096;

enum class ChooserResult { kChosen, kDeclined, kMissing };

void run_child(const std::vector<const char *> &argv, int out_fd) {
  int null_fd = open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    dup2(null_fd, STDIN_FILENO);
    dup2(null_fd, STDERR_FILENO);
  }
  dup2(out_fd, STDOUT_FILENO);
  execvp(argv[0], const_cast<char *const *>(argv.data()));
  _exit(kExecFailed);
}

// Reads the child's output to its end; false when it was too long to be a path.
bool read_all(int fd, std::string *text) {
  char buf[512];
  bool fits = true;
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fits;
    if (text->size() + static_cast<size_t>(n) > kMaxOutput) fits = false;
    if (fits) text->append(buf, static_cast<size_t>(n));
  }
}

int wait_child(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs one chooser program; on kChosen the first line it printed is in path.
ChooserResult run_chooser(std::vector<const char *> argv, std::string *path) {
  argv.push_back(nullptr);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return ChooserResult::kDeclined;
  pid_t pid = fork();
  if (pid == 0) run_child(argv, fds[1]);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return ChooserResult::kDeclined;
  }
  bool fits = read_all(fds[0], path);
  close(fds[0]);
  int code = wait_child(pid);
  if (code == kExecFailed) return ChooserResult::kMissing;
  if (code != 0 || !fits) return ChooserResult::kDeclined;
  if (!path->empty() && path->back() == '\n') path->pop_back();
  return ChooserResult::kChosen;
}

bool has_right_type(const std::string &path, bool want_folder) {
  struct stat st;
  if (path.empty() || path[0] != '/' || path.size() != std::strlen(path.c_str())) return false;
  if (stat(path.c_str(), &st) != 0) return false;
  return want_folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

int browse(const char *prompt, bool want_folder, char *out, size_t out_size) {
  const char *title = prompt ? prompt : "";
  std::string zenity_title = std::string("--title=") + title;
  std::vector<const char *> zenity = {"zenity", "--file-selection", zenity_title.c_str()};
  if (want_folder) zenity.push_back("--directory");
  std::vector<const char *> kdialog = {
      "kdialog", "--title", title, want_folder ? "--getexistingdirectory" : "--getopenfilename", "."};
  std::string path;
  ChooserResult r = run_chooser(zenity, &path);
  if (r == ChooserResult::kMissing) {
    path.clear();
    r = run_chooser(kdialog, &path);
  }
  if (r != ChooserResult::kChosen || !has_right_type(path, want_folder) || path.size() >= out_size)
    return -1;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return 0;
}

}  // namespace

int native_dialog_browse_folder(const char *prompt, char *out, size_t out_size) {
  return browse(prompt, true, out, out_size);
}

int native_dialog_browse_file(const char *prompt, char *out, size_t out_size) {
  return browse(prompt, false, out, out_size);
}

// A virtual X server of the test's own. Xvfb picks a free display itself
// and writes its number once it takes connections, so no number is chosen
// here and nothing polls; it listens on no TCP port, lets in only clients
// with its cookie, and never resets (an X server resets when its last
// client leaves and turns connections away meanwhile). Its log is kept for
// failure messages.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/process.h"

struct XServer {
  pid_t pid = -1;
  int display = -1;
  std::string auth;  // the cookie for this display: what XAUTHORITY names
  std::string log;
  ~XServer();
};

inline bool xserver_tools_present() { return has_program("Xvfb") && has_program("xauth"); }

inline std::string xserver_cookie() {
  std::ifstream f("/dev/urandom", std::ios::binary);
  std::string hex;
  for (int i = 0; i < 16; ++i) {
    char b = 0;
    f.get(b);
    char two[3];
    std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(b));
    hex += two;
  }
  return hex;
}

inline bool xauth_add(const std::string &file, int display, const std::string &cookie) {
  std::string cmd = "xauth -q -f " + quote(file) + " add :" + std::to_string(display) + " . " + cookie +
                    " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Starts the server with its files in `dir` on a `w` x `h` x 24 screen;
// `audit` logs every connection and refusal. False when it could not start
// (its log says why).
inline bool xserver_start(XServer *x, const std::string &dir, int w, int h, bool audit = false) {
  x->auth = dir + "/xauth";
  x->log = dir + "/xvfb.log";
  const std::string cookie = xserver_cookie();
  // The server takes every cookie in its file, whatever display it names;
  // clients look theirs up by display, added once the number is known.
  if (!xauth_add(x->auth, 0, cookie)) return false;
  int ready[2];
  if (pipe(ready) != 0) return false;
  const std::string fd = std::to_string(ready[1]);
  const std::string screen = std::to_string(w) + "x" + std::to_string(h) + "x24";
  std::vector<const char *> argv = {"Xvfb",  "-displayfd", fd.c_str(),      "-nolisten", "tcp",
                                    "-noreset", "-auth",   x->auth.c_str(), "-screen",   "0",
                                    screen.c_str()};
  if (audit) argv.insert(argv.end(), {"-audit", "4"});
  argv.push_back(nullptr);
  x->pid = fork();
  if (x->pid == 0) {
    close(ready[0]);
    FILE *log = std::fopen(x->log.c_str(), "w");
    if (log) {
      dup2(fileno(log), STDOUT_FILENO);
      dup2(fileno(log), STDERR_FILENO);
    }
    execvp("Xvfb", const_cast<char *const *>(argv.data()));
    _exit(127);
  }
  close(ready[1]);
  std::string number;
  char ch;
  while (read(ready[0], &ch, 1) == 1 && ch != '\n') number += ch;
  close(ready[0]);
  if (x->pid < 0 || number.empty()) return false;
  x->display = std::atoi(number.c_str());
  return xauth_add(x->auth, x->display, cookie);
}

inline void xserver_stop(XServer *x) {
  if (x->pid <= 0) return;
  kill(x->pid, SIGTERM);
  waitpid(x->pid, nullptr, 0);
  x->pid = -1;
}

inline XServer::~XServer() { xserver_stop(this); }

// The environment a client of the server needs.
inline std::string xserver_env(const XServer &x) {
  return "DISPLAY=:" + std::to_string(x.display) + " XAUTHORITY=" + quote(x.auth);
}

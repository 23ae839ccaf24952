// A program on a terminal of its own, as a user at a console runs it: its
// standard input, output and error on a pty that is its controlling
// terminal, so what the test types goes through the line discipline (Enter,
// Ctrl+D as the end of input, Ctrl+C as SIGINT to the program's group).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "tests/dimctl/program_posix.h"

extern char** environ;

namespace program_test {

class TerminalProgram {
 public:
  TerminalProgram(const std::string& path, const std::vector<std::string>& args) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const std::string slave = ::ptsname(master_);
    // The command line and the environment made before the fork, as
    // Program makes them: the child calls nothing that may take a lock.
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "NO_COLOR=", 9) != 0 && std::strncmp(*e, "TERM=", 5) != 0) env.push_back(*e);
    env.push_back(const_cast<char*>("TERM=xterm"));
    env.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();  // a session of its own: the pty it opens next becomes its controlling terminal
      const int tty = ::open(slave.c_str(), O_RDWR);
      for (int fd = 0; fd < 3; ++fd) ::dup2(tty, fd);
      if (tty > 2) ::close(tty);
      ::close(master_);
      ::execve(path.c_str(), argv.data(), env.data());
      ::_exit(127);
    }
  }
  ~TerminalProgram() {
    if (pid_ > 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  TerminalProgram(const TerminalProgram&) = delete;
  TerminalProgram& operator=(const TerminalProgram&) = delete;

  // Keys as typed: "n\n", "\x04" (Ctrl+D), "\x03" (Ctrl+C).
  void Type(const std::string& keys) {
    if (master_ >= 0) (void)!::write(master_, keys.data(), keys.size());
  }

  // Reads until the screen holds text; false after timeoutMs without it.
  bool Shows(const std::string& text, int timeoutMs = 30000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (screen.find(text) == std::string::npos)
      if (!ReadSome(until)) return false;
    return true;
  }

  // Exit status (128 + signal) once the terminal is closed; -1 when it is
  // still running after timeoutMs (then it is killed).
  int WaitAtMost(int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (ReadSome(until)) {
    }
    return ReapBy(pid_, until, status_);
  }

  pid_t Pid() const { return pid_; }

  // Everything the program wrote, with the terminal's CR LF as LF.
  std::string screen;

 private:
  // False at the deadline, or once every holder of the terminal has closed it (EIO).
  bool ReadSome(std::chrono::steady_clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (master_ < 0 || left.count() <= 0) return false;
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buf[512];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == '\n' && !screen.empty() && screen.back() == '\r') screen.pop_back();
      screen += buf[i];
    }
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
};

}  // namespace program_test

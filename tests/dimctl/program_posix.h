// A program run as the test's child process with its standard output and
// error on pipes; killed and reaped at the end of the scope if still running.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace program_test {

// Waits for pid until `until`, then kills it: status is its exit status
// (128 + signal); the result is that, or -1 when it had to be killed.
inline int ReapBy(pid_t pid, std::chrono::steady_clock::time_point until, int& status) {
  for (;;) {
    int raw = 0;
    if (::waitpid(pid, &raw, WNOHANG) == pid) {
      status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      return status;
    }
    if (std::chrono::steady_clock::now() >= until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      status = 128 + SIGKILL;
      return -1;
    }
    ::poll(nullptr, 0, 10);
  }
}

class Program {
 public:
  Program(const std::string& path, const std::vector<std::string>& args) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return;
    // Made before the fork: the child of a process with threads may call
    // nothing that takes a lock until it execs, and an allocation does (a
    // lock another thread held at the fork stays held in the child forever).
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      ::close(out[0]);
      ::close(err[0]);
      ::execv(path.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~Program() {
    if (pid_ > 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  void Signal(int signo) { ::kill(pid_, signo); }
  pid_t Pid() const { return pid_; }

  // Exit status (128 + signal), after all output has been read.
  int Wait() {
    if (status_ >= 0) return status_;
    Drain();
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return status_;
  }

  // As Wait, but a program still running after timeoutMs is killed, and
  // then -1: a hang fails its test instead of hanging it.
  int WaitAtMost(int timeoutMs) {
    if (status_ >= 0) return status_;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Drain(until);
    return ReapBy(pid_, until, status_);
  }

  // Reads until standard output (or error) holds text; false after timeoutMs without it.
  bool OutputHas(const std::string& text, int timeoutMs = 10000) { return ReadUntil(out_, out, text, timeoutMs); }
  bool ErrorHas(const std::string& text, int timeoutMs = 10000) { return ReadUntil(err_, err, text, timeoutMs); }

  std::string out;
  std::string err;

 private:
  void Drain(std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max()) {
    while (out_ >= 0 || err_ >= 0) {
      pollfd p[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      const int waitMs = static_cast<int>(std::min<long long>(60000, std::max<long long>(0, left.count())));
      if (waitMs == 0 || ::poll(p, 2, waitMs) <= 0) return;
      for (int i = 0; i < 2; ++i) {
        if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
        char buf[4096];
        const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
        if (n > 0) {
          (i == 0 ? out : err).append(buf, static_cast<size_t>(n));
        } else {
          ::close(p[i].fd);
          (i == 0 ? out_ : err_) = -1;
        }
      }
    }
  }

  static bool ReadUntil(int fd, std::string& into, const std::string& text, int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (into.find(text) == std::string::npos) {
      const int left =
          static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
      if (left <= 0 || fd < 0) return false;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, left) <= 0) return false;
      char buf[512];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) return false;
      into.append(buf, static_cast<size_t>(n));
    }
    return true;
  }

  int out_ = -1;
  int err_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
};

}  // namespace program_test

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "tools/dimctl/platform/child_process.h"

extern char** environ;

namespace dimctl {

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !waited_) {
    Stop();
    Wait();
  }
  if (output_ >= 0) ::close(static_cast<int>(output_));
}

bool ChildProcess::Start(const std::vector<std::string>& args, std::string& error) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (rc != 0) {
    ::close(pipeFds[0]);
    error = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
    return false;
  }
  pid_ = pid;
  output_ = pipeFds[0];
  return true;
}

bool ChildProcess::Read(std::string& chunk) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(output_), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    chunk.assign(buffer, static_cast<size_t>(n));
    return true;
  }
}

int ChildProcess::Wait() {
  if (waited_ || pid_ <= 0) return status_;
  int raw = 0;
  while (::waitpid(static_cast<pid_t>(pid_), &raw, 0) < 0 && errno == EINTR) {
  }
  waited_ = true;
  // A child that Ctrl+C ended before its own handler was in place was
  // interrupted as surely as one that caught it.
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) && WTERMSIG(raw) == SIGINT ? 130 : 3;
  return status_;
}

void ChildProcess::Stop() {
  if (pid_ > 0 && !waited_) ::kill(static_cast<pid_t>(pid_), SIGTERM);
}

std::string SelfPath() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n > 0) return std::string(path, static_cast<size_t>(n));
  return "dimctl";
}

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) != 0; }

}  // namespace dimctl

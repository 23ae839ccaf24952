#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "tools/dimctl/platform/child_process.h"
#include "tools/dimctl/platform/interrupt.h"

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
  // Closed by a successful exec; an exec that fails sends its errno.
  int execFds[2];
  if (::pipe2(execFds, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return false;
  }
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only system calls until the exec: another thread may hold any lock.
    // A child never outlives its parent, however that ends (kill -9 too): an
    // orphan would go on writing a controller that nothing journals.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);  // it ended before the line above
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::execv(argv[0], argv.data());
    const int failed = errno;
    (void)!::write(execFds[1], &failed, sizeof failed);
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  ::close(execFds[1]);
  if (pid < 0) {
    error = std::string("cannot start ") + argv[0] + ": " + std::strerror(errno);
    ::close(pipeFds[0]);
    ::close(execFds[0]);
    return false;
  }
  int failed = 0;
  ssize_t n;
  while ((n = ::read(execFds[0], &failed, sizeof failed)) < 0 && errno == EINTR) {
  }
  ::close(execFds[0]);
  if (n == static_cast<ssize_t>(sizeof failed)) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    ::close(pipeFds[0]);
    error = std::string("cannot start ") + argv[0] + ": " + std::strerror(failed);
    return false;
  }
  pid_ = pid;
  output_ = pipeFds[0];
  // Read without waiting: the parent waits on all its children at once.
  ::fcntl(pipeFds[0], F_SETFL, ::fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
  return true;
}

bool ChildProcess::TakeOutput(std::string& chunk) {
  if (output_ < 0) return false;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(output_), buffer, sizeof buffer);
    if (n > 0) {
      chunk.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    // The end, or a pipe that fails: nothing more will come.
    ::close(static_cast<int>(output_));
    output_ = -1;
    return false;
  }
}

std::vector<size_t> WaitForChildren(const std::vector<ChildProcess*>& children, int timeoutMs, bool interrupts) {
  if (interrupts && Interrupted()) return {};
  std::vector<pollfd> waits;
  std::vector<size_t> which;
  for (size_t i = 0; i < children.size(); ++i) {
    if (children[i]->output_ < 0) return {i};  // ended already: nothing to wait for
    waits.push_back({static_cast<int>(children[i]->output_), POLLIN, 0});
    which.push_back(i);
  }
  const int wake = static_cast<int>(InterruptWaitHandle());
  if (interrupts && wake >= 0) waits.push_back({wake, POLLIN, 0});
  std::vector<size_t> ready;
  const int n = ::poll(waits.data(), waits.size(), timeoutMs);
  // An interrupt's signal ends poll with EINTR: the caller looks at the flag.
  if (n == 0 || (n < 0 && errno == EINTR)) return ready;
  // A poll that fails otherwise: every pipe is looked at, none waited on.
  if (n < 0) return which;
  for (size_t k = 0; k < which.size(); ++k)
    if (waits[k].revents != 0) ready.push_back(which[k]);
  return ready;
}

// Beside the children's pipes: the standard streams, the interrupt's pipe,
// the site's lock and journal, a settings file, a child's pipe being made.
constexpr rlim_t OwnFiles = 32;

size_t MaxChildren() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1;
  if (limit.rlim_cur != limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  if (limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  return limit.rlim_cur > OwnFiles ? static_cast<size_t>(limit.rlim_cur - OwnFiles) : 1;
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

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "tools/dimctl/platform/interrupt.h"

namespace dimctl {
namespace {

volatile std::sig_atomic_t interrupted = 0;

// A pipe the handler writes a byte to: a wait for input that also waits on
// it cannot miss an interrupt that comes just before the wait begins.
struct WakePipe {
  int read = -1, write = -1;
  ~WakePipe() {
    const int r = read, w = write;
    read = write = -1;
    if (r >= 0) ::close(r);
    if (w >= 0) ::close(w);
  }
} wake;

void OnSignal(int) {
  interrupted = 1;
  const int saved = errno;
  if (wake.write >= 0) (void)!::write(wake.write, "", 1);  // full already: it wakes the wait all the same
  errno = saved;
}

}  // namespace

bool CatchInterrupts() {
  int fds[2];
  if (wake.read < 0 && ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wake.read = fds[0];
    wake.write = fds[1];
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}

bool Interrupted() { return interrupted != 0; }

long long InterruptWaitHandle() { return wake.read; }

// A byte at a time, so that nothing after the line is taken from the input.
Typed ReadTypedLine(std::string& line) {
  line.clear();
  for (;;) {
    if (Interrupted()) return Typed::Interrupted;
    pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {wake.read, POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return line.empty() ? Typed::End : Typed::Line;
    }
    if (waits[0].revents == 0) continue;  // the pipe: the flag is set
    char c = 0;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    // The end of input (or a terminal gone) ends a line cut short too.
    if (n <= 0) return line.empty() ? Typed::End : Typed::Line;
    if (c == '\n') break;
    line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return Typed::Line;
}

}  // namespace dimctl

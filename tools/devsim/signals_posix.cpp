#include <pthread.h>
#include <signal.h>

#include "tools/devsim/signals.h"

namespace devsim {
namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGUSR1);
  return set;
}

}  // namespace

bool PrepareStopEvents() {
  const sigset_t set = StopSignals();
  // A write to a tool that has gone must not end the program.
  signal(SIGPIPE, SIG_IGN);
  return pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

StopEvent WaitForStopEvent() {
  const sigset_t set = StopSignals();
  for (;;) {
    int signo = 0;
    if (sigwait(&set, &signo) != 0) continue;
    return signo == SIGUSR1 ? StopEvent::Save : StopEvent::Stop;
  }
}

}  // namespace devsim

// Start-up steps 4 and 5: the link with its worker, then the watchdog.
#pragma once

#include "protocol/scheduler.h"

// False when either could not be started; then nothing of them is left
// running, since a thread still running when the process ends aborts it
// instead of letting it end with status 0.
inline bool StartComms() {
  if (!StartProtocolWorker()) return false;
  if (StartResponseWatchdog()) return true;
  ShutdownComms();
  return false;
}

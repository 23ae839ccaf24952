// Start-up steps 4 and 5: the link with its worker, then the watchdog; and
// steps 6 to 8 around the two dialogs.
#pragma once

#include "link/controller_link.h"
#include "protocol/scheduler.h"

// False when either could not be started; then nothing of them is left
// running, since a thread still running when the process ends aborts it
// instead of letting it end with status 0.
inline bool StartComms() {
  g_linkMaker = MakeControllerLink;
  if (!StartProtocolWorker()) return false;
  if (StartResponseWatchdog()) return true;
  ShutdownComms();
  return false;
}

// Runs the start-up dialog, then the main window, and ends with status 1.
// The main window stops the machinery itself when it is left or its port
// fails; a main window that could not be created at all never did, so the
// stop runs here too (a second stop does nothing).
template <class Startup, class MainWindow>
int RunDialogs(Startup&& startup, MainWindow&& mainWindow) {
  startup();
  mainWindow();
  ShutdownComms();
  return 1;
}

#include <windows.h>

#include <atomic>

#include "tools/dimctl/platform/interrupt.h"

namespace dimctl {
namespace {

std::atomic<bool> interrupted{false};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  interrupted = true;
  // A close gives the process a few seconds after this returns: long enough
  // for the session to close the port.
  if (event == CTRL_CLOSE_EVENT) Sleep(2000);
  return TRUE;
}

}  // namespace

bool CatchInterrupts() { return SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0; }

bool Interrupted() { return interrupted; }

}  // namespace dimctl

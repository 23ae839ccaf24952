/*
 * Turns console control events into two Windows events that WaitForStopEvent blocks on.
 * PrepareStopEvents must run first, because it creates the handles that the handler and the wait
 * share.
 */
#include <windows.h>

#include <atomic>

#include "tools/devsim/signals.h"

namespace devsim {
namespace {

HANDLE g_stopEvent = nullptr;  // lives as long as the process
HANDLE g_saveEvent = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD type) {
  if (type == CTRL_BREAK_EVENT) {
    SetEvent(g_saveEvent);
    return TRUE;
  }
  SetEvent(g_stopEvent);
  return TRUE;
}

}  // namespace

bool PrepareStopEvents() {
  // Auto-reset: each wait that returns consumes its event, so one request is reported once.
  g_stopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  g_saveEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  return g_stopEvent && g_saveEvent && SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

StopEvent WaitForStopEvent() {
  const HANDLE events[2] = {g_stopEvent, g_saveEvent};
  const DWORD r = WaitForMultipleObjects(2, events, FALSE, INFINITE);
  return r == WAIT_OBJECT_0 + 1 ? StopEvent::Save : StopEvent::Stop;
}

}  // namespace devsim

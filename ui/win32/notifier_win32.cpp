#include "ui/win32/notifier.h"

#include <mutex>

namespace {

// Guards the handles from the load in Post until PostMessageA has queued
// the message, so a window cannot be destroyed (and its handle handed out
// again) in between. PostMessageA never waits for the window's thread.
std::mutex handlesLock;
HWND handles[3] = {};

HWND& Slot(NotifyTarget target) { return handles[static_cast<int>(target)]; }

}  // namespace

void RecordWindow(NotifyTarget target, HWND window) {
  std::lock_guard<std::mutex> hold(handlesLock);
  Slot(target) = window;
}

void ForgetWindow(NotifyTarget target, HWND window) {
  std::lock_guard<std::mutex> hold(handlesLock);
  if (Slot(target) == window) Slot(target) = nullptr;
}

HWND RecordedWindow(NotifyTarget target) {
  std::lock_guard<std::mutex> hold(handlesLock);
  return Slot(target);
}

void Win32Notifier::Post(NotifyTarget target, unsigned message, uintptr_t wParam) {
  std::lock_guard<std::mutex> hold(handlesLock);
  if (HWND window = Slot(target)) PostMessageA(window, message, wParam, 0);
}

void Win32Notifier::ShowCommError() {
  // The box may stay open for long: no lock is held while it is.
  MessageBoxA(MainWindowHandle(), CommErrorText, CommErrorTitle, MB_ICONEXCLAMATION | MB_OK);
}

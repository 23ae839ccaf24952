// The three windows the protocol threads post to, and the notifier that
// posts to them. Each dialog records itself when it initialises and forgets
// itself when it is destroyed, so a late notification is dropped instead of
// reaching whatever window later gets the same handle.
#pragma once

#include <windows.h>

#include "protocol/seams.h"

void RecordWindow(NotifyTarget target, HWND window);
// Forgets the window only while it is still the recorded one.
void ForgetWindow(NotifyTarget target, HWND window);
HWND RecordedWindow(NotifyTarget target);
inline HWND MainWindowHandle() { return RecordedWindow(NotifyTarget::MainWindow); }

class Win32Notifier : public WindowNotifier {
 public:
  void Post(NotifyTarget target, unsigned message, uintptr_t wParam = 0) override;
  void ShowCommError() override;
};

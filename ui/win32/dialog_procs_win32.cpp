/*
 * Routes window messages to the portable dialog functions. Each procedure wraps its window in a
 * fresh Win32Dialog for every message, so state that must outlast a message has to live elsewhere.
 * The dialogs that receive protocol notifications record their handle before their init function
 * runs and forget it on WM_DESTROY. FALSE leaves a message to the dialog manager's default
 * handling.
 */
#include "ui/win32/dialog_procs.h"

#include <commctrl.h>

#include "ui/datetime_dialog.h"
#include "ui/globe_colour_dialog.h"
#include "ui/main_window.h"
#include "ui/resources/resource_ids.h"
#include "ui/startup_dialog.h"
#include "ui/version_dialog.h"
#include "ui/win32/notifier.h"
#include "ui/win32/win32_dialog.h"

namespace {

int CommandId(WPARAM wParam) { return LOWORD(wParam); }
// A menu command carries 0 here, a control its notification code.
int CommandCode(WPARAM wParam) { return HIWORD(wParam); }

}  // namespace

INT_PTR CALLBACK StartupDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
  Win32Dialog dialog(window);
  switch (message) {
    case WM_INITDIALOG:
      return StartupDialogInit(dialog);
    case WM_COMMAND:
      return StartupDialogCommand(dialog, CommandId(wParam), CommandCode(wParam));
    case WM_DESTROY:
      // This window was never recorded for notifications, so there is nothing to forget.
      return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK GlobeColourDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
  Win32Dialog dialog(window);
  switch (message) {
    case WM_INITDIALOG:
      return GlobeColourDialogInit(dialog);
    case WM_COMMAND:
      return GlobeColourDialogCommand(dialog, CommandId(wParam), CommandCode(wParam));
    case WM_DESTROY:
      return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Win32Dialog dialog(window);
  switch (message) {
    case WM_INITDIALOG:
      // Recorded before init runs, so whatever init sets going can already post back to this
      // window.
      RecordWindow(NotifyTarget::MainWindow, window);
      return MainWindowInit(dialog);
    case WM_NOTIFY:
      // NMHDR holds the code unsigned; the cast brings back negative values such as TcnSelChange,
      // -551.
      return MainWindowNotify(dialog, static_cast<int>(reinterpret_cast<const NMHDR*>(lParam)->code));
    case WM_COMMAND:
      return MainWindowCommand(dialog, CommandId(wParam), CommandCode(wParam));
    case WM_DESTROY:
      ForgetWindow(NotifyTarget::MainWindow, window);
      return TRUE;
  }
  // The protocol's numbers begin at 1025, just above WM_USER (1024). Others in this range reach
  // the call too and come back false.
  if (message >= WM_USER) return MainWindowMessage(dialog, message, wParam);
  return FALSE;
}

INT_PTR CALLBACK DateTimeDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
  Win32Dialog dialog(window);
  // Looked up again for each message; once the main window is forgotten the handle is null and a
  // box shown through it has no owner.
  Win32Dialog owner(MainWindowHandle());  // of the dialog's message boxes
  switch (message) {
    case WM_INITDIALOG:
      RecordWindow(NotifyTarget::DateTimeDialog, window);
      return DateTimeDialogInit(dialog);
    case WM_COMMAND:
      return DateTimeDialogCommand(dialog, owner, CommandId(wParam), CommandCode(wParam));
    case WM_DESTROY:
      // A late answer must not reach a window that later gets this handle.
      ForgetWindow(NotifyTarget::DateTimeDialog, window);
      return TRUE;
  }
  if (message == UM_DATETIME_READ) return DateTimeDialogClockRead(dialog);
  if (message == UM_CORRECTION_READ) return DateTimeDialogCorrectionRead(dialog, owner);
  return FALSE;
}

INT_PTR CALLBACK VersionDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
  Win32Dialog dialog(window);
  switch (message) {
    case WM_INITDIALOG:
      RecordWindow(NotifyTarget::VersionDialog, window);
      return VersionDialogInit(dialog);
    case WM_COMMAND:
      return VersionDialogCommand(dialog, CommandId(wParam), CommandCode(wParam));
    case WM_DESTROY:
      ForgetWindow(NotifyTarget::VersionDialog, window);
      return TRUE;
  }
  if (message == UM_VERSION_READ) return VersionDialogVersionRead(dialog);
  return FALSE;
}

// OpenChild gets its procedure here, so a new template needs a case of its own; without one
// DialogBoxParamA would be given a null procedure.
DLGPROC DialogProcFor(int templateId) {
  switch (templateId) {
    case IDD_STARTUP: return StartupDialogProc;
    case IDD_GLOBE_COLOUR: return GlobeColourDialogProc;
    case IDD_MAIN_WINDOW: return MainWindowProc;
    case IDD_DATETIME: return DateTimeDialogProc;
    case IDD_VERSION: return VersionDialogProc;
  }
  return nullptr;
}

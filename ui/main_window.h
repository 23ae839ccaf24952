// The main window's events, commands and notifications, written once against
// the Dialog seam. The dialog procedure maps its messages onto these calls and
// returns what they return.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/dialog.h"

// What the main window reaches beyond its own dialog. The defaults connect
// the one ControllerLink and run ShutdownComms; about, save and load do
// nothing until the Win32 side sets them.
struct MainWindowHooks {
  std::function<bool()> connect;
  std::function<void()> shutdown;
  // ShellAboutA(main window, title, text, no icon).
  std::function<void(Dialog& window, const std::string& title, const std::string& text)> about;
  std::function<void(Dialog& window)> saveFile;  // SaveSettingsFile
  std::function<int(Dialog& window)> loadFile;   // LoadSettingsFile; result unused
};
MainWindowHooks DefaultMainWindowHooks();
extern MainWindowHooks g_mainWindowHooks;

constexpr int TcnSelChange = -551;

// WM_INITDIALOG (after the window handle has been stored). Always true.
bool MainWindowInit(Dialog& window);
// WM_NOTIFY with its notification code. Always true.
bool MainWindowNotify(Dialog& window, int code);
// WM_COMMAND: id is the low word, code the high word. Always true.
bool MainWindowCommand(Dialog& window, int id, int code);
// The protocol's notifications (1025-1038); false for a number it does not
// handle. wParam matters only for UM_READ_DROPPED.
bool MainWindowMessage(Dialog& window, unsigned message, uintptr_t wParam = 0);

// The current schedule tab: the one the panel shows between tab changes.
int CurrentScheduleTab();

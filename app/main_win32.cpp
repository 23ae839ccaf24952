// The tool's entry point: communication machinery first, then the start-up
// dialog and the main window, each modal and without an owner.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include "app/app_config.h"
#include "app/start_comms.h"
#include "protocol/scheduler.h"
#include "protocol/seams.h"
#include "protocol/wire_trace.h"
#include "ui/main_window.h"
#include "ui/resources/resource_ids.h"
#include "ui/win32/dialog_procs.h"
#include "ui/win32/notifier.h"
#include "ui/win32/settings_file_dialogs.h"
#include "ui/win32/win32_dialog.h"

namespace {

HWND WindowOf(Dialog& dialog) {
  auto* real = dynamic_cast<Win32Dialog*>(&dialog);
  return real ? real->Handle() : MainWindowHandle();
}

void SetMainWindowHooks() {
  MainWindowHooks hooks = DefaultMainWindowHooks();
  hooks.about = [](Dialog& window, const std::string& title, const std::string& text) {
    ShellAboutA(WindowOf(window), title.c_str(), text.c_str(), nullptr);
  };
  hooks.saveFile = [](Dialog& window) { SaveSettingsFile(WindowOf(window), window); };
  hooks.loadFile = [](Dialog& window) { return LoadSettingsFile(WindowOf(window), window); };
  g_mainWindowHooks = hooks;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  g_appConfig.instance = instance;
  LoadIniSettings();
  // Set before the threads exist, which read it without a lock.
  static Win32Notifier notifier;
  g_notifier = &notifier;
  // Opt-in; a trace file that cannot be opened leaves the tool as it is.
  if (!g_traceFile.empty()) StartWireTrace(g_traceFile);
  // TimeoutLock is a static mutex: it exists before any thread does.
  if (!StartComms()) {
    StopWireTrace();
    return 0;
  }

  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
  SetMainWindowHooks();

  const int status = RunDialogs(
      [instance] { DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_STARTUP), nullptr, StartupDialogProc, 0); },
      [instance] { DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_MAIN_WINDOW), nullptr, MainWindowProc, 0); });
  StopWireTrace();
  return status;
}

/*
 * Puts the common file dialogs in front of the settings transfer. A name is asked for first, and
 * only a chosen one goes on to SaveSettingsToPath or LoadSettingsFromPath, with a cursor object
 * for the wait display. Cancelling and a failing dialog end alike, before the records are touched.
 */
#include "ui/win32/settings_file_dialogs.h"

#include <commdlg.h>

#include <cstddef>

#include "ui/file_commands.h"
#include "ui/win32/win32_dialog.h"

namespace {

// The size before the later extension fields, which older systems refuse.
static_assert(sizeof(void*) != 4 || offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(LPCSTR) == 76);

constexpr int NameSize = 260;
// Label and pattern each end in a null; the literal's own terminator adds the second null that
// closes the list.
constexpr char Filter[] = "設定ﾌｧｲﾙ(*.SDT)\0*.sdt\0";

class Win32Cursor : public Cursor {
 public:
  void ShowWait() override { SetCursor(LoadCursorA(nullptr, IDC_WAIT)); }
  void ShowArrow() override { SetCursor(LoadCursorA(nullptr, IDC_ARROW)); }
};

// True with a chosen name in name.
bool AskName(HWND owner, const char* title, DWORD flags, bool save, char (&name)[NameSize]) {
  // The dialog takes the buffer's content as its initial name, so it must start out empty.
  name[0] = '\0';
  OPENFILENAMEA dialog{};
  dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = Filter;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name;
  dialog.nMaxFile = NameSize;
  dialog.lpstrTitle = title;
  dialog.Flags = flags;
  // Added when the typed name has no extension: "a" becomes "a.SDT".
  dialog.lpstrDefExt = "SDT";
  // Both calls return FALSE on cancel and on error, a name too long for the buffer included.
  const BOOL chosen = save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
  return chosen && name[0] != '\0';
}

}  // namespace

void SaveSettingsFile(HWND mainWindow, Dialog& mainDialog) {
  char name[NameSize];
  // No OFN_FILEMUSTEXIST here: on a save dialog it would refuse every new name.
  if (!AskName(mainWindow, "設定ファイル保存", OFN_HIDEREADONLY, true, name)) return;
  Win32Cursor cursor;
  SaveSettingsToPath(name, mainDialog, cursor);
}

int LoadSettingsFile(HWND mainWindow, Dialog& mainDialog) {
  char name[NameSize];
  if (!AskName(mainWindow, "設定ファイル選択", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, false, name)) return 0;
  Win32Cursor cursor;
  return LoadSettingsFromPath(name, mainDialog, cursor);
}

void SaveSettingsFile(HWND mainWindow) {
  Win32Dialog dialog(mainWindow);
  SaveSettingsFile(mainWindow, dialog);
}

int LoadSettingsFile(HWND mainWindow) {
  Win32Dialog dialog(mainWindow);
  return LoadSettingsFile(mainWindow, dialog);
}

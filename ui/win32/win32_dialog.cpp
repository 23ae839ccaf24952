/*
 * Implements the Dialog seam on a real window by sending messages to controls looked up afresh by
 * ID. Control does the lookup, and it counts and logs an ID the window lacks. The operation then
 * does nothing or returns a neutral value (-1, 0, false or an empty text), so a mismatch with the
 * template shows in the counters. OpenChild finds the child's procedure through DialogProcFor, and
 * that procedure wraps the child in a Win32Dialog of its own.
 */
#include "ui/win32/win32_dialog.h"

#include <commctrl.h>

#include <atomic>
#include <vector>

#include "settings/app_config.h"
#include "ui/centre_window.h"
#include "ui/win32/dialog_procs.h"

namespace {

// Shared by all Win32Dialog objects. The two are updated one after the other, so a reader on
// another thread may see the new count with the previous ID.
std::atomic<int> missingCount{0};
std::atomic<int> lastMissing{0};

LRESULT Send(HWND control, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return control ? SendMessageA(control, message, wParam, lParam) : 0;
}

}  // namespace

int MissingControlCount() { return missingCount.load(); }
int LastMissingControl() { return lastMissing.load(); }
void ResetMissingControls() {
  missingCount = 0;
  lastMissing = 0;
}

HWND Win32Dialog::Control(int id) {
  HWND control = GetDlgItem(window_, id);
  if (!control) {
    ++missingCount;
    lastMissing = id;
    // wsprintfA does not know the buffer's size. The longest line needs 65 bytes: 37 of fixed
    // text, 16 pointer digits, 11 for the number and the null.
    char line[80];
    wsprintfA(line, "Win32Dialog: window %p has no control %d\n", static_cast<void*>(window_), id);
    OutputDebugStringA(line);
  }
  return control;
}

void Win32Dialog::InsertRow(int id, int index, const std::string& text) {
  // CB_INSERTSTRING does not sort, unlike CB_ADDSTRING on a sorted list, so callers can use row
  // numbers as values.
  Send(Control(id), CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
}

void Win32Dialog::ClearRows(int id) { Send(Control(id), CB_RESETCONTENT); }

int Win32Dialog::RowCount(int id) {
  HWND control = Control(id);
  if (!control) return 0;
  LRESULT count = SendMessageA(control, CB_GETCOUNT, 0, 0);
  return count == CB_ERR ? 0 : static_cast<int>(count);
}

void Win32Dialog::SelectRow(int id, int index) {
  HWND control = Control(id);
  if (!control) return;
  // An index the list lacks must leave no selection, whatever the control
  // would make of it.
  LRESULT count = SendMessageA(control, CB_GETCOUNT, 0, 0);
  // With three rows, 2 stays 2 and 3 becomes -1, which clears the selection.
  if (index < 0 || index >= count) index = -1;
  SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int Win32Dialog::SelectedRow(int id) {
  HWND control = Control(id);
  if (!control) return -1;
  LRESULT row = SendMessageA(control, CB_GETCURSEL, 0, 0);
  return row == CB_ERR ? -1 : static_cast<int>(row);
}

void Win32Dialog::SetChecked(int id, bool checked) {
  Send(Control(id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool Win32Dialog::IsChecked(int id) {
  // The third state of a three-state box counts as unchecked.
  return Control(id) && IsDlgButtonChecked(window_, id) == BST_CHECKED;
}

void Win32Dialog::SetEnabled(int id, bool enabled) {
  if (HWND control = Control(id)) EnableWindow(control, enabled ? TRUE : FALSE);
}

bool Win32Dialog::IsEnabled(int id) {
  HWND control = Control(id);
  return control && IsWindowEnabled(control);
}

void Win32Dialog::SetText(int id, const std::string& text) {
  if (Control(id)) SetDlgItemTextA(window_, id, text.c_str());
}

std::string Win32Dialog::GetText(int id) {
  HWND control = Control(id);
  if (!control) return {};
  std::vector<char> buffer(static_cast<size_t>(GetWindowTextLengthA(control)) + 1);
  int length = GetDlgItemTextA(window_, id, buffer.data(), static_cast<int>(buffer.size()));
  // GetWindowTextLengthA may report more than the text holds, so the result is cut to the length
  // actually copied.
  return std::string(buffer.data(), static_cast<size_t>(length));
}

void Win32Dialog::InsertTab(int id, int index, const std::string& text) {
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  // The field is not const because the struct also serves for reading; inserting a tab only reads
  // the text.
  item.pszText = const_cast<char*>(text.c_str());
  Send(Control(id), TCM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

int Win32Dialog::SelectedTab(int id) {
  HWND control = Control(id);
  return control ? static_cast<int>(SendMessageA(control, TCM_GETCURSEL, 0, 0)) : -1;
}

int Win32Dialog::ShowBox(const std::string& text, const std::string& title, unsigned style) {
  return MessageBoxA(window_, text.c_str(), title.c_str(), style);
}

void Win32Dialog::OpenChild(int templateId) {
  // Modal: this returns only after the child has ended, so the caller's next statement already
  // sees what the child stored.
  DialogBoxParamA(static_cast<HINSTANCE>(g_appConfig.instance), MAKEINTRESOURCEA(templateId), window_,
                  DialogProcFor(templateId), 0);
}

// EndDialog closes a modal dialog only after its procedure returns, so code following End still
// runs.
void Win32Dialog::End(int result) { EndDialog(window_, result); }

void Win32Dialog::Destroy() { DestroyWindow(window_); }

void Win32Dialog::Centre() { CentreWindow(window_); }

int32_t CentreWindow(HWND window) {
  RECT desktop{};
  RECT own{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  GetWindowRect(window, &own);
  auto screen = [](const RECT& r) { return ScreenRect{r.left, r.top, r.right, r.bottom}; };
  WindowPlacement place = CentreWindow(screen(desktop), screen(own));
  // SWP_SHOWWINDOW also makes the window visible, and HWND_TOP raises it. The position comes from
  // the CentreWindow overload that works on plain rectangles.
  SetWindowPos(window, HWND_TOP, place.x, place.y, place.width, place.height, SWP_SHOWWINDOW);
  return 0;
}

// wine_driver: drives the running tool from outside, one step a call, for the
// end-to-end script. Windows are found by their titles (UTF-8 on the command
// line), controls by their IDs; texts come out as UTF-8. Every step first
// waits for its window (enabled, visible) up to --wait seconds (default 30).
//
//   wait TITLE                 the window is there
//   gone TITLE                 no such window any more
//   select TITLE ID ROW        CB_SETCURSEL, then CBN_SELCHANGE to the dialog
//   click TITLE ID             BM_CLICK on the control (posted)
//   command TITLE ID           WM_COMMAND ID to the window (posted), e.g. a menu item
//   text TITLE ID              prints the control's text
//   selected TITLE ID          prints the list's selected row (-1: none)
//   count TITLE ID             prints the list's row count
//   checked TITLE ID           prints 1 or 0
//   enabled TITLE ID           prints 1 or 0
//   box TITLE [BUTTON]         prints the message box's text, then presses BUTTON (default IDOK)
//   file TITLE PATH            types PATH into a file dialog and presses its OK button
//   owner TITLE                prints the title of the window's owner
//   rect TITLE                 prints the window's screen rectangle: X Y WIDTH HEIGHT
//
// A console program's own console, found by the program's file name (the
// console window is its host's, not the program's):
//   screen EXE TEXT            waits until the console shows TEXT, then prints its lines
//   enter EXE                  presses Enter in the console
#include <windows.h>
#include <tlhelp32.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& w) {
  int bytes = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), bytes, nullptr, nullptr);
  return out;
}

void Print(const std::wstring& w) {
  std::string s = Utf8(w) + "\n";
  fwrite(s.data(), 1, s.size(), stdout);
  fflush(stdout);
}

std::wstring TextOf(HWND window) {
  // WM_GETTEXT crosses process boundaries; GetWindowText would not for controls.
  int length = static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  int got = static_cast<int>(SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
  text.resize(static_cast<size_t>(got));
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

struct Search {
  std::wstring title;
  HWND found;
};

BOOL CALLBACK Match(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (IsWindowVisible(window) && IsWindowEnabled(window) && TextOf(window) == search->title) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND Find(const std::wstring& title) {
  Search search{title, nullptr};
  EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

int waitSeconds = 30;

HWND WaitFor(const std::wstring& title) {
  DWORD end = GetTickCount() + static_cast<DWORD>(waitSeconds) * 1000;
  for (;;) {
    if (HWND w = Find(title)) return w;
    if (static_cast<LONG>(GetTickCount() - end) > 0) {
      fprintf(stderr, "wine_driver: no window \"%s\"\n", Utf8(title).c_str());
      exit(1);
    }
    Sleep(50);
  }
}

HWND Item(HWND window, int id) {
  HWND item = GetDlgItem(window, id);
  if (!item) {
    fprintf(stderr, "wine_driver: the window has no control %d\n", id);
    exit(1);
  }
  return item;
}

struct BoxScan {
  std::wstring text;
};

BOOL CALLBACK ScanStatic(HWND child, LPARAM param) {
  auto* scan = reinterpret_cast<BoxScan*>(param);
  if (IsWindowVisible(child) && lstrcmpiW(ClassOf(child).c_str(), L"Static") == 0) {
    std::wstring t = TextOf(child);
    if (!t.empty()) scan->text += t;
  }
  return TRUE;
}

struct EditScan {
  HWND edit;
};

BOOL CALLBACK FirstEdit(HWND child, LPARAM param) {
  auto* scan = reinterpret_cast<EditScan*>(param);
  if (IsWindowVisible(child) && lstrcmpiW(ClassOf(child).c_str(), L"Edit") == 0) {
    scan->edit = child;
    return FALSE;
  }
  return TRUE;
}

DWORD ProcessNamed(const std::wstring& name) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD pid = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !pid; more = Process32NextW(snapshot, &entry))
    if (lstrcmpiW(entry.szExeFile, name.c_str()) == 0) pid = entry.th32ProcessID;
  CloseHandle(snapshot);
  return pid;
}

// The console of the running program EXE, for as long as this lives; the
// driver's own output stays where it was.
class ProgramConsole {
 public:
  explicit ProgramConsole(const std::wstring& exe) {
    const DWORD pid = ProcessNamed(exe);
    FreeConsole();
    if (!pid || !AttachConsole(pid)) return;
    attached_ = true;
    output_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    input_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  }
  ~ProgramConsole() {
    if (output_ != INVALID_HANDLE_VALUE) CloseHandle(output_);
    if (input_ != INVALID_HANDLE_VALUE) CloseHandle(input_);
    if (attached_) FreeConsole();
  }
  ProgramConsole(const ProgramConsole&) = delete;
  ProgramConsole& operator=(const ProgramConsole&) = delete;

  // The lines of the screen buffer down to the cursor, without trailing blanks.
  std::wstring Screen() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (output_ == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(output_, &info)) return L"";
    std::wstring lines;
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
      std::wstring row(static_cast<size_t>(info.dwSize.X), L' ');
      DWORD got = 0;
      ReadConsoleOutputCharacterW(output_, row.data(), info.dwSize.X, COORD{0, y}, &got);
      row.resize(got);
      // A double-width character fills two cells; the second reads as itself again or as a blank.
      while (!row.empty() && row.back() == L' ') row.pop_back();
      lines += row + L"\n";
    }
    return lines;
  }

  bool PressEnter() const {
    INPUT_RECORD keys[2] = {};
    for (int i = 0; i < 2; ++i) {
      keys[i].EventType = KEY_EVENT;
      keys[i].Event.KeyEvent.bKeyDown = i == 0;
      keys[i].Event.KeyEvent.wRepeatCount = 1;
      keys[i].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
      keys[i].Event.KeyEvent.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(VK_RETURN, 0));
      keys[i].Event.KeyEvent.uChar.UnicodeChar = L'\r';
    }
    DWORD written = 0;
    return input_ != INVALID_HANDLE_VALUE && WriteConsoleInputW(input_, keys, 2, &written) && written == 2;
  }

 private:
  bool attached_ = false;
  HANDLE output_ = INVALID_HANDLE_VALUE;
  HANDLE input_ = INVALID_HANDLE_VALUE;
};

int Usage() {
  fprintf(stderr, "usage: wine_driver [--wait SECONDS] STEP TITLE [ARGS]; see the source for the steps\n");
  return 2;
}

}  // namespace

int main() {
  _setmode(_fileno(stdout), _O_BINARY);  // plain LF, as the script compares
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::wstring> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == L"--wait") {
    waitSeconds = _wtoi(args[1].c_str());
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() < 2) return Usage();
  const std::wstring& step = args[0];
  const std::wstring& title = args[1];
  auto number = [&](size_t i) { return i < args.size() ? _wtoi(args[i].c_str()) : 0; };

  if (step == L"gone") {
    DWORD end = GetTickCount() + static_cast<DWORD>(waitSeconds) * 1000;
    while (Find(title)) {
      if (static_cast<LONG>(GetTickCount() - end) > 0) return 1;
      Sleep(50);
    }
    return 0;
  }

  if (step == L"screen" && args.size() == 3) {
    DWORD end = GetTickCount() + static_cast<DWORD>(waitSeconds) * 1000;
    std::wstring screen;
    for (;;) {
      screen = ProgramConsole(title).Screen();
      if (screen.find(args[2]) != std::wstring::npos) break;
      if (static_cast<LONG>(GetTickCount() - end) > 0) {
        fprintf(stderr, "wine_driver: %s shows no \"%s\"\n", Utf8(title).c_str(), Utf8(args[2]).c_str());
        Print(screen);
        return 1;
      }
      Sleep(50);
    }
    Print(screen);
    return 0;
  }
  if (step == L"enter") {
    if (ProgramConsole(title).PressEnter()) return 0;
    fprintf(stderr, "wine_driver: no console of %s to press Enter in\n", Utf8(title).c_str());
    return 1;
  }

  HWND window = WaitFor(title);
  if (step == L"wait") return 0;
  if (step == L"select" && args.size() == 4) {
    HWND list = Item(window, number(2));
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(number(3)), 0);
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(number(2), CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    return 0;
  }
  if (step == L"click" && args.size() == 3) {
    PostMessageW(Item(window, number(2)), BM_CLICK, 0, 0);
    return 0;
  }
  if (step == L"command" && args.size() == 3) {
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(number(2), 0), 0);
    return 0;
  }
  if (step == L"text" && args.size() == 3) {
    Print(TextOf(Item(window, number(2))));
    return 0;
  }
  if (step == L"selected" && args.size() == 3) {
    Print(std::to_wstring(static_cast<int>(SendMessageW(Item(window, number(2)), CB_GETCURSEL, 0, 0))));
    return 0;
  }
  if (step == L"count" && args.size() == 3) {
    Print(std::to_wstring(static_cast<int>(SendMessageW(Item(window, number(2)), CB_GETCOUNT, 0, 0))));
    return 0;
  }
  if (step == L"checked" && args.size() == 3) {
    Print(SendMessageW(Item(window, number(2)), BM_GETCHECK, 0, 0) == BST_CHECKED ? L"1" : L"0");
    return 0;
  }
  if (step == L"enabled" && args.size() == 3) {
    Print(IsWindowEnabled(Item(window, number(2))) ? L"1" : L"0");
    return 0;
  }
  if (step == L"box" && (args.size() == 2 || args.size() == 3)) {
    BoxScan scan;
    EnumChildWindows(window, ScanStatic, reinterpret_cast<LPARAM>(&scan));
    Print(scan.text);
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(args.size() == 3 ? number(2) : IDOK, BN_CLICKED), 0);
    return 0;
  }
  if (step == L"file" && args.size() == 3) {
    EditScan scan{nullptr};
    EnumChildWindows(window, FirstEdit, reinterpret_cast<LPARAM>(&scan));
    if (!scan.edit) {
      fprintf(stderr, "wine_driver: the file dialog has no name field\n");
      return 1;
    }
    SendMessageW(scan.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(args[2].c_str()));
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return 0;
  }
  if (step == L"rect") {
    RECT r{};
    GetWindowRect(window, &r);
    Print(std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " + std::to_wstring(r.right - r.left) + L" " +
          std::to_wstring(r.bottom - r.top));
    return 0;
  }
  // Where child controls lie in the window, one "x y w h" line each, for
  // the callouts drawn onto the window's picture.
  if (step == L"items" && args.size() >= 3) {
    RECT w{};
    GetWindowRect(window, &w);
    std::wstring lines;
    for (size_t i = 2; i < args.size(); ++i) {
      RECT r{};
      GetWindowRect(Item(window, number(i)), &r);
      lines += std::to_wstring(r.left - w.left) + L" " + std::to_wstring(r.top - w.top) + L" " +
               std::to_wstring(r.right - r.left) + L" " + std::to_wstring(r.bottom - r.top) + L"\n";
    }
    Print(lines);
    return 0;
  }
  // A key pressed in a control, e.g. VK_RIGHT (39) in the tab control.
  if (step == L"key" && args.size() == 4) {
    PostMessageW(Item(window, number(2)), WM_KEYDOWN, static_cast<WPARAM>(number(3)), 1);
    return 0;
  }
  if (step == L"owner") {
    HWND owner = GetWindow(window, GW_OWNER);
    Print(owner ? TextOf(owner) : L"");
    return 0;
  }
  return Usage();
}

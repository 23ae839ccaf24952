/*
 * Drives real dialogs of the test process and reads back what their controls show. User actions
 * are sent, not posted, so such a call returns after the dialog has handled it, including the
 * whole life of a modal window it opened. ModalWatcher therefore answers modal windows from a
 * second thread: Expect and ExpectBox queue answers before the action that opens the window, and
 * Run takes them in order. mutex_ guards the queue and the recorded results, while busy_ keeps
 * Done false until an answer is finished.
 */
#include "wine/gui_support.h"

#include <commctrl.h>

#include <map>

namespace gui {

using Clock = std::chrono::steady_clock;

// The text goes through UTF-16, as Windows converts between code pages that way. Each conversion
// runs twice, first without a buffer to learn the size. Lengths are passed explicitly, so no
// terminator is counted and an empty text stays empty.
std::string Utf8(const std::string& cp932) {
  int wide = MultiByteToWideChar(932, 0, cp932.data(), static_cast<int>(cp932.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(932, 0, cp932.data(), static_cast<int>(cp932.size()), w.data(), wide);
  int bytes = WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, out.data(), bytes, nullptr, nullptr);
  return out;
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::string TextOf(HWND window) {
  // Room for the terminator and a spare byte. The string is then cut to what was really copied,
  // since the length query may report more than the text has.
  std::vector<char> buffer(static_cast<size_t>(GetWindowTextLengthA(window)) + 2);
  int length = GetWindowTextA(window, buffer.data(), static_cast<int>(buffer.size()));
  return std::string(buffer.data(), static_cast<size_t>(length));
}

std::string ItemText(HWND dialog, int id) { return TextOf(GetDlgItem(dialog, id)); }

std::string RowText(HWND dialog, int id, int row) {
  HWND list = GetDlgItem(dialog, id);
  LRESULT length = SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(row), 0);
  // A row out of range yields a readable marker, so a comparison fails with a clear message
  // instead of sizing a buffer from CB_ERR.
  if (length == CB_ERR) return "<no row>";
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(buffer.data()));
  return buffer.data();
}

int RowCount(HWND dialog, int id) {
  return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0));
}

int SelectedRow(HWND dialog, int id) {
  return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// Inverts MapDialogRect: 400 by 800 units are mapped to pixels to get the dialog's scale, then
// pixels are divided by it, rounding to nearest. If 400 units map to 600 pixels, a control at
// pixel 90 gives (90 * 400 + 300) / 600 = 60 units.
RECT DialogUnits(HWND dialog, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  RECT base{0, 0, 400, 800};
  MapDialogRect(dialog, &base);
  auto x = [&](LONG pixels) { return static_cast<LONG>((pixels * 400 + base.right / 2) / base.right); };
  auto y = [&](LONG pixels) { return static_cast<LONG>((pixels * 800 + base.bottom / 2) / base.bottom); };
  return RECT{x(r.left), y(r.top), x(r.right), y(r.bottom)};
}

void Select(HWND dialog, int id, int row) {
  HWND list = GetDlgItem(dialog, id);
  // CB_SETCURSEL raises no CBN_SELCHANGE by itself, so the dialog has to be told as after a user's
  // choice.
  SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

void Click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

void Command(HWND dialog, int id) { SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

void ChangeTab(HWND dialog, int id, int tab) {
  HWND strip = GetDlgItem(dialog, id);
  SendMessageA(strip, TCM_SETCURSEL, static_cast<WPARAM>(tab), 0);
  // TCM_SETCURSEL raises no TCN_SELCHANGE either. The header lives on this stack frame, so the
  // notification must be sent, not posted.
  NMHDR header{strip, static_cast<UINT_PTR>(id), static_cast<UINT>(TCN_SELCHANGE)};
  SendMessageA(dialog, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&header));
}

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Pumps before each test of done(), so an effect of the last messages still counts at the
// deadline. The deadline is looked at between pumps; a handler that runs a modal loop holds this
// function until that loop ends.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  auto end = Clock::now() + deadline;
  for (;;) {
    Pump();
    if (done()) return true;
    if (Clock::now() > end) return false;
    // Wakes for new messages, or after 20 ms to look again at conditions that another thread
    // changes.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

namespace {

struct ChildScan {
  std::string text;
  std::vector<int> buttons;
  HICON icon = nullptr;
};

BOOL CALLBACK ScanChild(HWND child, LPARAM param) {
  auto* scan = reinterpret_cast<ChildScan*>(param);
  std::string cls = ClassOf(child);
  if (!IsWindowVisible(child)) return TRUE;
  if (lstrcmpiA(cls.c_str(), "Button") == 0) {
    scan->buttons.push_back(GetDlgCtrlID(child));
  } else if (lstrcmpiA(cls.c_str(), "Static") == 0) {
    // An icon control contributes its handle, not text; if there were several, the last one with
    // an icon would win.
    if ((StyleOf(child) & SS_TYPEMASK) == SS_ICON) {
      if (HICON icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0))) scan->icon = icon;
    } else {
      std::string t = TextOf(child);
      if (!t.empty()) scan->text += t;
    }
  }
  return TRUE;
}

struct TopScan {
  DWORD process;
  std::vector<HWND> found;
};

// #32770 is the system class of dialogs and message boxes. A modal window disables its owner, so
// the enabled check leaves out dialogs that are waiting behind another one.
BOOL CALLBACK ScanTop(HWND window, LPARAM param) {
  auto* scan = reinterpret_cast<TopScan*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == scan->process && ClassOf(window) == "#32770" && IsWindowVisible(window) &&
      IsWindowEnabled(window)) {
    scan->found.push_back(window);
  }
  return TRUE;
}

// Enabled, visible dialogs of this process: the modal windows waiting for input.
std::vector<HWND> ActiveDialogs() {
  TopScan scan{GetCurrentProcessId(), {}};
  EnumWindows(ScanTop, reinterpret_cast<LPARAM>(&scan));
  return scan.found;
}

}  // namespace

std::string BoxText(HWND box) {
  ChildScan scan;
  EnumChildWindows(box, ScanChild, reinterpret_cast<LPARAM>(&scan));
  return scan.text;
}

ModalWatcher::ModalWatcher() {
  // Filled before the thread starts, so Run cannot take a dialog that is already open for a modal
  // window to answer.
  for (HWND w : ActiveDialogs()) known_.insert(w);
  thread_ = std::thread([this] { Run(); });
}

ModalWatcher::~ModalWatcher() {
  running_ = false;
  thread_.join();
}

void ModalWatcher::Ignore(HWND window) {
  std::lock_guard<std::mutex> hold(mutex_);
  known_.insert(window);
}

void ModalWatcher::Expect(const std::string& title, std::function<void(HWND)> action) {
  std::lock_guard<std::mutex> hold(mutex_);
  queue_.push_back({title, std::move(action)});
}

void ModalWatcher::ExpectBox(const std::string& title, int button) {
  Expect(title, [this, title, button](HWND box) {
    ChildScan scan;
    EnumChildWindows(box, ScanChild, reinterpret_cast<LPARAM>(&scan));
    {
      std::lock_guard<std::mutex> hold(mutex_);
      boxes_.push_back({title, scan.text, GetWindow(box, GW_OWNER), scan.buttons, scan.icon});
    }
    // Posted after the box is recorded: once the box closes and the test goes on, Boxes() already
    // holds the entry.
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
  });
}

bool ModalWatcher::Done() {
  std::lock_guard<std::mutex> hold(mutex_);
  // An empty queue is not enough: Run removes an entry before its window has closed, and busy_
  // covers that interval.
  return queue_.empty() && busy_ == 0;
}

bool ModalWatcher::WaitDone(std::chrono::milliseconds deadline) {
  return PumpUntil([this] { return Done(); }, deadline);
}

std::vector<ModalWatcher::Seen> ModalWatcher::Boxes() {
  std::lock_guard<std::mutex> hold(mutex_);
  return boxes_;
}

std::vector<std::string> ModalWatcher::Unexpected() {
  std::lock_guard<std::mutex> hold(mutex_);
  return unexpected_;
}

HWND ModalWatcher::FindModal(const std::string& title) {
  for (HWND w : ActiveDialogs()) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!known_.count(w) && TextOf(w) == title) return w;
  }
  return nullptr;
}

void ModalWatcher::Run() {
  std::map<HWND, Clock::time_point> strangers;
  while (running_) {
    Expected head;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (!queue_.empty()) {
        // Copied, not removed, so Done stays false while the window is awaited. Raising busy_
        // under the same lock leaves no gap between the two conditions.
        head = queue_.front();
        ++busy_;
      }
    }
    if (head.action) {
      if (HWND w = FindModal(head.title)) {
        // Runs without the mutex, which is not recursive: ExpectBox's action locks it to record
        // the box. New expectations join at the back, so the entry removed below is still this
        // one.
        head.action(w);
        {
          std::lock_guard<std::mutex> hold(mutex_);
          queue_.pop_front();
        }
        // Let the window close, or give way to the next modal window, before
        // the next expectation could take it for its own.
        auto end = Clock::now() + std::chrono::seconds(10);
        while (IsWindow(w) && IsWindowVisible(w) && IsWindowEnabled(w) && Clock::now() < end) Sleep(10);
      }
      --busy_;
    }
    // A modal window that nobody expects for long is noted and closed, so a
    // wrong path fails the test instead of hanging it.
    std::string next;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (!queue_.empty()) next = queue_.front().title;
    }
    auto now = Clock::now();
    std::map<HWND, Clock::time_point> still;
    for (HWND w : ActiveDialogs()) {
      {
        std::lock_guard<std::mutex> hold(mutex_);
        if (known_.count(w)) continue;
      }
      std::string title = TextOf(w);
      // The window that the next expectation waits for is no stranger, however long it stays open.
      if (title == next) continue;
      // Keeps the time of the first sighting across passes, so the three seconds count from there
      // and not from this pass.
      auto first = strangers.count(w) ? strangers[w] : now;
      if (now - first > std::chrono::seconds(3)) {
        std::lock_guard<std::mutex> hold(mutex_);
        unexpected_.push_back(title + " / " + BoxText(w));
        PostMessageA(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // Left out of still, so a window that stays open despite the IDOK starts a new three
        // seconds.
        continue;
      }
      still[w] = first;
    }
    // Windows that are gone or were skipped in this pass drop out with the old map.
    strangers.swap(still);
    Sleep(20);
  }
}

}  // namespace gui

// Driving real dialogs from a test: window messages in, control state out,
// and a watcher that answers the modal windows (message boxes, child
// dialogs) that the dialog under test opens.
#pragma once

#include <windows.h>

#include <atomic>
#include <thread>  // for std::chrono: <chrono> fails to build with the CP932 execution charset
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace gui {

// Texts of the test sources are CP932 like the tool's; this shows them
// readably in failure messages.
std::string Utf8(const std::string& cp932);

std::string ClassOf(HWND window);
std::string TextOf(HWND window);
std::string ItemText(HWND dialog, int id);
std::string RowText(HWND dialog, int id, int row);
int RowCount(HWND dialog, int id);
int SelectedRow(HWND dialog, int id);
bool Checked(HWND dialog, int id);
bool Enabled(HWND dialog, int id);
// The rectangle of a control in its dialog's units.
RECT DialogUnits(HWND dialog, HWND control);
inline RECT DialogUnits(HWND dialog, int id) { return DialogUnits(dialog, GetDlgItem(dialog, id)); }

// User actions, sent as the controls would report them.
void Select(HWND dialog, int id, int row);  // CB_SETCURSEL, then CBN_SELCHANGE
void Click(HWND dialog, int id);            // BM_CLICK
void Command(HWND dialog, int id);          // WM_COMMAND from a menu or accelerator
void ChangeTab(HWND dialog, int id, int tab);  // TCM_SETCURSEL, then TCN_SELCHANGE

// Handles queued messages of this thread until done() or the deadline.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = std::chrono::seconds(30));
void Pump();

// The text of a message box (its non-empty static texts).
std::string BoxText(HWND box);

// What a modal window is expected to be, and what to do with it. The action
// runs on the watcher's thread: it may read and set controls with
// SendMessage, but anything that opens another modal window must be posted.
struct Expected {
  std::string title;
  std::function<void(HWND)> action;
};

class ModalWatcher {
 public:
  // Windows that exist already are not modal windows to answer.
  ModalWatcher();
  ~ModalWatcher();
  ModalWatcher(const ModalWatcher&) = delete;
  ModalWatcher& operator=(const ModalWatcher&) = delete;

  void Ignore(HWND window);
  void Expect(const std::string& title, std::function<void(HWND)> action);
  // A message box: its text is recorded (Boxes()), then the button pressed.
  void ExpectBox(const std::string& title, int button = IDOK);

  // Pumps this thread's messages until every expected window has been
  // handled; false at the deadline.
  bool WaitDone(std::chrono::milliseconds deadline = std::chrono::seconds(30));
  bool Done();

  struct Seen {
    std::string title;
    std::string text;
    HWND owner;
    std::vector<int> buttons;  // IDs of the visible buttons
    HICON icon;                // null when the box shows none
  };
  std::vector<Seen> Boxes();
  // Titles of the windows that came without being expected (closed with IDOK).
  std::vector<std::string> Unexpected();

 private:
  void Run();
  HWND FindModal(const std::string& title);

  std::mutex mutex_;
  std::deque<Expected> queue_;
  std::set<HWND> known_;
  std::vector<Seen> boxes_;
  std::vector<std::string> unexpected_;
  std::atomic<bool> running_{true};
  std::atomic<int> busy_{0};
  std::thread thread_;
};

inline LONG StyleOf(HWND window) { return GetWindowLongA(window, GWL_STYLE); }

}  // namespace gui

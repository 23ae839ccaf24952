// The date/time (104) and version (105) dialogs from the real templates,
// and the notifier that posts the protocol's answers to them.
#include <gtest/gtest.h>

#include "app/app_config.h"
#include "protocol/commands.h"
#include "protocol/scheduler.h"
#include "ui/pc_clock.h"
#include "ui/resources/resource_ids.h"
#include "ui/win32/dialog_procs.h"
#include "ui/win32/notifier.h"
#include "wine/gui_support.h"
#include "wine/wine_fixture.h"

namespace {

// Drives the date/time and version dialog procedures through real windows. A press on a control
// leaves its result in shared globals such as PendingRequests, ClockToSet and ClockCorrection,
// which the tests then read. Answers travel the other way: a test writes ClockRead,
// ClockCorrection or DeviceVersion, posts a message through g_notifier, and pumps the queue until
// the dialog shows the outcome. The notifier finds its window by the handle recorded for a
// NotifyTarget, so the fixture records a main window before a test runs.
INT_PTR CALLBACK Passive(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

SystemTime pcTime{};
// Takes the place of g_pcClock. It reads pcTime at the moment of the call, so a test can change
// the time between presses.
SystemTime FakePcClock() { return pcTime; }

class ControllerDialogsTest : public WineGuiTest {
 protected:
  // Saved while the fixture is constructed, before a test can install its fake clock.
  PcClock savedClock_ = g_pcClock;
  void SetUp() override {
    WineGuiTest::SetUp();
    g_notifier = &notifier_;
    // Stands in for the main window, owner of the date/time dialog's boxes.
    mainWindow_ = Open(IDD_VERSION, Passive);
    // Passive handles nothing but WM_INITDIALOG and so never records its window; the fixture does
    // it here. The tests compare the owner of message boxes with this handle.
    RecordWindow(NotifyTarget::MainWindow, mainWindow_);
    g_appConfig.secondsDisplay = 0;
    // The request flags are globals that outlive a test. One left true would break the checks that
    // a refused press raises no request.
    PendingRequests.setClock = PendingRequests.readClock = false;
    PendingRequests.setCorrection = PendingRequests.readCorrection = false;
  }

  void TearDown() override {
    // The base class tears down first, while the notifier and the recorded main window are still
    // in place.
    WineGuiTest::TearDown();
    ForgetWindow(NotifyTarget::MainWindow, mainWindow_);
    // notifier_ is a member and dies with the fixture, so the global pointer must not outlast it.
    g_notifier = nullptr;
    g_pcClock = savedClock_;
  }

  Win32Notifier notifier_;
  HWND mainWindow_ = nullptr;
};

TEST_F(ControllerDialogsTest, TheDateTimeTemplateHasItsControlsInOrder) {
  HWND dialog = Open(IDD_DATETIME, DateTimeDialogProc);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(gui::Utf8(gui::TextOf(dialog)), gui::Utf8("制御装置 日時設定"));
  EXPECT_TRUE(gui::StyleOf(dialog) & WS_SYSMENU);
  // Each row gives id, class, text, then x, y, width and height. Combo boxes carry no text and -1
  // in place of a height. Order matters because Windows creates controls in template order, and
  // the Tab key follows it.
  ExpectControls(dialog, {
                             {125, "Button", "日時変更", 210, 60, 60, 14},
                             {-1, "Static", "年", 23, 107, 16, 9},
                             {120, "ComboBox", nullptr, 15, 121, 35, -1},
                             {-1, "Static", "月", 63, 107, 16, 9},
                             {121, "ComboBox", nullptr, 56, 121, 35, -1},
                             {-1, "Static", "日", 104, 107, 16, 9},
                             {122, "ComboBox", nullptr, 97, 121, 35, -1},
                             {-1, "Static", "時", 145, 107, 16, 9},
                             {123, "ComboBox", nullptr, 139, 121, 35, -1},
                             {-1, "Static", "分", 185, 107, 16, 9},
                             {124, "ComboBox", nullptr, 179, 121, 35, -1},
                             {-1, "Static", "日時をセットして、「日時変更」をクリックしてください", 15, 61, 170, 10},
                             {5812, "Button", "ＰＣ時計読込", 15, 81, 55, 15},
                             {-1, "Button", "日時設定", 5, 5, 275, 140},
                             {126, "Button", "現在日時読込", 210, 20, 60, 15},
                             {130, "Static", "", 15, 20, 185, 20},
                             {-1, "Button", "時刻補正", 5, 155, 275, 65},
                             {127, "Button", "現在補正値読込", 210, 170, 60, 14},
                             {128, "ComboBox", nullptr, 15, 195, 65, -1},
                             {-1, "Static",
                              "必要に応じて、１ヶ月あたりの補正値を選択し、「補正値変更」をクリックしてください", 15,
                              170, 175, 20},
                             {129, "Button", "補正値変更", 210, 190, 60, 14},
                             {-1, "Button", "", 5, 45, 275, 100},
                         });
  // The type bits of a static control hold one value, not separate flags: SS_ICON is 3 and
  // contains the bit of SS_CENTER, which is 1. Hence the mask and the comparison.
  EXPECT_EQ(gui::StyleOf(GetDlgItem(dialog, 130)) & SS_TYPEMASK, SS_CENTER);
}

TEST_F(ControllerDialogsTest, TheDateTimeDialogStartsWithFullListsAndNoSelection) {
  HWND dialog = Open(IDD_DATETIME, DateTimeDialogProc);
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(RecordedWindow(NotifyTarget::DateTimeDialog), dialog);
  // Rows count from zero, so year row 99 is 2099, month row 11 is 12, and hour row 0 is 0. The
  // correction list runs from plus to minus with "no correction" in the middle, at row 3. The
  // trailing spaces belong to the row text.
  struct Case {
    int id;
    int rows;
    int row;
    const char* text;
  } cases[] = {{120, 100, 0, "2000"}, {120, 100, 99, "2099"}, {121, 12, 11, "12"}, {122, 31, 30, "31"},
               {123, 24, 0, "0"},     {124, 60, 59, "59"},    {128, 7, 3, "補正無し"}, {128, 7, 0, "+ 9秒   "},
               {128, 7, 6, "- 9秒   "}};
  for (const Case& c : cases) {
    EXPECT_EQ(gui::RowCount(dialog, c.id), c.rows) << c.id;
    EXPECT_EQ(gui::Utf8(gui::RowText(dialog, c.id, c.row)), gui::Utf8(c.text)) << c.id;
    EXPECT_EQ(gui::SelectedRow(dialog, c.id), -1) << c.id;
  }
  EXPECT_EQ(gui::ItemText(dialog, 130), "");
}

TEST_F(ControllerDialogsTest, SettingTheClockNeedsEveryListAndFillsClockToSet) {
  HWND dialog = Open(IDD_DATETIME, DateTimeDialogProc);
  ASSERT_TRUE(dialog);
  // The box is announced before the press, because a modal box holds up its caller until somebody
  // closes it.
  Watcher().ExpectBox("設定エラー");
  gui::Click(dialog, 125);
  ASSERT_TRUE(Watcher().WaitDone());
  EXPECT_FALSE(PendingRequests.setClock);
  ASSERT_EQ(Watcher().Boxes().size(), 1u);
  EXPECT_EQ(gui::Utf8(Watcher().Boxes()[0].text), gui::Utf8("日時が未設定です。"));
  EXPECT_EQ(Watcher().Boxes()[0].owner, mainWindow_);

  // Rows become values: 24 is 2024, 1 is February, 28 is the 29th, while hour and minute equal
  // their rows. Day row 28 exists because 2024 is a leap year.
  gui::Select(dialog, 120, 24);
  gui::Select(dialog, 121, 1);
  gui::Select(dialog, 122, 28);
  gui::Select(dialog, 123, 23);
  gui::Select(dialog, 124, 59);
  gui::Click(dialog, 125);
  EXPECT_TRUE(PendingRequests.setClock);
  EXPECT_EQ(ClockToSet.wYear, 2024);
  EXPECT_EQ(ClockToSet.wMonth, 2);
  EXPECT_EQ(ClockToSet.wDay, 29);
  EXPECT_EQ(ClockToSet.wHour, 23);
  EXPECT_EQ(ClockToSet.wMinute, 59);
  // The dialog has no list for seconds, so the clock is set to the start of the minute.
  EXPECT_EQ(ClockToSet.wSecond, 0);

  // 2023 has no 29 February: the day list shrinks and keeps the last day.
  gui::Select(dialog, 120, 23);
  EXPECT_EQ(gui::RowCount(dialog, 122), 28);
  // The 29th was row 28, which is gone; row 27 is the 28th.
  EXPECT_EQ(gui::SelectedRow(dialog, 122), 27);
}

TEST_F(ControllerDialogsTest, ThePcClockOnlyFillsTheLists) {
  // SystemTime holds the weekday between month and day, so {2031, 12, 3, 31, ...} is 31 December
  // and selects day row 30. The year list starts at 2000, so 1999 selects no year, yet the other
  // four lists are still filled.
  struct Case {
    SystemTime now;
    int year, month, day, hour, minute;
  } cases[] = {{{2031, 12, 3, 31, 23, 59, 30, 0}, 31, 11, 30, 23, 59},
               {{1999, 6, 2, 15, 8, 5, 0, 0}, -1, 5, 14, 8, 5}};
  for (const Case& c : cases) {
    HWND dialog = Open(IDD_DATETIME, DateTimeDialogProc);
    ASSERT_TRUE(dialog);
    pcTime = c.now;
    g_pcClock = FakePcClock;
    gui::Click(dialog, 5812);
    EXPECT_EQ(gui::SelectedRow(dialog, 120), c.year);
    EXPECT_EQ(gui::SelectedRow(dialog, 121), c.month);
    EXPECT_EQ(gui::SelectedRow(dialog, 122), c.day);
    EXPECT_EQ(gui::SelectedRow(dialog, 123), c.hour);
    EXPECT_EQ(gui::SelectedRow(dialog, 124), c.minute);
    EXPECT_FALSE(PendingRequests.setClock);
    // Each case gets a fresh dialog, so year row 31 from the first cannot linger where the second
    // expects none.
    DestroyWindow(dialog);
  }
}

TEST_F(ControllerDialogsTest, PostedClockAnswersAreShownWithOrWithoutSeconds) {
  HWND dialog = Open(IDD_DATETIME, DateTimeDialogProc);
  ASSERT_TRUE(dialog);
  gui::Click(dialog, 126);
  EXPECT_TRUE(PendingRequests.readClock);
  // No device takes part: the test plays its role by filling the global that the dialog reads when
  // the message arrives.
  ClockRead = SystemTime{2013, 11, 4, 7, 8, 5, 9, 0};
  struct Case {
    int seconds;
    const char* text;
  } cases[] = {{0, "2013年11月07日 08時05分"}, {1, "2013年11月07日 08時05分09秒"}};
  for (const Case& c : cases) {
    g_appConfig.secondsDisplay = c.seconds;
    // Emptied first, or the wait below would end at once on the text of the previous case.
    SetDlgItemTextA(dialog, 130, "");
    g_notifier->Post(NotifyTarget::DateTimeDialog, UM_DATETIME_READ);
    EXPECT_TRUE(gui::PumpUntil([&] { return !gui::ItemText(dialog, 130).empty(); }));
    EXPECT_EQ(gui::Utf8(gui::ItemText(dialog, 130)), gui::Utf8(c.text));
  }
}

TEST_F(ControllerDialogsTest, PostedCorrectionsSelectTheirRowOrReportAnUnknownCode) {
  HWND dialog = Open(IDD_DATETIME, DateTimeDialogProc);
  ASSERT_TRUE(dialog);
  gui::Click(dialog, 127);
  EXPECT_TRUE(PendingRequests.readCorrection);
  // The first three codes have rows of their own. 0x00 has none, so it falls back to row 3 and
  // raises a box.
  struct Case {
    uint8_t code;
    int row;
    bool message;
  } cases[] = {{0xC7, 2, false}, {0xA7, 0, false}, {0x7B, 6, false}, {0x00, 3, true}};
  for (const Case& c : cases) {
    // Clears the selection, so that the wait below ends only when this case's answer has selected
    // a row.
    SendDlgItemMessageA(dialog, 128, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    ClockCorrection = c.code;
    if (c.message) Watcher().ExpectBox("設定エラー");
    g_notifier->Post(NotifyTarget::DateTimeDialog, UM_CORRECTION_READ);
    // The cast prints the code as a number; a uint8_t would be streamed as a character.
    EXPECT_TRUE(gui::PumpUntil([&] { return gui::SelectedRow(dialog, 128) != -1; })) << int(c.code);
    ASSERT_TRUE(Watcher().WaitDone());
    EXPECT_EQ(gui::SelectedRow(dialog, 128), c.row) << int(c.code);
  }
  // The last code given was 0x00, so handling the answer has overwritten the global with 0xFF.
  EXPECT_EQ(ClockCorrection, 0xFF);
  ASSERT_EQ(Watcher().Boxes().size(), 1u);
  EXPECT_EQ(gui::Utf8(Watcher().Boxes()[0].text),
            gui::Utf8("時刻補正値が不定値の為、「補正無し」を表示します。"));
  EXPECT_EQ(Watcher().Boxes()[0].owner, mainWindow_);
}

TEST_F(ControllerDialogsTest, SettingTheCorrectionNeedsARow) {
  HWND dialog = Open(IDD_DATETIME, DateTimeDialogProc);
  ASSERT_TRUE(dialog);
  Watcher().ExpectBox("設定エラー");
  gui::Click(dialog, 129);
  ASSERT_TRUE(Watcher().WaitDone());
  EXPECT_FALSE(PendingRequests.setCorrection);
  EXPECT_EQ(gui::Utf8(Watcher().Boxes()[0].text), gui::Utf8("時刻補正値が未設定です。"));
  // Row 5 is stored as code 0xFB in the same global that carries the answers read back.
  gui::Select(dialog, 128, 5);
  gui::Click(dialog, 129);
  EXPECT_TRUE(PendingRequests.setCorrection);
  EXPECT_EQ(ClockCorrection, 0xFB);
}

TEST_F(ControllerDialogsTest, TheVersionDialogShowsThePostedVersion) {
  HWND dialog = Open(IDD_VERSION, VersionDialogProc);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(gui::Utf8(gui::TextOf(dialog)), gui::Utf8("制御装置バージョン"));
  ExpectControls(dialog, {{1102, "Static", "", 55, 10, 65, 15}, {-1, "Static", "Version＝", 15, 10, 35, 15}});
  EXPECT_EQ(RecordedWindow(NotifyTarget::VersionDialog), dialog);
  // The second and third digits are joined without a dot, and a leading zero stays: {1, 0, 2, 3}
  // reads "1.02.3".
  struct Case {
    uint8_t digits[4];
    const char* text;
  } cases[] = {{{2, 1, 0, 5}, "2.10.5"}, {{1, 0, 2, 3}, "1.02.3"}};
  for (const Case& c : cases) {
    std::copy(c.digits, c.digits + 4, DeviceVersion);
    SetDlgItemTextA(dialog, 1102, "");
    g_notifier->Post(NotifyTarget::VersionDialog, UM_VERSION_READ);
    EXPECT_TRUE(gui::PumpUntil([&] { return !gui::ItemText(dialog, 1102).empty(); }));
    EXPECT_EQ(gui::ItemText(dialog, 1102), c.text);
  }
}

TEST_F(ControllerDialogsTest, CancelEndsBothDialogsWithResultOne) {
  struct Case {
    int templateId;
    DLGPROC proc;
    const char* title;
  } cases[] = {{IDD_DATETIME, DateTimeDialogProc, "制御装置 日時設定"},
               {IDD_VERSION, VersionDialogProc, "制御装置バージョン"}};
  for (const Case& c : cases) {
    // Registered beforehand, since DialogBoxParamA does not return until the dialog ends, and this
    // callback is what ends it.
    Watcher().Expect(c.title, [](HWND dialog) {
      // Esc and the close box give IDCANCEL; nothing else ends the dialog.
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(4242, 0), 0);
      // SendMessageA returns after the procedure has run, so an unknown command has had its effect
      // by now.
      EXPECT_TRUE(IsWindowVisible(dialog));
      // Posted, not sent, so the callback need not wait for the dialog to close.
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    });
    // The result 1 also differs from 0 and -1, which DialogBoxParamA returns on failure.
    EXPECT_EQ(DialogBoxParamA(Instance(), MAKEINTRESOURCEA(c.templateId), mainWindow_, c.proc, 0), 1);
    ASSERT_TRUE(Watcher().WaitDone());
  }
}

// The fault mended here: a late answer for a closed dialog must not reach a
// window that later got the same handle. The handle is forgotten when the
// dialog is destroyed, so the notifier drops the message.
TEST_F(ControllerDialogsTest, AnAnswerForAClosedDialogIsDroppedNotDelivered) {
  HWND clock = Open(IDD_DATETIME, DateTimeDialogProc);
  ASSERT_TRUE(clock);
  DestroyWindow(clock);
  EXPECT_EQ(RecordedWindow(NotifyTarget::DateTimeDialog), nullptr);

  // The same number, 1025, means "version read" to the version dialog.
  HWND version = Open(IDD_VERSION, VersionDialogProc);
  ASSERT_TRUE(version);
  // With all digits 7, a message delivered to the wrong dialog would show up as "7.77.7" instead
  // of an empty field.
  std::fill(DeviceVersion, DeviceVersion + 4, 7);
  g_notifier->Post(NotifyTarget::DateTimeDialog, UM_DATETIME_READ);
  // The condition is never true, so this pumps for the full 300 ms; a message that must not arrive
  // can only be waited out.
  gui::PumpUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(gui::ItemText(version, 1102), "");

  // A dialog opened again is recorded again and gets its answers.
  DestroyWindow(version);
  EXPECT_EQ(RecordedWindow(NotifyTarget::VersionDialog), nullptr);
  HWND again = Open(IDD_VERSION, VersionDialogProc);
  // DeviceVersion still holds the sevens set above.
  g_notifier->Post(NotifyTarget::VersionDialog, UM_VERSION_READ);
  EXPECT_TRUE(gui::PumpUntil([&] { return gui::ItemText(again, 1102) == "7.77.7"; }));
}

TEST_F(ControllerDialogsTest, ForgettingAWindowLeavesAnotherRecordedOneAlone) {
  HWND first = Open(IDD_VERSION, VersionDialogProc);
  HWND second = Open(IDD_VERSION, VersionDialogProc);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(RecordedWindow(NotifyTarget::VersionDialog), second);
  // The record now names the second dialog, so destroying the first must not clear it.
  DestroyWindow(first);
  EXPECT_EQ(RecordedWindow(NotifyTarget::VersionDialog), second);
}

TEST_F(ControllerDialogsTest, TheCommErrorBoxIsOwnedByTheMainWindowFromAnyThread) {
  Watcher().ExpectBox("通信エラー");
  // The call blocks until the box is closed, so it gets its own thread, and join comes after the
  // watcher is done.
  std::thread watchdog([] { g_notifier->ShowCommError(); });
  EXPECT_TRUE(Watcher().WaitDone());
  watchdog.join();
  ASSERT_EQ(Watcher().Boxes().size(), 1u);
  const auto boxes = Watcher().Boxes();
  const auto& box = boxes[0];
  EXPECT_EQ(gui::Utf8(box.text), gui::Utf8(CommErrorText));
  EXPECT_EQ(box.owner, mainWindow_);
  // System icons are shared, so loading one again yields the same handle and the two can be
  // compared.
  EXPECT_EQ(box.icon, LoadIconA(nullptr, IDI_EXCLAMATION));
  EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
}

TEST_F(ControllerDialogsTest, ProceduresReturnTrueForTheirOwnNotificationsOnly) {
  HWND clock = Open(IDD_DATETIME, DateTimeDialogProc);
  HWND version = Open(IDD_VERSION, VersionDialogProc);
  ASSERT_TRUE(clock && version);
  // The correction handler reads this global, so it is fixed here and does not depend on which
  // test ran before.
  ClockCorrection = 0xFF;
  struct Case {
    DLGPROC proc;
    HWND window;
    UINT message;
    INT_PTR result;
  } cases[] = {
      {DateTimeDialogProc, clock, UM_DATETIME_READ, TRUE}, {DateTimeDialogProc, clock, UM_CORRECTION_READ, TRUE},
      {DateTimeDialogProc, clock, UM_SCHEDULE_READ + 3, FALSE}, {DateTimeDialogProc, clock, WM_TIMER, FALSE},
      {VersionDialogProc, version, UM_VERSION_READ, TRUE},     {VersionDialogProc, version, UM_CORRECTION_READ, FALSE},
      {VersionDialogProc, version, WM_TIMER, FALSE},
  };
  // Called directly, because SendMessage to a dialog does not in general hand back what its
  // procedure returned. FALSE leaves a message to the default dialog handling.
  for (const Case& c : cases) EXPECT_EQ(c.proc(c.window, c.message, 0, 0), c.result) << c.message;
  // Both procedures claim WM_COMMAND even for an id that no control has.
  EXPECT_EQ(DateTimeDialogProc(clock, WM_COMMAND, MAKEWPARAM(4242, 0), 0), TRUE);
  EXPECT_EQ(VersionDialogProc(version, WM_COMMAND, MAKEWPARAM(4242, 0), 0), TRUE);
}

}  // namespace

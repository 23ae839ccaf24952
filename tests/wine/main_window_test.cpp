// The main window (101) from the real template with the real procedure:
// its controls, what its lists hold, and how its commands, notifications
// and tab changes reach the real controls and the hooks.
#include <gtest/gtest.h>

#include <map>

#include "dim_version.h"
#include "app/app_config.h"
#include "protocol/scheduler.h"
#include "settings/records.h"
#include "ui/main_window.h"
#include "ui/resources/resource_ids.h"
#include "ui/win32/dialog_procs.h"
#include "ui/win32/notifier.h"
#include "wine/gui_support.h"
#include "wine/wine_fixture.h"

namespace {

const char* const Main = "TORVALE 調光コントローラ 設定ツール";

// What the stub hooks saw, plus connectResult, which tells the connect hook what to answer. It
// lives at namespace scope because the hooks are lambdas without captures; SetUp resets it for
// each test.
struct HookLog {
  bool connectResult = true;
  int connects = 0;
  int shutdowns = 0;
  int saves = 0;
  int loads = 0;
  std::string aboutTitle;
  std::string aboutText;
  HWND aboutOwner = nullptr;
};
HookLog hooks;

// The correction flags are cleared explicitly too, so a request raised in one test or step is not
// mistaken for the result of the next.
void ClearRequests() {
  ClearAllRequests();
  PendingRequests.readCorrection = false;
  PendingRequests.setCorrection = false;
}

// Opens the main window against stub hooks, a real Win32Notifier and a two-colour model. Hooks,
// notifier and model are process-wide globals, so SetUp puts them in place before a test opens the
// window, which calls connect while it is being created, and TearDown restores the hooks and
// clears the notifier and the requests.
class MainWindowTest : public WineGuiTest {
 protected:
  void SetUp() override {
    WineGuiTest::SetUp();
    hooks = HookLog{};
    MainWindowHooks h;
    h.connect = [] {
      ++hooks.connects;
      return hooks.connectResult;
    };
    h.shutdown = [] { ++hooks.shutdowns; };
    h.about = [](Dialog& window, const std::string& title, const std::string& text) {
      // The cast is unchecked: it relies on the main window passing a Win32Dialog. The handle lets
      // a test compare the owner with the window it opened.
      hooks.aboutOwner = static_cast<Win32Dialog&>(window).Handle();
      hooks.aboutTitle = title;
      hooks.aboutText = text;
    };
    h.saveFile = [](Dialog&) { ++hooks.saves; };
    h.loadFile = [](Dialog&) {
      ++hooks.loads;
      return 0;
    };
    g_mainWindowHooks = h;
    ClearRequests();
    g_notifier = &notifier_;
    Model(ModelTwoColours);
  }

  void TearDown() override {
    // The base class goes first, while the stubs are still installed, so a window closed during
    // its teardown reaches them and not the default hooks.
    WineGuiTest::TearDown();
    g_mainWindowHooks = DefaultMainWindowHooks();
    // g_notifier points at a member of this fixture and must not outlive it.
    g_notifier = nullptr;
    ClearRequests();
  }

  // The model's value doubles as the number of globe colours, apart from ModelNoGlobe, which gives
  // 0. Both colour slots are filled whatever the model; the count decides how many are offered, so
  // ModelOneColour is expected to list blue alone. Call it before OpenMain, since the lists are
  // filled when the window opens.
  static void Model(uint8_t model) {
    g_appConfig.model = model;
    g_appConfig.globeColourCount = model == ModelNoGlobe ? 0 : model;
    g_appConfig.globeColours[0] = ColourBlue;
    g_appConfig.globeColours[1] = ColourGreen;
  }

  HWND OpenMain() {
    HWND window = Open(IDD_MAIN_WINDOW, MainWindowProc);
    // EXPECT, because a function that returns a value cannot use ASSERT; the callers assert on the
    // handle themselves.
    EXPECT_TRUE(window);
    return window;
  }

  Win32Notifier notifier_;
};

TEST_F(MainWindowTest, TheTemplateHasEveryControlWithItsClass) {
  HWND window = OpenMain();
  ASSERT_TRUE(window);
  EXPECT_EQ(gui::Utf8(gui::TextOf(window)), gui::Utf8(Main));
  EXPECT_TRUE(gui::StyleOf(window) & WS_SYSMENU);

  std::map<int, const char*> expected;
  // Registers consecutive IDs under one class: range(1101, 10, ...) covers 1101 to 1110.
  auto range = [&](int first, int count, const char* cls) {
    for (int id = first; id < first + count; ++id) expected[id] = cls;
  };
  range(1028, 1, "Button");
  range(1101, 10, "Button");
  range(1220, 4, "Button");
  range(1039, 1, "Button");
  range(1013, 2, "Button");
  range(1111, 4, "ComboBox");
  for (int column : {1040, 1050, 1070, 1080, 1090}) range(column, 10, "ComboBox");
  range(1200, 16, "ComboBox");
  range(1016, 3, "ComboBox");
  range(1100, 1, "SysTabControl32");
  for (const auto& [id, cls] : expected) {
    HWND control = GetDlgItem(window, id);
    ASSERT_TRUE(control) << id;
    EXPECT_EQ(lstrcmpiA(gui::ClassOf(control).c_str(), cls), 0) << id << " " << gui::ClassOf(control);
  }
  int lists = 0;
  std::map<int, int> zOrder;
  int index = 0;
  // GW_CHILD starts at the top of the z-order and GW_HWNDNEXT goes down, so a smaller index means
  // nearer to the viewer.
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT), ++index) {
    if (lstrcmpiA(gui::ClassOf(c).c_str(), "ComboBox") == 0) ++lists;
    zOrder[GetDlgCtrlID(c)] = index;
  }
  // The sum of the ComboBox ranges above: 4 + 5 * 10 + 16 + 3 = 73. A list under an ID that is not
  // in the table would raise the count and show up here.
  EXPECT_EQ(lists, 73);
  // The schedule panel lies above the tab strip.
  for (int id : {1028, 1111, 1114, 1101, 1110, 1040, 1099, 1039}) EXPECT_LT(zOrder[id], zOrder[1100]) << id;
  EXPECT_FALSE(gui::StyleOf(GetDlgItem(window, 1100)) & WS_TABSTOP);

  const std::map<int, const char*> texts = {
      {1013, "設定読込(&R)"}, {1014, "設定書込(&W)"},     {1039, "編集確定(&E)"},
      {1028, "スケジュール有効"}, {1220, "時間帯１　有効"}, {1223, "時間帯２　有効"},
  };
  // Both sides are converted, so a mismatch prints as readable UTF-8 instead of CP932 bytes.
  for (const auto& [id, text] : texts) EXPECT_EQ(gui::Utf8(gui::ItemText(window, id)), gui::Utf8(text)) << id;

  HMENU menu = GetMenu(window);
  ASSERT_TRUE(menu);
  const std::map<int, const char*> items = {
      {40007, "設定データの保存(&S)"},     {40008, "設定データを開く(&R)"},
      {40001, "終了(&X)"},                 {40003, "制御装置 日時設定(&T)"},
      {40004, "制御装置 バージョン取得(&V)"}, {40002, "ﾊﾞｰｼﾞｮﾝ情報(&A)"},
  };
  for (const auto& [id, text] : items) {
    char item[64] = {};
    // MF_BYCOMMAND searches the submenus as well, so the items are found from the menu bar. A
    // missing item returns 0.
    EXPECT_GT(GetMenuStringA(menu, static_cast<UINT>(id), item, sizeof item, MF_BYCOMMAND), 0) << id;
    EXPECT_EQ(gui::Utf8(item), gui::Utf8(text)) << id;
  }
}

TEST_F(MainWindowTest, ListsHoldWhatTheModelGives) {
  struct Case {
    uint8_t model;
    int globeRows;
    int colourRows;
  } cases[] = {{ModelNoGlobe, 1, 1}, {ModelOneColour, 103, 1}, {ModelTwoColours, 103, 2}};
  // The window is opened afresh for each model, with the model set first. It is destroyed at the
  // end of the pass, which must also clear its recorded handle.
  for (const Case& c : cases) {
    SCOPED_TRACE("model " + std::to_string(c.model));
    Model(c.model);
    HWND window = OpenMain();
    ASSERT_TRUE(window);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(RecordedWindow(NotifyTarget::MainWindow), window);
    HWND tabs = GetDlgItem(window, 1100);
    EXPECT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 5);
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(gui::RowCount(window, 1111), 12);
    EXPECT_EQ(gui::Utf8(gui::RowText(window, 1111, 11)), gui::Utf8("12月"));
    EXPECT_EQ(gui::RowCount(window, 1114), 31);
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(gui::RowCount(window, 1040 + i), 24);
      EXPECT_EQ(gui::RowCount(window, 1050 + i), 60);
      // Rows 0 to 100 are the percentages, so the row number is the level; rows 101 (off) and 102
      // (follow the dimming input) bring the count to 103.
      EXPECT_EQ(gui::RowCount(window, 1070 + i), 103);
      EXPECT_EQ(gui::RowCount(window, 1080 + i), c.globeRows);
      EXPECT_EQ(gui::RowCount(window, 1090 + i), c.colourRows);
      // An empty schedule: every step row off.
      EXPECT_FALSE(gui::Checked(window, 1101 + i));
      EXPECT_FALSE(gui::Enabled(window, 1070 + i));
      EXPECT_FALSE(gui::Enabled(window, 1080 + i));
      EXPECT_FALSE(gui::Enabled(window, 1090 + i));
    }
    EXPECT_EQ(gui::Utf8(gui::RowText(window, 1070, 5)), "  5%");
    EXPECT_EQ(gui::Utf8(gui::RowText(window, 1070, 101)), gui::Utf8("消灯"));
    EXPECT_EQ(gui::Utf8(gui::RowText(window, 1070, 102)), gui::Utf8("調光入力連動"));
    if (c.model == ModelNoGlobe) {
      EXPECT_EQ(gui::Utf8(gui::RowText(window, 1080, 0)), gui::Utf8("－－"));
      EXPECT_EQ(gui::SelectedRow(window, 1080), 0);
    } else {
      EXPECT_EQ(gui::Utf8(gui::RowText(window, 1090, 0)), gui::Utf8("青色"));
    }
    if (c.model == ModelTwoColours) EXPECT_EQ(gui::Utf8(gui::RowText(window, 1090, 1)), gui::Utf8("緑色"));
    EXPECT_EQ(gui::RowCount(window, 1016), 103);
    EXPECT_EQ(gui::Utf8(gui::RowText(window, 1016, 0)), "0%");
    EXPECT_EQ(gui::Utf8(gui::RowText(window, 1017, 102)), gui::Utf8("設定無"));
    EXPECT_EQ(gui::RowCount(window, 1018), 100);
    // -1 is CB_ERR, no selection: the external-input lists stay blank until values have been read.
    EXPECT_EQ(gui::SelectedRow(window, 1016), -1);
    EXPECT_FALSE(gui::Enabled(window, 1016));
    EXPECT_EQ(gui::SelectedRow(window, 1018), -1);
    EXPECT_EQ(hooks.connects, 1);
    DestroyWindow(window);
    EXPECT_EQ(RecordedWindow(NotifyTarget::MainWindow), nullptr);
    // Reset so that the next pass can again expect exactly one connection.
    hooks.connects = 0;
  }
}

TEST_F(MainWindowTest, AFailedConnectionIsReportedThenEverythingStops) {
  hooks.connectResult = false;
  // Queued before Open, because the box appears while the window is still being created and Open
  // cannot return until it is answered.
  Watcher().ExpectBox("COM Initialize Error");
  HWND window = Open(IDD_MAIN_WINDOW, MainWindowProc);
  ASSERT_TRUE(Watcher().WaitDone());
  // Either outcome is accepted: no handle at all, or the handle of a window that has already been
  // destroyed.
  EXPECT_FALSE(window && IsWindow(window));
  EXPECT_EQ(hooks.shutdowns, 1);
  auto boxes = Watcher().Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(gui::Utf8(boxes[0].text),
            gui::Utf8("通信部の起動に失敗しました。アプリケーションを終了します。\r\n"
                      "接続ケーブルやＣＯＭポート設定を確認してください。"));
  // System icons are shared, so loading the same one again gives the same handle and the
  // comparison holds.
  EXPECT_EQ(boxes[0].icon, LoadIconA(nullptr, IDI_EXCLAMATION));
}

TEST_F(MainWindowTest, EscapeCloseBoxAndExitEndWithoutAQuestion) {
  // The dialog manager turns both Escape and the close box into IDCANCEL, so one command covers
  // the two; 40001 is the Exit menu item.
  for (int command : {IDCANCEL, 40001}) {
    hooks.shutdowns = 0;
    HWND window = OpenMain();
    ASSERT_TRUE(window);
    // Makes the schedule differ from the stored one. The same edit brings up a question on a tab
    // change, but none is expected here.
    gui::Click(window, 1028);  // uncommitted edits
    gui::Command(window, command);
    EXPECT_FALSE(IsWindow(window)) << command;
    EXPECT_EQ(hooks.shutdowns, 1) << command;
  }
}

TEST_F(MainWindowTest, ATabChangeAsksOnlyAboutEdits) {
  HWND window = OpenMain();
  ASSERT_TRUE(window);
  gui::ChangeTab(window, 1100, 2);  // nothing edited: no question
  EXPECT_EQ(CurrentScheduleTab(), 2);

  gui::Click(window, 1028);
  // Switching the schedule on also switches on its first step.
  EXPECT_TRUE(gui::Checked(window, 1101));
  Watcher().ExpectBox("スケジュール編集 確定確認", IDNO);
  gui::ChangeTab(window, 1100, 3);
  ASSERT_TRUE(Watcher().WaitDone());
  EXPECT_EQ(CurrentScheduleTab(), 3);
  EXPECT_FALSE(gui::Checked(window, 1028)) << "the stored, empty schedule is shown";
  // Answering No must leave the schedule of the tab that was left, number 2, as it was.
  EXPECT_EQ(g_scheduleTable[2].period.startMonth, UnsetByte);

  // Yes with empty lists: the validation message, nothing stored, and the switch all the same.
  gui::Click(window, 1028);
  // Two expectations for one tab change: they are answered in queue order, first the question,
  // then the error that the Yes leads to.
  Watcher().ExpectBox("スケジュール編集 確定確認", IDYES);
  Watcher().ExpectBox("設定エラー");
  gui::ChangeTab(window, 1100, 0);
  ASSERT_TRUE(Watcher().WaitDone());
  EXPECT_EQ(CurrentScheduleTab(), 0);
  EXPECT_EQ(g_scheduleTable[3].period.startMonth, UnsetByte);
  auto boxes = Watcher().Boxes();
  // Two questions and one error. Index 2 is the error, as boxes are recorded in the order they
  // were answered.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].buttons, (std::vector<int>{IDYES, IDNO}));
  EXPECT_EQ(boxes[0].icon, LoadIconA(nullptr, IDI_QUESTION));
  EXPECT_EQ(boxes[0].owner, window);
  EXPECT_EQ(gui::Utf8(boxes[2].text), gui::Utf8("スケジュール適用期間に未設定項目があります。"));
}

// Rows 1 to 19 are raised to 20, and row 0 becomes row 101, off; both bring up the message. Rows
// from 20 upwards stay as chosen. List 1016 at row 19 checks the upper edge of the range in the
// external-input panel.
TEST_F(MainWindowTest, LevelsBelowTwentyPercentAreReplacedWithAMessage) {
  HWND window = OpenMain();
  ASSERT_TRUE(window);
  gui::Click(window, 1028);
  struct Case {
    int list;
    int chosen;
    int shown;
    bool message;
    int colourAfter;  // colour list of the same step after the choice, -2: not looked at
  } cases[] = {
      {1070, 5, 20, true, -2},  {1070, 0, 101, true, -2}, {1070, 50, 50, false, -2},
      {1070, 101, 101, false, -2}, {1016, 19, 20, true, -2}, {1083, 0, 101, true, 0},
      {1083, 102, 102, false, 1},  {1083, 101, 101, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("list " + std::to_string(c.list) + " row " + std::to_string(c.chosen));
    // The colour list of a step has the ID of its globe list plus 10, so 1083 goes with 1093. It
    // is set to row 1 first, to make a reset to row 0 visible: off resets the colour, while row
    // 102 keeps it. Row 1 exists because SetUp chose the two-colour model.
    if (c.colourAfter != -2) SendDlgItemMessageA(window, c.list + 10, CB_SETCURSEL, 1, 0);
    if (c.message) Watcher().ExpectBox("調光可能範囲");
    // Returns after a message box, if there was one, has been closed, so the replaced row can be
    // read straight afterwards.
    gui::Select(window, c.list, c.chosen);
    ASSERT_TRUE(Watcher().WaitDone());
    EXPECT_EQ(gui::SelectedRow(window, c.list), c.shown);
    if (c.colourAfter != -2) EXPECT_EQ(gui::SelectedRow(window, c.list + 10), c.colourAfter);
  }
  auto boxes = Watcher().Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(gui::Utf8(boxes[0].text),
            gui::Utf8("20%未満の信号入力時には、以下の動作となります。\r\n\r\n1～19%：20%調光、0%：消灯"));
  EXPECT_EQ(boxes[0].icon, LoadIconA(nullptr, IDI_INFORMATION));
}

TEST_F(MainWindowTest, PostedNotificationsRefreshThePanelsAndShowTheirBoxes) {
  HWND window = OpenMain();
  ASSERT_TRUE(window);
  g_externalInputBlock.contactOnLevel = 80;
  g_externalInputBlock.changeThreshold = 5;
  g_notifier->Post(NotifyTarget::MainWindow, UM_EXTINPUT_READ);
  // The notification is posted, so the panel changes once this thread has pumped the message.
  ASSERT_TRUE(gui::PumpUntil([&] { return gui::SelectedRow(window, 1016) == 80; }));
  // This list starts at 1 and has 100 rows, so the row is the value minus one: threshold 5 is row
  // 4.
  EXPECT_EQ(gui::SelectedRow(window, 1018), 4);

  struct Case {
    unsigned message;
    const char* title;
    const char* text;
  } cases[] = {
      {UM_SCHEDULE_READ + 5, "設定読込", "設定読込が完了しました。"},
      {UM_WRITE_DONE, "設定書込", "設定書込が完了しました。"},
      {UM_WRITE_FAILED, "設定エラー", "設定書込に失敗しました。"},
  };
  for (const Case& c : cases) {
    Watcher().ExpectBox(c.title);
    g_notifier->Post(NotifyTarget::MainWindow, c.message);
    ASSERT_TRUE(Watcher().WaitDone()) << c.title;
    // back() is the box of this case, since the list keeps growing over the loop.
    EXPECT_EQ(gui::Utf8(Watcher().Boxes().back().text), gui::Utf8(c.text));
    EXPECT_EQ(Watcher().Boxes().back().owner, window);
  }
  EXPECT_EQ(Watcher().Boxes()[0].icon, nullptr);
}

// Calls the procedure directly, because SendMessage to a dialog does not hand back the procedure's
// own TRUE or FALSE. TRUE means handled; FALSE leaves the message to the dialog manager.
TEST_F(MainWindowTest, TheProcedureReturnsWhatEachMessageCallsFor) {
  HWND window = OpenMain();
  ASSERT_TRUE(window);
  // A notification from the tab strip that is not a selection change. It still counts as handled.
  NMHDR other{GetDlgItem(window, 1100), 1100, static_cast<UINT>(NM_CLICK)};
  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    INT_PTR result;
  } cases[] = {
      {WM_COMMAND, MAKEWPARAM(4242, 0), 0, TRUE},
      {WM_COMMAND, MAKEWPARAM(IDOK, 0), 0, TRUE},
      {WM_NOTIFY, 1100, reinterpret_cast<LPARAM>(&other), TRUE},
      {UM_SCHEDULE_READ + 6, 0, 0, FALSE},
      {UM_SCHEDULE_READ + 9, 0, 0, FALSE},
      {UM_SCHEDULE_READ + 2, 0, 0, TRUE},
      {WM_TIMER, 7, 0, FALSE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MainWindowProc(window, c.message, c.wParam, c.lParam), c.result) << c.message;
  }
  // None of these messages may close the window, IDOK included, which the dialog manager also
  // sends for Enter.
  EXPECT_TRUE(IsWindow(window));
}

TEST_F(MainWindowTest, MenuCommandsOpenTheControllerDialogsAndCallTheHooks) {
  HWND window = OpenMain();
  ASSERT_TRUE(window);
  HWND clockOwner = nullptr;
  bool versionRaised = false;
  // The action runs on the watcher's thread and writes to locals of this test. They are read after
  // WaitDone, which returns true once the action has finished.
  Watcher().Expect("制御装置 日時設定", [&](HWND dialog) {
    clockOwner = GetWindow(dialog, GW_OWNER);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
  });
  // Does not return until the clock dialog has closed, so the answer has to be queued beforehand.
  gui::Command(window, 40003);
  ASSERT_TRUE(Watcher().WaitDone());
  EXPECT_EQ(clockOwner, window);

  HWND versionOwner = nullptr;
  Watcher().Expect("制御装置バージョン", [&](HWND dialog) {
    versionOwner = GetWindow(dialog, GW_OWNER);
    // Sampled while the dialog is still open, to show that opening it raises the request.
    versionRaised = PendingRequests.readVersion;
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
  });
  gui::Command(window, 40004);
  ASSERT_TRUE(Watcher().WaitDone());
  EXPECT_EQ(versionOwner, window);
  EXPECT_TRUE(versionRaised);

  gui::Command(window, 40002);
  EXPECT_EQ(hooks.aboutOwner, window);
  EXPECT_EQ(gui::Utf8(hooks.aboutTitle), gui::Utf8("TORVALE 調光コントローラ 設定TOOL"));
  EXPECT_EQ(hooks.aboutText, "Version " DIM_VERSION_TEXT);
  gui::Command(window, 40007);
  gui::Command(window, 40008);
  EXPECT_EQ(hooks.saves, 1);
  EXPECT_EQ(hooks.loads, 1);
}

TEST_F(MainWindowTest, ReadAndWriteButtonsRaiseTheirRequests) {
  HWND window = OpenMain();
  ASSERT_TRUE(window);
  gui::Click(window, 1013);
  EXPECT_TRUE(PendingRequests.readExternalInputs);
  // One request per schedule, matching the five tabs.
  for (int n = 0; n < 5; ++n) EXPECT_TRUE(PendingRequests.readSchedule[n]) << n;
  // Cleared so that the write checks below cannot be confused with what the read button raised.
  ClearRequests();
  gui::Click(window, 1014);  // nothing enabled in the external-input panel: valid
  EXPECT_TRUE(PendingRequests.writeExternalInputs);
  for (int n = 0; n < 5; ++n) EXPECT_TRUE(PendingRequests.writeSchedule[n]) << n;
  ClearRequests();
  // Enabling a band while its time lists are empty makes the panel invalid, so the write button
  // must show the error and raise no write request for the external inputs.
  gui::Click(window, 1220);  // a contact band without times
  Watcher().ExpectBox("設定エラー");
  gui::Click(window, 1014);
  ASSERT_TRUE(Watcher().WaitDone());
  EXPECT_FALSE(PendingRequests.writeExternalInputs);
  EXPECT_EQ(gui::Utf8(Watcher().Boxes().back().text), gui::Utf8("接点入力の時間帯に未設定項目があります。"));
}

}  // namespace

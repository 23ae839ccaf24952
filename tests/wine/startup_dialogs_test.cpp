// The start-up dialog (106) and the globe colour dialog (109), created from
// the real templates with the real procedures and driven by window messages.
#include <gtest/gtest.h>

#include "app/app_config.h"
#include "ui/resources/resource_ids.h"
#include "ui/win32/dialog_procs.h"
#include "wine/gui_support.h"
#include "wine/wine_fixture.h"

namespace {

const char* const Startup = "【起動設定】 TORVALE 調光コントローラ 設定ツール ";
// The watcher is given this caption to recognise the modal colour dialog, so a changed caption
// breaks the tests that wait for it as well as the template test.
const char* const Globe = "グローブ部 光色選択";

class StartupDialogsTest : public WineGuiTest {
 protected:
  // The base goes first because it sets the instance and creates the watcher. g_appConfig is
  // global and outlives each test, so a port, model or colour stored by an earlier test would
  // otherwise still be there.
  void SetUp() override {
    WineGuiTest::SetUp();
    g_appConfig.comPort = 0;
    g_appConfig.model = 0;
    g_appConfig.globeColourCount = 0;
    g_appConfig.globeColours[0] = g_appConfig.globeColours[1] = 0;
  }

  // What the globe colour dialog, once open, should do: click these buttons,
  // then OK.
  void AnswerGlobe(HWND owner, std::vector<int> clicks, bool colour2Enabled) {
    // Captures by copy: the callback runs when the dialog appears, after AnswerGlobe has returned
    // and its parameters are gone.
    Watcher().Expect(Globe, [=](HWND globe) {
      EXPECT_EQ(GetWindow(globe, GW_OWNER), owner);
      // The defaults are offset 0 in the first group and offset 1 in the second, which is why an
      // answer without clicks stores colours 0 and 1.
      EXPECT_TRUE(gui::Checked(globe, 1140));
      EXPECT_TRUE(gui::Checked(globe, 1151));
      // 1160 is the frame around the second group and is enabled or disabled together with its
      // five radio buttons. The first group and the OK button (ID 1) stay usable for both globe
      // models.
      for (int id : {1150, 1151, 1152, 1153, 1154, 1160}) EXPECT_EQ(gui::Enabled(globe, id), colour2Enabled) << id;
      for (int id : {1140, 1141, 1142, 1143, 1144, 1}) EXPECT_TRUE(gui::Enabled(globe, id)) << id;
      for (int id : clicks) SendMessageA(GetDlgItem(globe, id), BM_CLICK, 0, 0);
      // OK is posted, so this callback returns before the dialog handles it and closes. The clicks
      // above are sent, so the selection is complete by then.
      PostMessageA(globe, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
  }
};

TEST_F(StartupDialogsTest, TheStartupTemplateHasItsControlsInOrder) {
  HWND dialog = Open(IDD_STARTUP, StartupDialogProc);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(gui::Utf8(gui::TextOf(dialog)), gui::Utf8(Startup));
  EXPECT_FALSE(gui::StyleOf(dialog) & WS_SYSMENU);
  ExpectControls(dialog, {
                             {1, "Button", "設定ツール起動", 175, 15, 65, 20},
                             {1103, "ComboBox", nullptr, 20, 20, 50, -1},
                             {-1, "Static", "使用するCOMポートの番号を選択して下さい。", 10, 10, 135, 10},
                             {-1, "Static", "接続する照明器具の機種を選択して下さい。", 10, 45, 140, 10},
                             {1104, "ComboBox", nullptr, 20, 60, 150, -1},
                         });
  // The button kind is a number in the low style bits, not a set of flags, so it is masked and
  // compared whole. A plain bit test would also accept kinds that share the bit, such as
  // BS_AUTORADIOBUTTON.
  EXPECT_EQ(gui::StyleOf(GetDlgItem(dialog, 1)) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  for (int id : {1103, 1104}) {
    LONG style = gui::StyleOf(GetDlgItem(dialog, id));
    EXPECT_TRUE(style & CBS_SORT) << id;
    EXPECT_TRUE(style & WS_TABSTOP) << id;
  }
}

TEST_F(StartupDialogsTest, InitialisationFillsBothListsSelectsTheFirstRowsAndShows) {
  HWND dialog = Open(IDD_STARTUP, StartupDialogProc);
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(IsWindowVisible(dialog));
  ASSERT_EQ(gui::RowCount(dialog, 1103), 10);
  // Sorted as text, COM10 would stand right after COM1 and before COM2. Finding it in row 9 shows
  // that the list's CBS_SORT style did not reorder the rows.
  for (int row = 0; row < 10; ++row) EXPECT_EQ(gui::RowText(dialog, 1103, row), "COM" + std::to_string(row + 1));
  const char* models[] = {"LUMREN FIELD (Ptype)", "LUMREN FIELD (Ktype ｸﾞﾛｰﾌﾞ部：１色)",
                          "LUMREN FIELD (Ktype ｸﾞﾛｰﾌﾞ部：２色)"};
  ASSERT_EQ(gui::RowCount(dialog, 1104), 3);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(gui::Utf8(gui::RowText(dialog, 1104, row)), gui::Utf8(models[row]));
  EXPECT_EQ(gui::SelectedRow(dialog, 1103), 0);
  EXPECT_EQ(gui::SelectedRow(dialog, 1104), 0);
}

TEST_F(StartupDialogsTest, TheStartButtonStoresPortAndModelAndEnds) {
  // The stored port is the row plus one: row 0 gives 1 for COM1 and row 9 gives 10 for COM10. The
  // model list is left on its initial row 0, hence ModelNoGlobe and no globe colours.
  struct Case {
    int portRow;
    uint8_t port;
  } cases[] = {{0, 1}, {1, 2}, {9, 10}};
  for (const Case& c : cases) {
    HWND dialog = Open(IDD_STARTUP, StartupDialogProc);
    ASSERT_TRUE(dialog);
    gui::Select(dialog, 1103, c.portRow);
    gui::Click(dialog, 1);
    EXPECT_EQ(g_appConfig.comPort, c.port);
    EXPECT_EQ(g_appConfig.model, ModelNoGlobe);
    EXPECT_EQ(g_appConfig.globeColourCount, 0);
    // A modeless dialog has no DialogBox call that could return, so the test takes the hidden
    // window as the sign that it ended.
    EXPECT_FALSE(IsWindowVisible(dialog)) << "ended";
  }
}

TEST_F(StartupDialogsTest, EscapeAndOtherCommandsNeitherEndNorChange) {
  HWND dialog = Open(IDD_STARTUP, StartupDialogProc);
  ASSERT_TRUE(dialog);
  // IDCANCEL is the command that Escape produces in a dialog. 1103 is the port list's own ID, so
  // its command must not be taken for the start button; comPort keeps the 0 from SetUp.
  gui::Command(dialog, IDCANCEL);
  gui::Command(dialog, 1103);
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(g_appConfig.comPort, 0);
}

TEST_F(StartupDialogsTest, AGlobeModelOpensTheColourDialogOwnedByTheStartupDialog) {
  // A colour is the clicked ID minus the first ID of its group: 1142 gives 2 and 1153 gives 3.
  // With one colour the second group is disabled, but its default 1 is still stored; only the
  // count tells that it is not in use.
  struct Case {
    int modelRow;
    std::vector<int> clicks;
    int colour1, colour2, count;
  } cases[] = {
      {1, {1143}, 3, 1, 1},        // one colour: 緑色; colour 2 stays 電球色
      {2, {}, 0, 1, 2},            // two colours, defaults
      {2, {1144, 1154}, 4, 4, 2},  // その他 twice is allowed
      {2, {1142, 1153}, 2, 3, 2},
  };
  // The configuration is not reset between cases, yet AnswerGlobe expects the default buttons
  // checked each time. So the colour dialog must open on its defaults, not on the colours stored
  // by the previous case.
  for (const Case& c : cases) {
    HWND dialog = Open(IDD_STARTUP, StartupDialogProc);
    ASSERT_TRUE(dialog);
    // The answer has to be registered before the selection below, because selecting a globe model
    // is what brings up the modal dialog.
    AnswerGlobe(dialog, c.clicks, c.modelRow == 2);
    gui::Select(dialog, 1104, c.modelRow);
    ASSERT_TRUE(Watcher().WaitDone()) << "the colour dialog was not shown";
    // The row number in the model list is also the stored model value.
    EXPECT_EQ(g_appConfig.model, c.modelRow);
    EXPECT_EQ(g_appConfig.globeColours[0], c.colour1);
    EXPECT_EQ(g_appConfig.globeColours[1], c.colour2);
    EXPECT_EQ(g_appConfig.globeColourCount, c.count);
    EXPECT_TRUE(IsWindowVisible(dialog));
  }
}

TEST_F(StartupDialogsTest, TwoEqualColoursAreRefusedUntilOneChanges) {
  HWND dialog = Open(IDD_STARTUP, StartupDialogProc);
  ASSERT_TRUE(dialog);
  // The three expectations follow the course of events: equal colours and OK, the error box, then
  // the same dialog again. 1142 and 1152 are both offset 2 and are refused; changing the second to
  // 1150, offset 0, lets OK store 2 and 0.
  Watcher().Expect(Globe, [](HWND globe) {
    SendMessageA(GetDlgItem(globe, 1142), BM_CLICK, 0, 0);
    SendMessageA(GetDlgItem(globe, 1152), BM_CLICK, 0, 0);
    PostMessageA(globe, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  Watcher().ExpectBox("設定エラー");
  HWND globeSeen = nullptr;
  Watcher().Expect(Globe, [&globeSeen](HWND globe) {
    // Kept to compare with the owner of the box: the error must belong to the colour dialog, not
    // to the start-up dialog behind it.
    globeSeen = globe;
    // Still open, with the user's choice.
    EXPECT_TRUE(gui::Checked(globe, 1142));
    EXPECT_TRUE(gui::Checked(globe, 1152));
    EXPECT_FALSE(gui::Checked(globe, 1151));
    SendMessageA(GetDlgItem(globe, 1150), BM_CLICK, 0, 0);
    PostMessageA(globe, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  gui::Select(dialog, 1104, 2);
  ASSERT_TRUE(Watcher().WaitDone());
  auto boxes = Watcher().Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(gui::Utf8(boxes[0].text),
            gui::Utf8("「その他」以外では、「光色１」「光色２」を\r\n同じ色に設定できません。"));
  EXPECT_EQ(boxes[0].owner, globeSeen);
  // System icons loaded this way are shared, so the same icon has the same handle and comparing
  // handles is enough.
  EXPECT_EQ(boxes[0].icon, LoadIconA(nullptr, IDI_EXCLAMATION));
  EXPECT_EQ(boxes[0].buttons, std::vector<int>{IDOK});
  EXPECT_EQ(g_appConfig.globeColours[0], 2);
  EXPECT_EQ(g_appConfig.globeColours[1], 0);
}

TEST_F(StartupDialogsTest, BackToTheModelWithoutGlobeKeepsTheColours) {
  HWND dialog = Open(IDD_STARTUP, StartupDialogProc);
  ASSERT_TRUE(dialog);
  // The first answer stores 3 and 1 with count 1, the second 1 and 0 with count 2. Row 0 then
  // changes the model alone, so count and colours stay as the second answer left them, and no
  // third answer is registered.
  AnswerGlobe(dialog, {1143}, false);
  gui::Select(dialog, 1104, 1);
  AnswerGlobe(dialog, {1141, 1150}, true);
  gui::Select(dialog, 1104, 2);
  gui::Select(dialog, 1104, 0);
  gui::Click(dialog, 1);
  EXPECT_EQ(g_appConfig.model, ModelNoGlobe);
  EXPECT_EQ(g_appConfig.globeColourCount, 2);
  EXPECT_EQ(g_appConfig.globeColours[0], 1);
  EXPECT_EQ(g_appConfig.globeColours[1], 0);
}

TEST_F(StartupDialogsTest, TheGlobeTemplateHasItsControlsInOrder) {
  g_appConfig.model = ModelTwoColours;
  HWND dialog = Open(IDD_GLOBE_COLOUR, GlobeColourDialogProc);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(gui::Utf8(gui::TextOf(dialog)), gui::Utf8(Globe));
  EXPECT_FALSE(gui::StyleOf(dialog) & WS_SYSMENU);
  // The rows are in template order, not screen order: in both groups the button at y 70 comes
  // before the one at y 55.
  ExpectControls(dialog, {
                             {1, "Button", "OK", 165, 5, 50, 14},
                             {-1, "Static", "グローブ部の光色を選択して下さい。", 10, 10, 120, 10},
                             {1140, "Button", "昼白色", 20, 40, 40, 10},
                             {1142, "Button", "青色", 20, 70, 40, 10},
                             {1141, "Button", "電球色", 20, 55, 40, 10},
                             {1143, "Button", "緑色", 20, 85, 40, 10},
                             {1144, "Button", "その他", 20, 100, 40, 10},
                             {-1, "Button", "光色１", 10, 25, 65, 95},
                             {1150, "Button", "昼白色", 100, 40, 40, 10},
                             {1152, "Button", "青色", 100, 70, 40, 10},
                             {1151, "Button", "電球色", 100, 55, 40, 10},
                             {1153, "Button", "緑色", 100, 85, 40, 10},
                             {1154, "Button", "その他", 100, 100, 40, 10},
                             {1160, "Button", "光色２", 90, 25, 65, 95},
                         });
  for (int id = 1140; id <= 1154; ++id) {
    // Jumps the gap between the two groups, so the loop checks 1140 to 1144 and then 1150 to 1154.
    if (id == 1145) id = 1150;
    EXPECT_EQ(gui::StyleOf(GetDlgItem(dialog, id)) & BS_TYPEMASK, BS_AUTORADIOBUTTON) << id;
  }
  // WS_GROUP marks where a radio group begins. Without it on 1150, a click in one group would also
  // clear the choice in the other.
  EXPECT_TRUE(gui::StyleOf(GetDlgItem(dialog, 1140)) & WS_GROUP);
  EXPECT_TRUE(gui::StyleOf(GetDlgItem(dialog, 1150)) & WS_GROUP);
  EXPECT_EQ(gui::StyleOf(GetDlgItem(dialog, 1160)) & BS_TYPEMASK, BS_GROUPBOX);
}

TEST_F(StartupDialogsTest, TheTwoColourGroupsAreSeparateRadioGroups) {
  // Set before the dialog is created, because the model decides whether the second group is
  // enabled and can be clicked.
  g_appConfig.model = ModelTwoColours;
  HWND dialog = Open(IDD_GLOBE_COLOUR, GlobeColourDialogProc);
  ASSERT_TRUE(dialog);
  gui::Click(dialog, 1143);
  gui::Click(dialog, 1154);
  // Offset 3 must be the one checked button in the first group and offset 4 in the second; the
  // later click on 1154 must leave 1143 checked.
  for (int n = 0; n < 5; ++n) {
    EXPECT_EQ(gui::Checked(dialog, 1140 + n), n == 3) << n;
    EXPECT_EQ(gui::Checked(dialog, 1150 + n), n == 4) << n;
  }
  gui::Command(dialog, IDCANCEL);
  EXPECT_TRUE(IsWindowVisible(dialog));
  gui::Click(dialog, 1);
  EXPECT_EQ(g_appConfig.globeColours[0], 3);
  EXPECT_EQ(g_appConfig.globeColours[1], 4);
  EXPECT_FALSE(IsWindowVisible(dialog));
}

TEST_F(StartupDialogsTest, ProceduresReturnTrueForTheirMessagesOnly) {
  HWND startup = Open(IDD_STARTUP, StartupDialogProc);
  g_appConfig.model = ModelOneColour;
  HWND globe = Open(IDD_GLOBE_COLOUR, GlobeColourDialogProc);
  ASSERT_TRUE(startup && globe);
  // A command counts as handled even when it does nothing, as with the unknown ID 4242. The other
  // messages must give FALSE so that the dialog manager goes on with its default handling.
  struct Case {
    UINT message;
    WPARAM wParam;
    INT_PTR result;
  } cases[] = {
      {WM_COMMAND, MAKEWPARAM(4242, 0), TRUE}, {WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), TRUE},
      {WM_TIMER, 1, FALSE},                    {WM_USER + 1, 0, FALSE},
      {WM_NOTIFY, 0, FALSE},                   {WM_CTLCOLORDLG, 0, FALSE},
  };
  for (const Case& c : cases) {
    // WM_NOTIFY carries a pointer to an NMHDR, so it gets a real one in case a procedure reads it.
    NMHDR header{startup, 0, 0};
    LPARAM lParam = c.message == WM_NOTIFY ? reinterpret_cast<LPARAM>(&header) : 0;
    // Called directly, because SendMessage would give the dialog manager's result, which in
    // general is not the value the procedure returned.
    EXPECT_EQ(StartupDialogProc(startup, c.message, c.wParam, lParam), c.result) << c.message;
    EXPECT_EQ(GlobeColourDialogProc(globe, c.message, c.wParam, lParam), c.result) << c.message;
  }
}

}  // namespace

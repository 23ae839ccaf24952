// The Dialog seam over real controls of the real templates.
#include "ui/win32/win32_dialog.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include "app/app_config.h"
#include "ui/resources/resource_ids.h"
#include "wine/gui_support.h"
#include "wine/wine_fixture.h"

namespace {

// Accepts the default focus and handles nothing else, so the real procedures do not fill or change
// the controls and what a test finds comes from its own calls.
INT_PTR CALLBACK Passive(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

class Win32DialogTest : public WineGuiTest {
 protected:
  // Hides the base class's Open, since these tests need no real procedure. A failed creation is
  // reported but does not stop the test; the null handle is recorded too, and TearDown skips it
  // because IsWindow is false for it.
  HWND Open(int templateId) {
    HWND window = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(templateId), nullptr, Passive, 0);
    EXPECT_NE(window, nullptr) << "template " << templateId;
    // The test's own windows: shown for longer than the watcher waits on a
    // busy machine, they are no stray modal window to close.
    if (window) Watcher().Ignore(window);
    windows_.push_back(window);
    return window;
  }
};

TEST_F(Win32DialogTest, RowsGoWhereTheyAreInsertedAndOnlyExistingRowsSelect) {
  HWND window = Open(IDD_DATETIME);
  Win32Dialog dialog(window);
  // Inserted out of order on purpose: the sort style must not reorder them.
  dialog.InsertRow(IDC_MONTH_LIST, 0, "3");
  // Row 0 pushes "3" down, "2" then goes between the two, and "10" goes to index 3, the end.
  // Sorted as text, "10" would come before "2".
  dialog.InsertRow(IDC_MONTH_LIST, 0, "1");
  dialog.InsertRow(IDC_MONTH_LIST, 1, "2");
  dialog.InsertRow(IDC_MONTH_LIST, 3, "10");
  EXPECT_EQ(dialog.RowCount(IDC_MONTH_LIST), 4);
  const char* texts[] = {"1", "2", "3", "10"};
  for (int row = 0; row < 4; ++row) EXPECT_EQ(gui::RowText(window, IDC_MONTH_LIST, row), texts[row]);

  // With four rows the valid indexes are 0 to 3. Anything else must clear the selection, which
  // reads as -1, and not keep the old row. The indexes 4, -1 and 100 each follow a valid row, so
  // clearing is a real change there.
  struct Case {
    int index;
    int selected;
  } cases[] = {{2, 2}, {0, 0}, {3, 3}, {4, -1}, {1, 1}, {-1, -1}, {255, -1}, {3, 3}, {100, -1}};
  for (const Case& c : cases) {
    dialog.SelectRow(IDC_MONTH_LIST, c.index);
    EXPECT_EQ(dialog.SelectedRow(IDC_MONTH_LIST), c.selected) << "index " << c.index;
    EXPECT_EQ(gui::SelectedRow(window, IDC_MONTH_LIST), c.selected) << "index " << c.index;
  }

  dialog.ClearRows(IDC_MONTH_LIST);
  EXPECT_EQ(dialog.RowCount(IDC_MONTH_LIST), 0);
  EXPECT_EQ(dialog.SelectedRow(IDC_MONTH_LIST), -1);
  EXPECT_EQ(MissingControlCount(), 0);
}

TEST_F(Win32DialogTest, ChecksEnablesAndTextsReachTheControls) {
  HWND globe = Open(IDD_GLOBE_COLOUR);
  Win32Dialog dialog(globe);
  dialog.SetChecked(IDC_COLOUR1_BLUE, true);
  // Each state is read from the control itself and through the wrapper, so a setter and getter
  // that agree only with each other would still fail.
  EXPECT_TRUE(gui::Checked(globe, IDC_COLOUR1_BLUE));
  EXPECT_TRUE(dialog.IsChecked(IDC_COLOUR1_BLUE));
  dialog.SetChecked(IDC_COLOUR1_BLUE, false);
  EXPECT_FALSE(gui::Checked(globe, IDC_COLOUR1_BLUE));
  EXPECT_FALSE(dialog.IsChecked(IDC_COLOUR1_BLUE));

  for (int id : {IDC_COLOUR2_GROUP, IDC_COLOUR2_OTHER, IDOK}) {
    dialog.SetEnabled(id, false);
    EXPECT_FALSE(gui::Enabled(globe, id)) << id;
    EXPECT_FALSE(dialog.IsEnabled(id)) << id;
    dialog.SetEnabled(id, true);
    EXPECT_TRUE(gui::Enabled(globe, id)) << id;
    EXPECT_TRUE(dialog.IsEnabled(id)) << id;
  }

  HWND version = Open(IDD_VERSION);
  Win32Dialog versionDialog(version);
  // The empty text follows a non-empty one, which shows that the old text is really replaced. The
  // last one holds multi-byte characters and must come back byte for byte.
  for (const std::string text : {"1.02.3", "", "2013年11月07日 08時05分09秒"}) {
    versionDialog.SetText(IDC_VERSION_TEXT, text);
    EXPECT_EQ(gui::ItemText(version, IDC_VERSION_TEXT), text);
    EXPECT_EQ(versionDialog.GetText(IDC_VERSION_TEXT), text);
  }
  EXPECT_EQ(MissingControlCount(), 0);
}

TEST_F(Win32DialogTest, TabsAreInsertedAtTheirIndex) {
  HWND window = Open(IDD_MAIN_WINDOW);
  Win32Dialog dialog(window);
  const int strip = 1100;
  // The strip goes from B to A, B and then A, B, C: index 0 pushes the existing tab to the right,
  // and index 2, equal to the count, appends.
  dialog.InsertTab(strip, 0, "B");
  dialog.InsertTab(strip, 0, "A");
  dialog.InsertTab(strip, 2, "C");
  HWND tabs = GetDlgItem(window, strip);
  ASSERT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
  const char* texts[] = {"A", "B", "C"};
  for (int i = 0; i < 3; ++i) {
    char text[16] = {};
    TCITEMA item{};
    // The mask selects which field is read, and cchTextMax limits the copy into the local buffer,
    // terminator included.
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(tabs, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(text, texts[i]);
  }
  // Neighbouring indexes differ, so an answer left over from the previous step cannot pass.
  for (int tab : {2, 0, 1}) {
    SendMessageA(tabs, TCM_SETCURSEL, static_cast<WPARAM>(tab), 0);
    EXPECT_EQ(dialog.SelectedTab(strip), tab);
  }
}

TEST_F(Win32DialogTest, AControlTheWindowLacksIsCountedAndHarmless) {
  HWND window = Open(IDD_VERSION);
  Win32Dialog dialog(window);
  // 4242 is an ID the version dialog does not have. Setters must do nothing, and getters must give
  // their empty value: 0 rows, -1 for a selection, false or an empty text.
  struct Case {
    const char* call;
    std::function<void()> run;
  } cases[] = {
      {"InsertRow", [&] { dialog.InsertRow(4242, 0, "x"); }},
      {"ClearRows", [&] { dialog.ClearRows(4242); }},
      {"RowCount", [&] { EXPECT_EQ(dialog.RowCount(4242), 0); }},
      {"SelectRow", [&] { dialog.SelectRow(4242, 0); }},
      {"SelectedRow", [&] { EXPECT_EQ(dialog.SelectedRow(4242), -1); }},
      {"SetChecked", [&] { dialog.SetChecked(4242, true); }},
      {"IsChecked", [&] { EXPECT_FALSE(dialog.IsChecked(4242)); }},
      {"SetEnabled", [&] { dialog.SetEnabled(4242, true); }},
      {"IsEnabled", [&] { EXPECT_FALSE(dialog.IsEnabled(4242)); }},
      {"SetText", [&] { dialog.SetText(4242, "x"); }},
      {"GetText", [&] { EXPECT_EQ(dialog.GetText(4242), ""); }},
      {"InsertTab", [&] { dialog.InsertTab(4242, 0, "x"); }},
      {"SelectedTab", [&] { EXPECT_EQ(dialog.SelectedTab(4242), -1); }},
  };
  for (const Case& c : cases) {
    // Starts each case at zero, so the count of 1 belongs to this call alone.
    ResetMissingControls();
    c.run();
    EXPECT_EQ(MissingControlCount(), 1) << c.call;
    EXPECT_EQ(LastMissingControl(), 4242) << c.call;
  }
  // The misses were intended here, but TearDown fails on a count other than zero.
  ResetMissingControls();
}

TEST_F(Win32DialogTest, CentreWindowCentresOnTheDesktopAndShows) {
  RECT desktop{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  for (int templateId : {IDD_STARTUP, IDD_GLOBE_COLOUR, IDD_MAIN_WINDOW, IDD_DATETIME, IDD_VERSION}) {
    HWND window = Open(templateId);
    // The window must start hidden, or its being visible later would say nothing about Centre.
    ASSERT_FALSE(IsWindowVisible(window));
    RECT before{};
    GetWindowRect(window, &before);
    Win32Dialog(window).Centre();
    RECT after{};
    GetWindowRect(window, &after);
    EXPECT_TRUE(IsWindowVisible(window)) << templateId;
    EXPECT_EQ(after.right - after.left, before.right - before.left) << templateId;
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top) << templateId;
    // This is half of the desktop width minus the window width, wherever the window stood before.
    // For a desktop 1024 wide and a window from 10 to 310, it is (10 + 1024 - 310) / 2 = 362.
    EXPECT_EQ(after.left, (before.left + desktop.right - before.right) / 2) << templateId;
    EXPECT_EQ(after.top, (before.top + desktop.bottom - before.bottom) / 2) << templateId;
  }
}

TEST_F(Win32DialogTest, AWindowWiderThanTheDesktopGoesToANegativeX) {
  HWND window = Open(IDD_VERSION);
  RECT desktop{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  // The window is 76 wider than the desktop, so the centred left edge is -76 / 2 = -38. It must
  // not be clamped to 0, which would push all the excess off the right side.
  int width = desktop.right + 76;
  SetWindowPos(window, nullptr, 0, 0, width, 100, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(CentreWindow(window), 0);
  RECT after{};
  GetWindowRect(window, &after);
  EXPECT_EQ(after.left, -38);
  EXPECT_EQ(after.right - after.left, width);
}

TEST_F(Win32DialogTest, MessageBoxesAreOwnedByTheDialogAndGiveTheAnswer) {
  HWND window = Open(IDD_VERSION);
  Win32Dialog dialog(window);
  struct Case {
    unsigned style;
    int button;
  } cases[] = {{BoxOk | BoxIconExclamation, IDOK}, {BoxYesNo | BoxIconQuestion, IDYES},
               {BoxYesNo | BoxIconQuestion, IDNO}, {BoxOk, IDOK}};
  for (const Case& c : cases) {
    // A fresh watcher for each case keeps its list of boxes to the one shown here. The answer is
    // registered before ShowBox, which does not return until the box is closed.
    gui::ModalWatcher watcher;
    watcher.ExpectBox("設定エラー", c.button);
    EXPECT_EQ(dialog.ShowBox("日時が未設定です。", "設定エラー", c.style), c.button);
    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(watcher.Boxes()[0].owner, window);
    EXPECT_EQ(gui::Utf8(watcher.Boxes()[0].text), gui::Utf8("日時が未設定です。"));
    EXPECT_TRUE(watcher.Unexpected().empty());
  }
}

// Carries the wanted result to EndsAtOnce, so it must be set before the modal loop starts.
int endResult = 0;

INT_PTR CALLBACK EndsAtOnce(HWND window, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    // Posted, so that End is called from the running modal loop and not while the dialog is still
    // being initialised.
    PostMessageA(window, WM_APP, 0, 0);
    return TRUE;
  }
  if (message == WM_APP) {
    Win32Dialog(window).End(endResult);
    return TRUE;
  }
  return FALSE;
}

TEST_F(Win32DialogTest, EndLeavesTheModalLoopWithItsResult) {
  // Two values show that the result is passed through and not fixed. Neither is 0 or -1, which
  // DialogBoxParamA returns when it fails.
  for (int wanted : {1, 7}) {
    endResult = wanted;
    EXPECT_EQ(DialogBoxParamA(Instance(), MAKEINTRESOURCEA(IDD_VERSION), nullptr, EndsAtOnce, 0), wanted);
  }
}

TEST_F(Win32DialogTest, DestroyRemovesTheWindow) {
  HWND window = Open(IDD_VERSION);
  // The handle stays in windows_, but TearDown checks IsWindow first and so does not destroy it
  // again.
  Win32Dialog(window).Destroy();
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace

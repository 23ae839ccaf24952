// The in-memory dialog keeps the state the real controls would keep, and
// turns every misuse into a failure.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "temp_script.h"
#include "tool_script.h"
#include "support/memory_dialog.h"

namespace {

using Rows = std::vector<std::string>;

// Drives MemoryDialog objects through list, check, tab, text, box and child calls and checks the
// state each call leaves behind. A small script is written and parsed once for the fixture's
// tests; they share the parsed result as const, while each test starts with its own dialog on
// template 50, so one test's clicks cannot reach another. The constants repeat the control IDs in
// the script text and must change together with it. The last test takes its dialog from the tool's
// own script instead, to try the group rule on real templates.
constexpr int Box = 10, Manual = 11, List = 20, Tab = 30, Label = 40;
// A to C form one radio group and D to ManualRadio the next, because only 51 and 54 carry WS_GROUP
// in the script. The order of the controls in the template therefore matters as much as their IDs.
constexpr int RadioA = 51, RadioB = 52, RadioC = 53, RadioD = 54, RadioE = 55, ManualRadio = 56;

class MemoryDialogTest : public ::testing::Test {
 protected:
  // Runs once, before the first fixture object exists. The dialog_ member initialiser reads
  // script_, so the script has to be loaded here and not in a per-test SetUp, which would come
  // after that initialiser.
  static void SetUpTestSuite() {
    folder_ = new TempScript;
    // Several oddities in this text are needed by the tests: two controls share the ID -1, button
    // 60 starts disabled, 56 is a plain radio button inside the second group, and 51 is both a
    // control of template 50 and the ID of a second template.
    folder_->Write("test.rc",
                   "50 DIALOGEX 0, 0, 100, 100\n"
                   "STYLE WS_POPUP | WS_CAPTION\n"
                   "BEGIN\n"
                   "  AUTOCHECKBOX \"box\", 10, 0,0,1,1\n"
                   "  CHECKBOX \"manual\", 11, 0,0,1,1\n"
                   "  COMBOBOX 20, 0,0,1,1, CBS_DROPDOWNLIST\n"
                   "  CONTROL \"Tab1\", 30, \"SysTabControl32\", 0, 0,0,1,1\n"
                   "  LTEXT \"label\", 40, 0,0,1,1\n"
                   "  LTEXT \"\", -1, 0,0,1,1\n"
                   "  LTEXT \"\", -1, 0,0,1,1\n"
                   "  CONTROL \"a\", 51, \"Button\", BS_AUTORADIOBUTTON | WS_GROUP, 0,0,1,1\n"
                   "  CONTROL \"b\", 52, \"Button\", BS_AUTORADIOBUTTON, 0,0,1,1\n"
                   "  CONTROL \"c\", 53, \"Button\", BS_AUTORADIOBUTTON, 0,0,1,1\n"
                   "  CONTROL \"d\", 54, \"Button\", BS_AUTORADIOBUTTON | WS_GROUP, 0,0,1,1\n"
                   "  CONTROL \"e\", 55, \"Button\", BS_AUTORADIOBUTTON, 0,0,1,1\n"
                   "  CONTROL \"m\", 56, \"Button\", BS_RADIOBUTTON, 0,0,1,1\n"
                   "  PUSHBUTTON \"off\", 60, 0,0,1,1, WS_DISABLED\n"
                   "END\n"
                   "51 DIALOG 0, 0, 10, 10\n"
                   "BEGIN\n"
                   "  PUSHBUTTON \"OK\", 1, 0,0,1,1\n"
                   "END\n");
    script_ = std::make_shared<const ResourceScript>(ResourceScript::Load(folder_->Dir(), "test.rc"));
  }
  // The static pointers would otherwise outlive the suite. Deleting the TempScript also removes
  // its folder from disk.
  static void TearDownTestSuite() {
    script_.reset();
    delete folder_;
  }

  // Made anew for each test, since gtest constructs one fixture object per test. It starts from
  // the template state, with empty lists and no tabs.
  MemoryDialog dialog_{script_, 50};
  static inline TempScript* folder_ = nullptr;
  static inline std::shared_ptr<const ResourceScript> script_;
};

// The inserts build the order step by step: b; a b; then -1 appends, giving a b d; then index 2
// gives a b c d. Index 9 is beyond the four rows and changes nothing. Inserting never selects a
// row, so the selection is still -1.
TEST_F(MemoryDialogTest, ListsKeepInsertionOrderAndOnlyIndicesTheyHave) {
  dialog_.InsertRow(List, 0, "b");
  dialog_.InsertRow(List, 0, "a");
  dialog_.InsertRow(List, -1, "d");
  dialog_.InsertRow(List, 2, "c");
  dialog_.InsertRow(List, 9, "past the end");  // CB_ERR: nothing inserted
  EXPECT_EQ(dialog_.Rows(List), (Rows{"a", "b", "c", "d"}));
  EXPECT_EQ(dialog_.RowCount(List), 4);
  EXPECT_EQ(dialog_.SelectedRow(List), -1);

  dialog_.SelectRow(List, 1);
  EXPECT_EQ(dialog_.SelectedRow(List), 1);
  EXPECT_EQ(dialog_.GetText(List), "b");
  // Inserting above the selected row moves its index from 1 to 2, so the selection follows the row
  // and not the position.
  dialog_.InsertRow(List, 0, "first");  // the selection stays on "b"
  EXPECT_EQ(dialog_.SelectedRow(List), 2);

  // There are five rows by now, so 5 is the first index past the end. Each pass selects row 2
  // first; without that, the -1 left by the previous pass would satisfy the check on its own.
  for (int missing : {-1, 5, 255}) {
    dialog_.SelectRow(List, 2);
    dialog_.SelectRow(List, missing);
    EXPECT_EQ(dialog_.SelectedRow(List), -1) << missing;
    EXPECT_EQ(dialog_.GetText(List), "");
  }
  // A row is selected before clearing so that the final -1 shows that ClearRows drops the
  // selection too.
  dialog_.SelectRow(List, 0);
  dialog_.ClearRows(List);
  EXPECT_EQ(dialog_.RowCount(List), 0);
  EXPECT_EQ(dialog_.SelectedRow(List), -1);
}

TEST_F(MemoryDialogTest, SetCheckedSetsOnlyThatButtonButAClickMovesTheGroupsCheck) {
  // Two buttons of one group end up checked together, a state that clicks on auto radio buttons
  // would not leave. It gives the click on RadioC below two checks to clear.
  dialog_.SetChecked(RadioA, true);
  dialog_.SetChecked(RadioB, true);
  EXPECT_TRUE(dialog_.IsChecked(RadioA));
  EXPECT_TRUE(dialog_.IsChecked(RadioB));

  dialog_.SetChecked(RadioD, true);
  dialog_.SetChecked(ManualRadio, true);
  dialog_.Click(RadioC);
  EXPECT_FALSE(dialog_.IsChecked(RadioA));
  EXPECT_FALSE(dialog_.IsChecked(RadioB));
  EXPECT_TRUE(dialog_.IsChecked(RadioC));
  EXPECT_TRUE(dialog_.IsChecked(RadioD)) << "another group";

  // The click clears D but not 56, although both are in the same group, because 56 is
  // BS_RADIOBUTTON and not the auto type. RadioC stays checked because its group ends where D's
  // WS_GROUP begins.
  dialog_.Click(RadioE);
  EXPECT_FALSE(dialog_.IsChecked(RadioD));
  EXPECT_TRUE(dialog_.IsChecked(RadioE));
  EXPECT_TRUE(dialog_.IsChecked(ManualRadio)) << "only auto radio buttons are cleared";
  EXPECT_TRUE(dialog_.IsChecked(RadioC));

  // Unchecked first, since it was set above; a click that wrongly checked the button would
  // otherwise go unnoticed.
  dialog_.SetChecked(ManualRadio, false);
  dialog_.Click(ManualRadio);  // a plain radio button leaves it to the program
  EXPECT_FALSE(dialog_.IsChecked(ManualRadio));
}

TEST_F(MemoryDialogTest, ClicksToggleAutoCheckBoxesOnly) {
  dialog_.Click(Box);
  EXPECT_TRUE(dialog_.IsChecked(Box));
  dialog_.Click(Box);
  EXPECT_FALSE(dialog_.IsChecked(Box));
  dialog_.Click(Manual);
  EXPECT_FALSE(dialog_.IsChecked(Manual));
}

TEST_F(MemoryDialogTest, TabsSelectTheFirstInsertedAndFollowIt) {
  EXPECT_EQ(dialog_.SelectedTab(Tab), -1);
  // The first tab becomes the selected one without a call to choose it. When "zero" is later put
  // in front, the selection stays on "one" and its index goes from 0 to 1.
  dialog_.InsertTab(Tab, 0, "one");
  EXPECT_EQ(dialog_.SelectedTab(Tab), 0);
  // Unlike a list, which refuses an index past its end, the strip takes 7 while holding one tab
  // and places the new one last.
  dialog_.InsertTab(Tab, 7, "three");  // past the end: appended
  dialog_.InsertTab(Tab, 0, "zero");
  EXPECT_EQ(dialog_.Tabs(Tab), (Rows{"zero", "one", "three"}));
  EXPECT_EQ(dialog_.SelectedTab(Tab), 1);
  dialog_.ChooseTab(Tab, 2);
  EXPECT_EQ(dialog_.SelectedTab(Tab), 2);
}

TEST_F(MemoryDialogTest, TextsAndEnabledStatesStartFromTheTemplate) {
  EXPECT_EQ(dialog_.GetText(Label), "label");
  dialog_.SetText(Label, "new");
  EXPECT_EQ(dialog_.GetText(Label), "new");
  EXPECT_TRUE(dialog_.IsEnabled(Label));
  EXPECT_FALSE(dialog_.IsEnabled(60));
  dialog_.SetEnabled(Label, false);
  EXPECT_FALSE(dialog_.IsEnabled(Label));
}

TEST_F(MemoryDialogTest, MisuseFails) {
  // These two lines prepare cases below: with one row, index 1 is the first missing row, and the
  // disabled box is the target of the refused click. No tab is inserted, so index 0 is already
  // missing from the strip.
  dialog_.InsertRow(List, 0, "only");
  dialog_.SetEnabled(Box, false);
  struct Case {
    const char* what;
    std::function<void()> call;
  };
  // The calls are stored as lambdas so that one loop can run them. They share dialog_ by reference
  // and run in order, apart from the last, where constructing a dialog for template 77 is itself
  // the misuse.
  const Case cases[] = {
      {"an ID the template lacks", [&] { dialog_.SetChecked(99, true); }},
      {"a list call on a check box", [&] { dialog_.SelectRow(Box, 0); }},
      {"a check on a list", [&] { dialog_.IsChecked(List); }},
      {"a check on a push button", [&] { dialog_.SetChecked(60, true); }},
      {"a tab call on a list", [&] { dialog_.InsertTab(List, 0, "x"); }},
      {"an ID shared by several controls", [&] { dialog_.SetText(-1, "x"); }},
      {"a click on a disabled control", [&] { dialog_.Click(Box); }},
      {"a click on a list", [&] { dialog_.Click(List); }},
      {"a row the list lacks", [&] { dialog_.ChooseRow(List, 1); }},
      {"a tab the strip lacks", [&] { dialog_.ChooseTab(Tab, 0); }},
      {"a question nobody answers", [&] { dialog_.ShowBox("?", "t", BoxYesNo | BoxIconQuestion); }},
      {"a child without a handler", [&] { dialog_.OpenChild(51); }},
      {"a template the script lacks", [&] { MemoryDialog(script_, 77); }},
  };
  for (const Case& c : cases) EXPECT_THROW(c.call(), DialogMisuse) << c.what;
}

TEST_F(MemoryDialogTest, BoxesAreRecordedWithTheirScriptedAnswers) {
  // Answers are queued before the box that uses them. The yes/no box takes AnswerNo from the
  // queue, while the plain OK box needs nothing queued and gives AnswerOk.
  dialog_.QueueAnswer(AnswerNo);
  EXPECT_EQ(dialog_.ShowBox("q", "title", BoxYesNo | BoxIconQuestion), AnswerNo);
  EXPECT_EQ(dialog_.ShowBox("done", "", BoxOk), AnswerOk);
  ASSERT_EQ(dialog_.Boxes().size(), 2u);
  EXPECT_EQ(dialog_.Boxes()[0].text, "q");
  EXPECT_EQ(dialog_.Boxes()[0].title, "title");
  EXPECT_EQ(dialog_.Boxes()[0].style, BoxYesNo | BoxIconQuestion);
  EXPECT_EQ(dialog_.Boxes()[1].answer, AnswerOk);
}

TEST_F(MemoryDialogTest, ChildrenRunInTheirHandlersAndMustEnd) {
  int runs = 0;
  // One registration serves both openings, and the counter makes them differ: the first run ends
  // the child, the second returns without End. The second OpenChild therefore throws only after
  // its handler has run, which is why runs reaches 2 and both openings are recorded.
  dialog_.OnChild(51, [&](MemoryDialog& child) {
    ++runs;
    EXPECT_EQ(child.Template().id, 51);
    if (runs == 1) child.End(1);
  });
  dialog_.OpenChild(51);
  EXPECT_THROW(dialog_.OpenChild(51), DialogMisuse) << "a modal child returns only once it has ended";
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(dialog_.OpenedChildren(), (std::vector<int>{51, 51}));
}

TEST_F(MemoryDialogTest, EndDestroyAndCentreAreRecorded) {
  EXPECT_FALSE(dialog_.Ended());
  dialog_.Centre();
  // Ending and destroying are tracked apart: after End(1) the result is 1, but Destroyed stays
  // false until Destroy is called.
  dialog_.End(1);
  EXPECT_TRUE(dialog_.Ended());
  EXPECT_EQ(dialog_.Result(), 1);
  EXPECT_EQ(dialog_.CentreCount(), 1);
  EXPECT_FALSE(dialog_.Destroyed());
  dialog_.Destroy();
  EXPECT_TRUE(dialog_.Destroyed());
}

// 1142 and 1144 belong to the first colour group and 1153 to the second. The last click must clear
// 1142 and leave 1153 alone, which depends on the WS_GROUP marks in the tool's script.
TEST(MemoryDialogOnTheToolScript, RadioGroupsOfTheGlobeColourDialogAreSeparate) {
  MemoryDialog dialog = ToolDialog(109);
  dialog.Click(1153);
  dialog.Click(1142);
  dialog.Click(1144);
  EXPECT_TRUE(dialog.IsChecked(1144));
  EXPECT_FALSE(dialog.IsChecked(1142));
  EXPECT_TRUE(dialog.IsChecked(1153)) << "a click in one group never clears the other";
}

}  // namespace

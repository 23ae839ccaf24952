// The main window's start, exit, commands, tab changes and notifications.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dim_version.h"
#include "link/controller_link.h"
#include "main_window_fixture.h"
#include "support/queue_notifier.h"
#include "protocol/block_reads.h"
#include "protocol/frame.h"
#include "protocol/read_back.h"
#include "protocol/seams.h"
#include "tools/devsim/device.h"

namespace {

// Dates and times are BCD, a byte 0x31 meaning the 31st, while levels are plain numbers. This one
// runs from 1 to 31 March with a step at 08:00 and ring level 50.
const ScheduleBlock StoredMarch =
    Schedule({0x03, 0x01, 0x03, 0x31}, {{0x08, 0x00, StepMarker, 50, 60, 0}});
// Differs from StoredMarch in month and in ring level, 40 against 50, so the start month or the
// ring list alone tells which of the two a panel shows.
const ScheduleBlock StoredMay =
    Schedule({0x05, 0x01, 0x05, 0x31}, {{0x09, 0x30, StepMarker, 40, 101, 1}});

// Copies the atomic flags into a plain vector, which can be compared with AllFive or NoneOfFive in
// one expectation and is printed whole when it differs.
std::vector<bool> Raised(const std::atomic<bool> (&flags)[5]) {
  std::vector<bool> raised;
  for (const auto& f : flags) raised.push_back(f);
  return raised;
}

const std::vector<bool> AllFive(5, true);
const std::vector<bool> NoneOfFive(5, false);

void ExpectBox(const RecordedBox& box, const std::string& text, const std::string& title, unsigned style) {
  EXPECT_EQ(box.text, text);
  EXPECT_EQ(box.title, title);
  EXPECT_EQ(box.style, style);
}

TEST_F(MainWindowTest, StartConnectsThenCentresAndFillsThePanels) {
  Start(ModelTwoColours);
  // The log holds the hook calls in order, so a start that also shut down, loaded or saved
  // something would fail here.
  EXPECT_EQ(log, std::vector<std::string>{"connect"});
  EXPECT_EQ(window.CentreCount(), 1);
  EXPECT_EQ(window.Tabs(IdScheduleTabs).size(), 5u);
  EXPECT_EQ(window.RowCount(IdStepHour), 24);
  EXPECT_FALSE(window.IsChecked(IdScheduleEnabled));
  EXPECT_EQ(CurrentScheduleTab(), 0);
  EXPECT_TRUE(window.Boxes().empty());
  EXPECT_FALSE(window.Destroyed());
}

TEST_F(MainWindowTest, AFailedConnectionIsReportedAndDestroysTheUnfilledWindow) {
  connects = false;
  size_t boxesAtShutdown = 0;
  // Replaces the fixture's hook in order to count the boxes at the moment of shutdown. One box and
  // a window not yet destroyed fix the order: report, shut down, destroy.
  g_mainWindowHooks.shutdown = [&] {
    log.push_back("shutdown");
    boxesAtShutdown = window.Boxes().size();
    destroyedAtShutdown = window.Destroyed();
  };
  Start(ModelTwoColours);

  ASSERT_EQ(window.Boxes().size(), 1u);
  ExpectBox(window.Boxes()[0],
            "通信部の起動に失敗しました。アプリケーションを終了します。\r\n接続ケーブルやＣＯＭポート設定を確認してください。",
            "COM Initialize Error", BoxIconExclamation);
  EXPECT_EQ(log, (std::vector<std::string>{"connect", "shutdown"}));
  EXPECT_EQ(boxesAtShutdown, 1u);
  EXPECT_FALSE(destroyedAtShutdown);
  EXPECT_TRUE(window.Destroyed());
  // No centring, no tabs and no list rows: the start stops at the failed connection before it
  // touches the panels. MainWindowInit still returns true, which Start checks.
  EXPECT_EQ(window.CentreCount(), 0);
  EXPECT_TRUE(window.Tabs(IdScheduleTabs).empty());
  EXPECT_EQ(window.RowCount(IdStepHour), 0);
}

TEST_F(MainWindowTest, CancelAndTheExitItemEndThenShutDownThenDestroyWithoutAsking) {
  for (int id : {IdCancel, IDM_FILE_EXIT}) {
    SCOPED_TRACE(id);
    Restart(ModelOneColour);
    // A tab change would ask about such an edit; leaving the program drops it without a box.
    Click(IdScheduleEnabled);  // an edit nobody committed
    EXPECT_TRUE(MainWindowCommand(window, id, 0));
    EXPECT_TRUE(window.Ended());
    EXPECT_EQ(window.Result(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"connect", "shutdown"}));
    // The fixture's shutdown hook notes the window's state when it is called. Ended but not
    // destroyed at that point means the order is end, shut down, destroy.
    EXPECT_TRUE(endedAtShutdown);
    EXPECT_FALSE(destroyedAtShutdown);
    EXPECT_TRUE(window.Destroyed());
    EXPECT_TRUE(window.Boxes().empty());
  }
}

TEST_F(MainWindowTest, OkAndUnknownCommandsDoNothing) {
  Start(ModelTwoColours);
  // IDs without an action still return true, so a caller cannot tell them from handled ones by the
  // result.
  for (int id : {IdOk, 1099, 40005}) {
    EXPECT_TRUE(MainWindowCommand(window, id, 0)) << id;
  }
  EXPECT_FALSE(window.Ended());
  EXPECT_FALSE(window.Destroyed());
  EXPECT_EQ(log, std::vector<std::string>{"connect"});
}

TEST_F(MainWindowTest, LevelsBelowTwentyPercentAreReplacedWithANotice) {
  struct Case {
    int row;
    bool notice;
    int kept;
  };
  // In these lists the row is the percentage up to 100. Row 0 becomes DimOff, rows 1 to 19 become
  // 20, so 5 ends as 20, and from 20 upwards the choice stays and no box appears.
  const Case cases[] = {{0, true, DimOff},   {1, true, 20},      {5, true, 20},       {19, true, 20},
                        {20, false, 20},     {50, false, 50},    {101, false, DimOff}, {102, false, 102}};
  Start(ModelTwoColours);
  Click(IdScheduleEnabled);
  Click(IdContactBandBox);
  for (int list : {IdContactOn, IdContactOff, IdStepRing, IdStepRing + 9, IdStepGlobe, IdStepGlobe + 9}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(list) + " row " + std::to_string(c.row));
      // The window is kept through the whole table and its boxes add up, so each pass compares
      // with the count just before its choice.
      const size_t before = window.Boxes().size();
      Choose(list, c.row);
      ASSERT_EQ(window.Boxes().size(), before + (c.notice ? 1 : 0));
      if (c.notice) {
        ExpectBox(window.Boxes().back(),
                  "20%未満の信号入力時には、以下の動作となります。\r\n\r\n1～19%：20%調光、0%：消灯", "調光可能範囲",
                  BoxIconInformation);
      }
      EXPECT_EQ(window.SelectedRow(list), c.kept);
    }
  }
}

TEST_F(MainWindowTest, OnlyASelectionChangeOfALevelListCountsForTheRule) {
  Start(ModelTwoColours);
  Click(IdScheduleEnabled);
  // Sets the row without sending a selection change. The 5 % therefore stays, although the same
  // row sent with CbnSelChange would become 20 with a notice.
  window.ChooseRow(IdStepRing, 5);
  EXPECT_TRUE(MainWindowCommand(window, IdStepRing, 7));  // the list dropped down
  EXPECT_TRUE(window.Boxes().empty());
  EXPECT_EQ(window.SelectedRow(IdStepRing), 5);
}

TEST_F(MainWindowTest, ListsHeedOnlyASelectionChangeWhileButtonsHeedAnyCode) {
  // CBN_EDITCHANGE, CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELENDOK; for buttons also
  // an accelerator (1) and BN_DOUBLECLICKED (5).
  const int otherCodes[] = {5, 7, 8, 9};
  Start(ModelTwoColours);
  Click(IdScheduleEnabled);
  Click(IdContactBandBox);
  // Day 31 and the second colour are the things at risk. If a month list heeded the other codes,
  // February or April would shorten the day list, and if globe row 0 were heeded, step 3 would
  // fall back to the first colour.
  Choose(IdStartDay, 30);
  Choose(IdStepColour + 3, 1);
  struct ListCase {
    int id, row;
  };
  for (const ListCase& c : {ListCase{IdStartMonth, 1}, ListCase{IdEndMonth, 3}, ListCase{IdStepRing, 5},
                            ListCase{IdStepGlobe + 3, 0}, ListCase{IdContactOn, 0}, ListCase{IdContactOff, 19}}) {
    window.ChooseRow(c.id, c.row);
    for (int code : otherCodes) {
      SCOPED_TRACE(std::to_string(c.id) + " code " + std::to_string(code));
      EXPECT_TRUE(MainWindowCommand(window, c.id, code));
      EXPECT_EQ(window.SelectedRow(c.id), c.row);
    }
  }
  EXPECT_TRUE(window.Boxes().empty());
  EXPECT_EQ(window.RowCount(IdStartDay), 31);
  EXPECT_EQ(window.RowCount(IdEndDay), 31);
  EXPECT_EQ(window.SelectedRow(IdStartDay), 30);
  EXPECT_EQ(window.SelectedRow(IdStepColour + 3), 1);

  for (int code : {1, 5}) {
    SCOPED_TRACE(code);
    Restart(ModelTwoColours);
    // The request flags are global and survive Restart, so they are lowered here; otherwise the
    // second pass would find the reads of the first still raised.
    LowerAllRequests();
    EXPECT_TRUE(MainWindowCommand(window, IdRead, code));
    EXPECT_EQ(Raised(PendingRequests.readSchedule), AllFive);
    // The memory window changes the box's check mark, as the user's click would, and the command
    // with the code under test follows separately. Click of the fixture would send code 0.
    window.Click(IdScheduleEnabled);
    EXPECT_TRUE(MainWindowCommand(window, IdScheduleEnabled, code));
    EXPECT_TRUE(window.IsEnabled(IdStepHour + 9));
    window.Click(IdStepBox + 2);
    EXPECT_TRUE(MainWindowCommand(window, IdStepBox + 2, code));
    // Clearing the box of step 2 also turns off the steps after it, which is why a control of step
    // 9 shows the effect.
    EXPECT_FALSE(window.IsEnabled(IdStepHour + 9));
    window.Click(IdDimmingBandBox + 1);
    EXPECT_TRUE(MainWindowCommand(window, IdDimmingBandBox + 1, code));
    EXPECT_TRUE(window.IsEnabled(1212));
    EXPECT_TRUE(MainWindowCommand(window, IDM_HELP_ABOUT, code));
    EXPECT_EQ(log.back(), "about TORVALE 調光コントローラ 設定TOOL / Version " DIM_VERSION_TEXT);
    EXPECT_TRUE(MainWindowCommand(window, IdCancel, code));
    EXPECT_TRUE(window.Ended());
  }
}

TEST_F(MainWindowTest, AnUnlitGlobeOfTwoColoursFallsBackToTheFirstColour) {
  struct Case {
    int globeRow;
    int colourRow;
  };
  Start(ModelTwoColours);
  Click(IdScheduleEnabled);
  Choose(IdStepColour + 2, 1);
  // Row 0 and DimOff leave the globe dark and reset the colour. A linked globe and 50 % keep it,
  // and so does 5 %, which the level rule raises to 20 and so leaves lit.
  for (const Case& c : {Case{0, 0}, Case{DimOff, 0}, Case{DimLinked, 1}, Case{50, 1}, Case{5, 1}}) {
    SCOPED_TRACE(c.globeRow);
    Choose(IdStepColour + 3, 1);
    Choose(IdStepGlobe + 3, c.globeRow);
    EXPECT_EQ(window.SelectedRow(IdStepColour + 3), c.colourRow);
    // Step 2 was given the second colour before the loop and must keep it: the fallback concerns
    // the step whose globe changed.
    EXPECT_EQ(window.SelectedRow(IdStepColour + 2), 1);
  }
}

TEST_F(MainWindowTest, StepBoxesKeepTheEnabledStepsAnUnbrokenRun) {
  // Collects the checked steps and, on the way, expects each step's hour list to be enabled
  // exactly when its box is checked.
  auto checkedSteps = [this] {
    std::vector<int> steps;
    for (int i = 0; i < StepsPerSchedule; ++i) {
      EXPECT_EQ(window.IsEnabled(IdStepHour + i), window.IsChecked(IdStepBox + i)) << i;
      if (window.IsChecked(IdStepBox + i)) steps.push_back(i);
    }
    return steps;
  };
  Start(ModelTwoColours);
  Click(IdScheduleEnabled);
  // Turning the schedule on has checked the steps, so this click clears box 1 and cuts the run off
  // there, leaving step 0 alone.
  Click(IdStepBox + 1);
  EXPECT_EQ(checkedSteps(), std::vector<int>{0});

  // Checking a box beyond the end of the run fills the gap: with step 0 on, box 4 brings steps 1
  // to 3 with it.
  Click(IdStepBox + 4);
  EXPECT_EQ(checkedSteps(), (std::vector<int>{0, 1, 2, 3, 4}));

  // Gives step 3 a value first, to show that a step switched off by an earlier box also loses what
  // was chosen in it.
  Choose(IdStepHour + 3, 7);
  Click(IdStepBox + 2);
  EXPECT_EQ(checkedSteps(), (std::vector<int>{0, 1}));
  EXPECT_EQ(window.SelectedRow(IdStepHour + 3), -1);
}

TEST_F(MainWindowTest, ATabChangeAsksOnlyAboutEditsAndShowsTheNewTabWhateverTheAnswer) {
  enum Edit { NoEdit, ValidEdit, InvalidEdit };
  struct Case {
    const char* name;
    Edit edit;
    int answer;  // 0: no question expected
    std::vector<std::string> titles;
    bool stored;
  };
  // The invalid edit gets two boxes: the question, and after the answer yes the rule's refusal.
  // Nothing is stored then, yet the new tab is shown all the same.
  const Case cases[] = {
      {"no edit", NoEdit, 0, {}, false},
      {"edit, no", ValidEdit, AnswerNo, {"スケジュール編集 確定確認"}, false},
      {"edit, yes", ValidEdit, AnswerYes, {"スケジュール編集 確定確認"}, true},
      {"invalid edit, yes", InvalidEdit, AnswerYes, {"スケジュール編集 確定確認", "設定エラー"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart(ModelTwoColours);
    g_scheduleTable[1] = StoredMay;
    ShowStored(0, StoredMarch);
    if (c.edit == ValidEdit) Choose(IdStepRing, 70);
    if (c.edit == InvalidEdit) Choose(IdEndMonth, 1);  // February: the period ends before it starts
    ScheduleBlock edited;
    // Read from the panel before the tab changes, because afterwards the panel shows schedule 1
    // and the edit could no longer be gathered for the comparison.
    GatherSchedule(window, 0, edited);
    // The question is asked inside the tab change, so its answer has to be waiting before
    // ChooseTab is called.
    if (c.answer) window.QueueAnswer(c.answer);

    ChooseTab(1);

    std::vector<std::string> titles;
    for (const RecordedBox& b : window.Boxes()) titles.push_back(b.title);
    EXPECT_EQ(titles, c.titles);
    if (c.answer) {
      ExpectBox(window.Boxes()[0],
                "スケジュールデータが変更されています。\n\r「編集確定」を押さずにスケジュール表示を切り替えると、"
                "現在の設定は破棄されます。\n\r表示を切り替える前に、現在の設定を保存しますか？",
                "スケジュール編集 確定確認", BoxIconQuestion | BoxYesNo);
    }
    EXPECT_TRUE(SameBytes(g_scheduleTable[0], c.stored ? edited : StoredMarch));
    EXPECT_EQ(CurrentScheduleTab(), 1);
    EXPECT_EQ(window.GetText(IdStartMonth), "5月");
  }
}

TEST_F(MainWindowTest, TheCommitButtonStoresTheTabShown) {
  Start(ModelTwoColours);
  g_scheduleTable[2] = StoredMay;
  // A tab other than the first shows that the commit goes by the current tab and not to schedule
  // 0.
  ChooseTab(2);
  Choose(IdStepRing, 90);
  Click(IdCommit);
  EXPECT_EQ(g_scheduleTable[2].steps[0].ringLevel, 90);
  EXPECT_TRUE(window.Boxes().empty());
}

TEST_F(MainWindowTest, TheReadButtonRaisesEveryBlockRead) {
  Start(ModelTwoColours);
  Click(IdRead);
  EXPECT_EQ(Raised(PendingRequests.readSchedule), AllFive);
  EXPECT_TRUE(PendingRequests.readExternalInputs);
  EXPECT_EQ(Raised(PendingRequests.writeSchedule), NoneOfFive);
  EXPECT_FALSE(PendingRequests.writeExternalInputs);
}

TEST_F(MainWindowTest, TheWriteButtonStoresTheInputsAndRaisesEveryWriteButSendsNoUncommittedEdit) {
  Start(ModelTwoColours);
  ShowStored(0, StoredMarch);
  // Left uncommitted on purpose of the check below: a write takes the inputs from their panel, but
  // the schedules from the table, so StoredMarch must come through unchanged.
  Choose(IdStepRing, 90);
  Click(IdContactBandBox + 1);
  // The four lists of contact band 1: start hour, start minute, end hour and end minute. Row 10 is
  // stored in BCD, hence endMinute is expected as 0x10.
  for (int id = 1204; id <= 1207; ++id) Choose(id, 10);
  Choose(IdContactOn, 50);
  Choose(IdContactOff, DimOff);

  Click(IdWrite);
  EXPECT_TRUE(window.Boxes().empty());
  EXPECT_EQ(Raised(PendingRequests.writeSchedule), AllFive);
  EXPECT_TRUE(PendingRequests.writeExternalInputs);
  EXPECT_EQ(g_externalInputBlock.contactOnLevel, 50);
  EXPECT_EQ(g_externalInputBlock.contactBands[1].endMinute, 0x10);
  EXPECT_TRUE(SameBytes(g_scheduleTable[0], StoredMarch));
}

TEST_F(MainWindowTest, AnInvalidInputPanelStopsTheWholeWrite) {
  Start(ModelTwoColours);
  // Turns the band on with its four lists still empty. The refusal comes before anything is stored
  // or raised, so neither the schedules nor the inputs go out.
  Click(IdContactBandBox);
  Click(IdWrite);
  ASSERT_EQ(window.Boxes().size(), 1u);
  ExpectBox(window.Boxes()[0], "接点入力の時間帯に未設定項目があります。", "設定エラー", BoxIconExclamation);
  EXPECT_EQ(Raised(PendingRequests.writeSchedule), NoneOfFive);
  EXPECT_FALSE(PendingRequests.writeExternalInputs);
  EXPECT_TRUE(SameBytes(g_externalInputBlock, UnsetInputs()));
}

TEST_F(MainWindowTest, AScheduleThatArrivesIsShownOnlyWhenItsTabIsShown) {
  Start(ModelTwoColours);
  ChooseTab(3);
  g_scheduleTable[1] = StoredMarch;
  // The message number carries the schedule counted from 1, so + 2 announces g_scheduleTable[1].
  // Tab 3 is shown, and its panel must stay unset although the table has changed.
  EXPECT_TRUE(Post(UM_SCHEDULE_READ + 2));
  EXPECT_FALSE(window.IsChecked(IdScheduleEnabled));

  g_scheduleTable[3] = StoredMay;
  EXPECT_TRUE(Post(UM_SCHEDULE_READ + 4));
  EXPECT_EQ(window.GetText(IdStartMonth), "5月");
  EXPECT_TRUE(window.Boxes().empty());
}

TEST_F(MainWindowTest, ArrivedExternalInputsReplaceThePanel) {
  Start(ModelTwoColours);
  // An edit of the panel that was not written. The arriving block has this band unset, so the box
  // must be cleared again.
  Click(IdDimmingBandBox);
  ExternalInputBlock stored = UnsetInputs();
  stored.contactBands[1] = {0x01, 0x02, 0x03, 0x04};
  g_externalInputBlock = stored;
  EXPECT_TRUE(Post(UM_EXTINPUT_READ));
  EXPECT_FALSE(window.IsChecked(IdDimmingBandBox));
  EXPECT_TRUE(window.IsChecked(IdContactBandBox + 1));
  // The last byte of band 1 is its end minute, 0x04, shown in list 1207 as row 4.
  EXPECT_EQ(window.SelectedRow(1207), 4);
}

using Posts = std::vector<std::pair<unsigned, uintptr_t>>;

// The position in the result is the slot that Served expects: 0 for the external inputs, then 1 to
// 5 for the schedules. Tests replace an entry by a drop without changing this order.
Posts FullReadAnswers() {
  Posts posts = {{UM_EXTINPUT_READ, 0}};
  for (unsigned n = 1; n <= 5; ++n) posts.push_back({UM_SCHEDULE_READ + n, 0});
  return posts;
}

// The worker lowers a block's read flag as its request goes out, before the
// answer (slot 0 the external inputs, n schedule n).
void Served(size_t slot) {
  if (slot == 0)
    PendingRequests.readExternalInputs = false;
  else
    PendingRequests.readSchedule[slot - 1] = false;
}

// The six answers of a full read, each after its request went out.
void ServeFullRead(MemoryDialog& window, const Posts& answers) {
  // The flag goes down before its answer is delivered, as with the real worker. An answer whose
  // flag is still raised belongs to an older request and would not count towards the end of the
  // read.
  for (size_t i = 0; i < answers.size(); ++i) {
    Served(i);
    EXPECT_TRUE(MainWindowMessage(window, answers[i].first, answers[i].second));
  }
}

TEST_F(MainWindowTest, AFullReadEndsWithTheCompletionNoticeWhicheverTabIsShown) {
  Start(ModelTwoColours);
  ChooseTab(2);
  Click(IdRead);
  const Posts answers = FullReadAnswers();
  // Stops one short of the end, so that the absence of a box after five answers can be checked
  // before the sixth arrives.
  for (size_t i = 0; i + 1 < answers.size(); ++i) {
    Served(i);
    EXPECT_TRUE(Post(answers[i].first));
  }
  EXPECT_TRUE(window.Boxes().empty());
  Served(5);
  EXPECT_TRUE(Post(UM_SCHEDULE_READ + 5));
  ASSERT_EQ(window.Boxes().size(), 1u);
  ExpectBox(window.Boxes()[0], "設定読込が完了しました。", "設定読込", BoxOk);
}

TEST_F(MainWindowTest, AFullReadWithADroppedBlockEndsWithTheFailureNotice) {
  // Each case replaces one answer of the full read by a drop.
  struct Case {
    const char* name;
    size_t dropped;     // index in the answer order: external inputs, then 1-5
    uintptr_t selector;
  };
  // A drop names its block by a character, 's' for the inputs or the schedule's digit. With 0 or
  // 'x' the block is unknown, and the read must still end in one failure box instead of waiting
  // for it.
  const Case cases[] = {
      {"external inputs", 0, 's'},
      {"schedule 2", 2, '2'},
      {"schedule 5", 5, '5'},
      {"schedule 5, selector unknown", 5, 0},
      {"schedule 3, selector garbled", 3, 'x'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart(ModelTwoColours);
    Click(IdRead);
    Posts answers = FullReadAnswers();
    answers[c.dropped] = {UM_READ_DROPPED, c.selector};
    for (size_t i = 0; i < answers.size(); ++i) {
      Served(i);
      EXPECT_TRUE(Post(answers[i].first, answers[i].second));
    }
    ASSERT_EQ(window.Boxes().size(), 1u);
    ExpectBox(window.Boxes()[0], "設定読込に失敗しました。", "設定エラー", BoxIconExclamation);
  }
}

TEST_F(MainWindowTest, ANewReadForgetsTheDropsOfTheOneBefore) {
  Start(ModelTwoColours);
  Click(IdRead);
  Served(0);
  Post(UM_EXTINPUT_READ);
  Served(1);
  Post(UM_READ_DROPPED, '1');
  // Pressed while the first read is unfinished and already has schedule 1 marked as dropped. The
  // six answers that follow are all good, so the mark must not turn them into a failure.
  Click(IdRead);
  ServeFullRead(window, FullReadAnswers());
  ASSERT_EQ(window.Boxes().size(), 1u);
  EXPECT_EQ(window.Boxes()[0].text, "設定読込が完了しました。");
}

// A second press raises all six reads again: the worker answers the block
// in flight, then reads all six once more, and only that read ends it.
TEST_F(MainWindowTest, ASecondPressDuringAReadIsNoFailure) {
  // Block 2 is in the middle of the read. Block 5 is the last one, whose late answer could be
  // mistaken for the end of the second read.
  for (size_t inFlight : {size_t{2}, size_t{5}}) {
    SCOPED_TRACE(inFlight);
    Restart(ModelTwoColours);
    Click(IdRead);
    const Posts answers = FullReadAnswers();
    for (size_t i = 0; i < inFlight; ++i) {
      Served(i);
      Post(answers[i].first);
    }
    // The block's request has gone out, and only then does the second press raise all six flags
    // again. Its answer therefore arrives with the flag up, which shows that the block is still to
    // be read once more.
    Served(inFlight);
    Click(IdRead);
    Post(answers[inFlight].first);
    EXPECT_TRUE(window.Boxes().empty());
    ServeFullRead(window, answers);
    ASSERT_EQ(window.Boxes().size(), 1u);
    EXPECT_EQ(window.Boxes()[0].text, "設定読込が完了しました。");
  }
}

TEST_F(MainWindowTest, EveryReadAwaitsAllSixBlocksAgain) {
  Start(ModelTwoColours);
  Click(IdRead);
  ServeFullRead(window, FullReadAnswers());
  Click(IdRead);
  Posts answers = FullReadAnswers();
  // If the window still counted blocks received in the first read, this drop would pass unnoticed.
  // The boxes add up, so the second one belongs to the second read.
  answers[0] = {UM_READ_DROPPED, 0};
  ServeFullRead(window, answers);
  ASSERT_EQ(window.Boxes().size(), 2u);
  EXPECT_EQ(window.Boxes()[0].text, "設定読込が完了しました。");
  EXPECT_EQ(window.Boxes()[1].text, "設定読込に失敗しました。");
}

TEST_F(MainWindowTest, ADropOutsideAFullReadStaysSilent) {
  auto dropSome = [this] {
    // Schedule 5 ends a full read, so its drop is the likeliest to bring up a box by mistake. The
    // drops are tried before any read and again after a finished one.
    for (uintptr_t selector : {uintptr_t{'5'}, uintptr_t{'s'}, uintptr_t{0}}) {
      EXPECT_TRUE(Post(UM_READ_DROPPED, selector));
    }
  };
  Start(ModelTwoColours);
  dropSome();
  Click(IdRead);
  ServeFullRead(window, FullReadAnswers());
  dropSome();
  ASSERT_EQ(window.Boxes().size(), 1u);
  EXPECT_EQ(window.Boxes()[0].text, "設定読込が完了しました。");
}

TEST_F(MainWindowTest, WriteResultsAreReported) {
  Start(ModelTwoColours);
  EXPECT_TRUE(Post(UM_WRITE_DONE));
  EXPECT_TRUE(Post(UM_WRITE_FAILED));
  ASSERT_EQ(window.Boxes().size(), 2u);
  ExpectBox(window.Boxes()[0], "設定書込が完了しました。", "設定書込", BoxOk);
  ExpectBox(window.Boxes()[1], "設定書込に失敗しました。", "設定エラー", BoxIconExclamation);
}

TEST_F(MainWindowTest, OtherMessagesAreNotHandled) {
  Start(ModelTwoColours);
  for (unsigned message : {1024u, 1030u, 1031u, 1032u, 1033u, 1039u, 2000u}) {
    // False tells the caller that the message was not handled, unlike MainWindowCommand, which
    // returns true for unknown IDs too.
    EXPECT_FALSE(Post(message)) << message;
  }
  EXPECT_TRUE(window.Boxes().empty());
}

TEST_F(MainWindowTest, TheAboutBoxShowsTheToolsVersion) {
  Start(ModelTwoColours);
  EXPECT_TRUE(MainWindowCommand(window, IDM_HELP_ABOUT, 0));
  EXPECT_EQ(log.back(), "about TORVALE 調光コントローラ 設定TOOL / Version " DIM_VERSION_TEXT);
}

TEST_F(MainWindowTest, TheDeviceItemsOpenTheirDialogsTheVersionAfterItsRequest) {
  Start(ModelTwoColours);
  bool versionRaisedAtOpen = false;
  window.OnChild(IDD_DATETIME, [](MemoryDialog& child) { child.End(1); });
  // Runs when the child dialog opens, so the flag is sampled at that moment. A look after the
  // command returned could not show that the request was raised first.
  window.OnChild(IDD_VERSION, [&](MemoryDialog& child) {
    versionRaisedAtOpen = PendingRequests.readVersion;
    child.End(1);
  });
  EXPECT_TRUE(MainWindowCommand(window, IDM_DEVICE_CLOCK, 0));
  EXPECT_FALSE(PendingRequests.readVersion);
  EXPECT_TRUE(MainWindowCommand(window, IDM_DEVICE_VERSION, 0));
  EXPECT_EQ(window.OpenedChildren(), (std::vector<int>{IDD_DATETIME, IDD_VERSION}));
  EXPECT_TRUE(versionRaisedAtOpen);
}

TEST_F(MainWindowTest, SavingGoesToTheSaveHook) {
  Start(ModelTwoColours);
  EXPECT_TRUE(MainWindowCommand(window, IDM_FILE_SAVE, 0));
  EXPECT_EQ(log.back(), "save");
}

TEST_F(MainWindowTest, OpeningAFileRedisplaysBothPanelsFromTheRecordsEvenWhenCancelled) {
  for (int loaded : {1, 0}) {
    SCOPED_TRACE(loaded);
    Restart(ModelTwoColours);
    g_scheduleTable[1] = StoredMarch;
    ChooseTab(1);
    Choose(IdStepRing, 90);
    Click(IdDimmingBandBox);
    // Stands in for the file dialog: with loaded at 1 it replaces the record and returns 1,
    // otherwise it changes nothing and returns 0 as for a cancelled choice.
    g_mainWindowHooks.loadFile = [&](Dialog&) {
      log.push_back("load");
      if (loaded) g_scheduleTable[1] = StoredMay;
      return loaded;
    };

    EXPECT_TRUE(MainWindowCommand(window, IDM_FILE_OPEN, 0));
    EXPECT_EQ(log.back(), "load");
    EXPECT_EQ(window.GetText(IdStartMonth), loaded ? "5月" : "3月");
    // The ring level 90 was not committed, so it is gone in both cases: the panel shows 40 from
    // the file's record, or 50 from the record held before.
    EXPECT_EQ(window.SelectedRow(IdStepRing), loaded ? 40 : 50);
    EXPECT_FALSE(window.IsChecked(IdDimmingBandBox));
  }
}

}  // namespace

namespace {

// VERIFYWRITE: a full write's completion starts the read-back; its last
// answer shows the one box. Each case changes what the device answers.
TEST_F(MainWindowTest, WithVerifyWriteTheReadBackIsComparedAndEndsInOneBox) {
  struct Case {
    const char* name;
    std::function<void(SettingsImage&)> deviceHolds;  // what the device answers
    size_t dropped;                     // index of a dropped answer, or 6
    std::string text;
    std::string title;
    unsigned style;
  };
  const std::string failed = "設定書込の照合に失敗しました。\r\n制御装置の内容が書き込んだ設定と異なります：\r\n";
  // The blocks that differ are listed in one box, the inputs first and then the schedules by
  // number. A dropped index of 6 lies beyond the six answers, 0 to 5, and so means that none is
  // dropped.
  const Case cases[] = {
      {"same", [](SettingsImage&) {}, 6, "設定書込が完了しました。", "設定書込", BoxOk},
      {"0 % reads back as off: no difference", [](SettingsImage& d) { d.schedules[0].steps[0].ringLevel = DimOff; }, 6,
       "設定書込が完了しました。", "設定書込", BoxOk},
      {"schedule 3 kept its old block", [](SettingsImage& d) { d.schedules[2] = StoredMay; }, 6, failed + "スケジュール３",
       "設定エラー", BoxIconExclamation},
      {"inputs and schedule 5", [](SettingsImage& d) {
         d.inputs.contactOnLevel = 20;
         d.schedules[4].period.endDay = 0x30;
       }, 6, failed + "外部入力設定、スケジュール５", "設定エラー", BoxIconExclamation},
      {"a dropped answer counts as a difference", [](SettingsImage&) {}, 2, failed + "スケジュール２", "設定エラー",
       BoxIconExclamation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart(ModelTwoColours);
    g_appConfig.verifyWrite = 1;
    ShowStored(0, Schedule({0x03, 0x01, 0x03, 0x31}, {{0x08, 0x00, StepMarker, 0, 60, 0}}));
    g_scheduleTable[2] = StoredMarch;
    g_scheduleTable[4] = StoredMay;
    Click(IdWrite);
    // Taken after the press, because the write first stores what the input panel shows. An image
    // from before the press could differ from what was written.
    const SettingsImage written = HeldSettings();
    // Plays the worker's part: the flags go down as the writes are sent, and the completion is
    // posted after the last of them.
    for (auto& f : PendingRequests.writeSchedule) f = false;
    PendingRequests.writeExternalInputs = false;

    EXPECT_TRUE(Post(UM_WRITE_DONE));
    EXPECT_TRUE(window.Boxes().empty()) << "no completion before the read-back";
    EXPECT_EQ(Raised(PendingRequests.readSchedule), AllFive);
    EXPECT_TRUE(PendingRequests.readExternalInputs);

    // The protocol keeps what the device answers before it posts.
    SettingsImage device = AsReadBack(written);
    // The image starts as the answer of a device that holds what was written; the case then
    // changes it. In the last case it stays equal, so the drop alone must make schedule 2 a
    // difference.
    c.deviceHolds(device);
    KeepReadExternalInputs(device.inputs);
    for (int n = 0; n < ScheduleCount; ++n) KeepReadSchedule(n, device.schedules[n]);
    Posts answers = FullReadAnswers();
    if (c.dropped < answers.size()) answers[c.dropped] = {UM_READ_DROPPED, 0};
    ServeFullRead(window, answers);
    ASSERT_EQ(window.Boxes().size(), 1u);
    ExpectBox(window.Boxes()[0], c.text, c.title, c.style);
    // The user's settings stay held, whatever the device answered.
    const SettingsImage held = HeldSettings();
    EXPECT_EQ(std::memcmp(&held, &written, sizeof held), 0);
  }
  // Restart and the fixture's TearDown leave verifyWrite as it is, so the test lowers it for those
  // that follow.
  g_appConfig.verifyWrite = 0;
}

// Lowers the flags as the worker does when the writes have gone out. The read flags are left
// alone, since a read-back may have raised them.
void LowerWrites() {
  for (auto& f : PendingRequests.writeSchedule) f = false;
  PendingRequests.writeExternalInputs = false;
}

// What the user holds changes during the read-back: the check compares the
// device's answers with what was written and keeps the change.
TEST_F(MainWindowTest, ACommitOrAFileOpenedDuringTheReadBackIsKept) {
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"a commit",
       [this] {
         Choose(IdStepRing, 90);
         Click(IdCommit);
       }},
      {"a file opened",
       [this] {
         g_mainWindowHooks.loadFile = [](Dialog&) {
           g_scheduleTable[0] = StoredMay;
           return 1;
         };
         EXPECT_TRUE(MainWindowCommand(window, IDM_FILE_OPEN, 0));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart(ModelTwoColours);
    g_appConfig.verifyWrite = 1;
    ShowStored(0, StoredMarch);
    Click(IdWrite);
    const SettingsImage written = HeldSettings();
    LowerWrites();
    EXPECT_TRUE(Post(UM_WRITE_DONE));

    // Falls between the start of the read-back and its first answer, the time in which a careless
    // comparison would use the changed records.
    c.change();
    const SettingsImage changed = HeldSettings();
    // Makes sure that the case did change schedule 0; otherwise the comparisons below would hold
    // without proving anything.
    ASSERT_FALSE(SameBytes(changed.schedules[0], written.schedules[0]));
    // Built from what was written and not from the change. The completion box then shows that the
    // answers were compared with the written image.
    const SettingsImage device = AsReadBack(written);
    KeepReadExternalInputs(device.inputs);
    for (int n = 0; n < ScheduleCount; ++n) KeepReadSchedule(n, device.schedules[n]);
    ServeFullRead(window, FullReadAnswers());
    ASSERT_EQ(window.Boxes().size(), 1u);
    EXPECT_EQ(window.Boxes()[0].text, "設定書込が完了しました。");
    const SettingsImage held = HeldSettings();
    EXPECT_EQ(std::memcmp(&held, &changed, sizeof held), 0);
    // The list must show the changed level, 90 or 40, and not the 50 that the device answered.
    EXPECT_EQ(window.SelectedRow(IdStepRing), changed.schedules[0].steps[0].ringLevel);
  }
  g_appConfig.verifyWrite = 0;
}

// A write pressed while a checked write is written or read back is refused
// with a box and raises nothing; the check ends as it would have.
TEST_F(MainWindowTest, ASecondWriteDuringTheCheckIsRefused) {
  // Without the completion posted the check is still in its writing phase, with it the read-back
  // has begun. The second press must be refused in both.
  for (bool readingBack : {false, true}) {
    SCOPED_TRACE(readingBack ? "reading back" : "writing");
    Restart(ModelTwoColours);
    g_appConfig.verifyWrite = 1;
    Click(IdWrite);
    const SettingsImage written = HeldSettings();
    LowerWrites();
    if (readingBack) {
      EXPECT_TRUE(Post(UM_WRITE_DONE));
    }

    Click(IdWrite);
    ASSERT_EQ(window.Boxes().size(), 1u);
    ExpectBox(window.Boxes()[0], "設定書込と照合の途中です。結果が表示されてから、もう一度書き込んでください。",
              "設定書込", BoxIconExclamation);
    // The flags of the first write were lowered above, so a flag found here could come only from
    // the refused press.
    EXPECT_EQ(Raised(PendingRequests.writeSchedule), NoneOfFive);
    EXPECT_FALSE(PendingRequests.writeExternalInputs);

    // In the writing phase the completion is still outstanding. It is posted after the refusal, to
    // show that the first write goes on to its read-back undisturbed.
    if (!readingBack) {
      EXPECT_TRUE(Post(UM_WRITE_DONE));
    }
    const SettingsImage device = AsReadBack(written);
    KeepReadExternalInputs(device.inputs);
    for (int n = 0; n < ScheduleCount; ++n) KeepReadSchedule(n, device.schedules[n]);
    ServeFullRead(window, FullReadAnswers());
    ASSERT_EQ(window.Boxes().size(), 2u);
    EXPECT_EQ(window.Boxes()[1].text, "設定書込が完了しました。");
    Click(IdWrite);
    // The count stays at two because the check has ended: this press is accepted without the
    // refusal box, and its writes are raised.
    EXPECT_EQ(window.Boxes().size(), 2u) << "the next write is taken";
    EXPECT_EQ(Raised(PendingRequests.writeSchedule), AllFive);
  }
  g_appConfig.verifyWrite = 0;
}

// The write-error byte to the last write leaves no completion to come: the
// check ends with that failure box. An earlier refused block does not end it.
TEST_F(MainWindowTest, ARefusedLastWriteEndsTheCheck) {
  for (bool last : {true, false}) {
    SCOPED_TRACE(last ? "schedule 5 refused" : "schedule 4 refused");
    Restart(ModelTwoColours);
    g_appConfig.verifyWrite = 1;
    Click(IdWrite);
    LowerWrites();
    // Schedule 5's write is still waiting to go out, so a completion will follow and the failure
    // of schedule 4 must not end the check.
    if (!last) PendingRequests.writeSchedule[4] = true;
    EXPECT_TRUE(Post(UM_WRITE_FAILED));
    ASSERT_EQ(window.Boxes().size(), 1u);
    EXPECT_EQ(window.Boxes()[0].text, "設定書込に失敗しました。");
    if (last) {
      Click(IdWrite);
      EXPECT_EQ(window.Boxes().size(), 1u) << "the next write is taken";
      EXPECT_EQ(Raised(PendingRequests.writeSchedule), AllFive);
    } else {
      // The waiting write goes out and completes. That starts the read-back, which raises its
      // reads but shows no further box yet.
      LowerWrites();
      EXPECT_TRUE(Post(UM_WRITE_DONE));
      EXPECT_TRUE(PendingRequests.readExternalInputs) << "the write is read back";
      EXPECT_EQ(window.Boxes().size(), 1u);
    }
  }
  g_appConfig.verifyWrite = 0;
}

TEST_F(MainWindowTest, WithoutVerifyWriteTheCompletionComesAtOnceAndNothingIsRead) {
  Start(ModelTwoColours);
  g_appConfig.verifyWrite = 0;
  Click(IdWrite);
  EXPECT_TRUE(Post(UM_WRITE_DONE));
  ASSERT_EQ(window.Boxes().size(), 1u);
  ExpectBox(window.Boxes()[0], "設定書込が完了しました。", "設定書込", BoxOk);
  // With the check off the write ends at its completion, so no read may be raised that would later
  // replace what the user holds.
  EXPECT_EQ(Raised(PendingRequests.readSchedule), NoneOfFive);
  EXPECT_FALSE(PendingRequests.readExternalInputs);
}

}  // namespace

namespace {

// The link as the worker sees it, with the simulated device at its end: a
// request is answered at once, its bytes going through the receive
// assembler as the reader would hand them over. answerFor, when set, may
// answer a request in the device's place.
class DeviceLink : public LinkPort {
 public:
  // When answerFor returns true its answer is used and the device does not see the request, unless
  // answerFor passes it on itself. The bytes enter the assembler under the link's lock, before
  // Transmit returns.
  void Transmit(const uint8_t* bytes, uint32_t count) override {
    std::vector<uint8_t> request(bytes, bytes + count);
    std::vector<uint8_t> answer;
    if (!answerFor || !answerFor(request, answer)) answer = device.Receive(request);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (uint8_t b : answer) OnFrameByte(b);
  }
  void Lock() override { mutex_.lock(); }
  void Unlock() override { mutex_.unlock(); }

  devsim::SimulatedDevice device;
  std::function<bool(const std::vector<uint8_t>& request, std::vector<uint8_t>& answer)> answerFor;

 private:
  // Recursive because Transmit takes it too: a thread that already holds the link through Lock can
  // transmit without blocking on itself.
  std::recursive_mutex mutex_;
};

// Byte 0 is the STX, so the three characters of a code such as D23 stand at 1 to 3. The size test
// keeps the comparison inside the frame, also for a single control byte.
bool IsRequest(const std::vector<uint8_t>& frame, const char* code) {
  return frame.size() > 4 && std::memcmp(frame.data() + 1, code, 3) == 0;
}

// The main window against the real worker and watchdog (a short tick) and
// the simulated device.
class MainWindowOnLine : public MainWindowTest {
 protected:
  // The records, the frame state, the notifier and the link are put in place before the two
  // threads start, since these use them from then on. The records are global, so they are unset
  // here to drop what another test left.
  void SetUp() override {
    MainWindowTest::SetUp();
    g_appConfig.verifyWrite = 0;
    SettingsImage unset;
    SetUnset(unset);
    HoldSettings(unset);
    ResetFrameState();
    g_notifier = &notifier;
    SetLinkFront(&link);
    // The tick is one millisecond here, which shortens the waits that are counted in ticks;
    // TearDown puts back 100.
    SetProtocolTick(std::chrono::milliseconds(1));
    g_linkMaker = MakeControllerLink;
    ASSERT_TRUE(StartProtocolWorker());
    ASSERT_TRUE(StartResponseWatchdog());
  }
  void TearDown() override {
    // Comes first, while the link and the notifier are still in place. Both are members of the
    // fixture and die with it, so the global pointers are cleared before that happens.
    ShutdownComms();
    SetLinkFront(nullptr);
    g_notifier = nullptr;
    SetProtocolTick(std::chrono::milliseconds(100));
    ResetFrameState();
    g_appConfig.verifyWrite = 0;
    MainWindowTest::TearDown();
  }

  // A device with nothing stored and no fault.
  void FreshDevice() {
    SettingsImage unset;
    SetUnset(unset);
    link.device.LoadImage(reinterpret_cast<const uint8_t*>(&unset));
    Fault(devsim::Fault::None, "");
    link.answerFor = nullptr;
  }

  // Starts from fresh options, so a new fault replaces the one before. The key is the code of the
  // request it applies to: D23 is the read of schedule 3.
  void Fault(devsim::Fault fault, const char* on) {
    devsim::DeviceOptions o;
    o.fault = fault;
    o.faultKey = on;
    link.device.SetOptions(o);
  }

  // Hands the posts to the window until nothing is raised, awaited or left
  // to tell for a few ticks in a row.
  void Settle() {
    // Twenty quiet rounds of about 2 ms are needed in a row, some 40 ms. A single quiet look could
    // fall between two steps, for instance between a write's completion and the reads it raises.
    // After ten seconds the wait gives up and the expectation below fails.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int quiet = 0;
    while (std::chrono::steady_clock::now() < end && quiet < 20) {
      // All posts are taken, but those for other targets are not delivered. They still count as
      // activity for this round.
      const auto posts = notifier.Take();
      for (const auto& p : posts)
        if (p.target == NotifyTarget::MainWindow) MainWindowMessage(window, p.message, p.wParam);
      // Evaluated after the posts were handled, because handling one may raise new requests.
      const bool idle = posts.empty() && !AnyRaised() && !IsAwaiting() && !BlockReadsOpen();
      quiet = idle ? quiet + 1 : 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(quiet, 20) << "the protocol never came to rest";
  }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const RecordedBox& box : window.Boxes()) texts.push_back(box.text);
    return texts;
  }

  QueueNotifier notifier;
  DeviceLink link;
};

// The texts by which the tests below recognise a result. VerifyFailed is a beginning, to which a
// case adds the names of the blocks that differ.
const std::string ReadDone = "設定読込が完了しました。";
const std::string ReadFailed = "設定読込に失敗しました。";
const std::string WriteDone = "設定書込が完了しました。";
const std::string WriteFailed = "設定書込に失敗しました。";
const std::string VerifyFailed = "設定書込の照合に失敗しました。\r\n制御装置の内容が書き込んだ設定と異なります：\r\n";

// Every way a block of a full read can go unreceived ends the read with the
// failure box, once, or with the communication box alone after a time-out;
// the block missed keeps what was held before, the others are stored.
TEST_F(MainWindowOnLine, AReadCompletesOnlyWhenEveryBlockWasStored) {
  ScheduleBlock refused = StoredMay;
  // Month 13 in BCD, a value the device can send in a well-formed answer but the reader must not
  // store.
  refused.period.startMonth = 0x13;
  // The device answers one request in its own way.
  auto answer = [this](const char* request, std::function<std::vector<uint8_t>(devsim::SimulatedDevice&)> with) {
    // The request and the function are captured by value, because the worker thread calls this
    // later, when the helper has returned. Requests with another code get false and go to the
    // device.
    link.answerFor = [request, with, this](const std::vector<uint8_t>& frame, std::vector<uint8_t>& out) {
      if (!IsRequest(frame, request)) return false;
      out = with(link.device);
      return true;
    };
  };
  struct Case {
    const char* name;
    int missed;                  // the schedule (0-4) that goes unreceived
    std::function<void()> spoil;
    std::vector<std::string> boxes;
    int commErrors;
  };
  // Code D2n reads schedule n, which is index n - 1: D23 goes with missed 2 and D25 with missed 4.
  // In the first case nothing is missed, and the same schedule is expected to be stored.
  const Case cases[] = {
      {"answered", 2, [] {}, {ReadDone}, 0},
      {"ACK alone", 2, [this] { Fault(devsim::Fault::AckOnly, "D23"); }, {ReadFailed}, 0},
      {"ACK alone, the last block", 4, [this] { Fault(devsim::Fault::AckOnly, "D25"); }, {ReadFailed}, 0},
      {"the write-error byte", 2,
       [&] { answer("D23", [](devsim::SimulatedDevice&) { return std::vector<uint8_t>{WriteErrorByte}; }); },
       {WriteFailed, ReadFailed}, 0},
      {"DataSum bad", 2, [this] { Fault(devsim::Fault::BadDataSum, "D23"); }, {ReadFailed}, 0},
      {"a field out of its domain", 2, [&] { link.device.SetSchedule(2, refused); }, {ReadFailed}, 0},
      {"another block's answer", 2,
       [&] {
         answer("D23", [](devsim::SimulatedDevice& device) {
           std::vector<uint8_t> other = {STX, 'D', '2', '2', ETX};
           // A correct request for schedule 2, so the device gives a well-formed answer that is
           // merely for the wrong block. The check goes out as two characters, each 0x30 plus four
           // bits: 0x4A would become 0x34 and 0x3A, not a letter.
           const uint8_t check = BlockCheck(other.data(), static_cast<int>(other.size()));
           other.push_back(static_cast<uint8_t>(0x30 + (check >> 4)));
           other.push_back(static_cast<uint8_t>(0x30 + (check & 0x0F)));
           return device.Receive(other);
         });
       },
       {ReadFailed}, 0},
      {"no answer", 2, [this] { Fault(devsim::Fault::Silent, "D23"); }, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart(ModelTwoColours);
    FreshDevice();
    // The notifier lives through the whole table, so its count of communication errors starts
    // again for each case.
    notifier.ResetCommErrors();
    for (int n = 0; n < ScheduleCount; ++n) {
      // The tool holds March and the device May, so each schedule shows afterwards whether its
      // block was stored or kept.
      g_scheduleTable[n] = StoredMarch;
      link.device.SetSchedule(n, StoredMay);
    }
    // Last of the preparations: FreshDevice would remove the fault or the substitute answer, and
    // the loop above would overwrite the schedule with month 13.
    c.spoil();

    Click(IdRead);
    Settle();
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_EQ(notifier.CommErrors(), c.commErrors);
    const bool stored = c.boxes == std::vector<std::string>{ReadDone};
    EXPECT_TRUE(SameBytes(g_scheduleTable[c.missed], stored ? StoredMay : StoredMarch));
    if (c.commErrors == 0) {
      // Looks at a block other than the missed one. After a miss at index 2 it is index 4, read
      // later, which shows that the read went on. After a time-out no such promise is checked.
      EXPECT_TRUE(SameBytes(g_scheduleTable[c.missed == 4 ? 3 : 4], StoredMay));
    }
  }
}

// The read-back goes to an image of its own: what the user holds keeps its
// own forms (0 % stays 0 %, not the device's 消灯), also when it differs.
TEST_F(MainWindowOnLine, AVerifiedWriteLeavesTheUsersRecordsAsTheyWere) {
  const ScheduleBlock zero = Schedule({0x03, 0x01, 0x03, 0x31}, {{0x08, 0x00, StepMarker, 0, 60, 0}});
  struct Case {
    const char* name;
    devsim::Fault fault;
    const char* on;
    std::vector<std::string> boxes;
  };
  // D11 is the write of schedule 1, which the device acknowledges without storing, so its old
  // block comes back. D23 concerns the read-back of schedule 3, which fails although the write
  // arrived.
  const Case cases[] = {
      {"the device holds it", devsim::Fault::None, "", {WriteDone}},
      {"schedule 3 read back with ACK alone", devsim::Fault::AckOnly, "D23", {VerifyFailed + "スケジュール３"}},
      {"schedule 1 kept its old block", devsim::Fault::AckKeep, "D11", {VerifyFailed + "スケジュール１"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart(ModelTwoColours);
    g_appConfig.verifyWrite = 1;
    FreshDevice();
    // Set after FreshDevice, which clears any fault.
    Fault(c.fault, c.on);
    ShowStored(0, zero);
    g_scheduleTable[2] = StoredMarch;
    const SettingsImage before = HeldSettings();

    Click(IdWrite);
    // Taken after the press, since the write stores the input panel first. From here on nothing
    // may change the held records, whether the check succeeds or not.
    const SettingsImage user = HeldSettings();  // the gathered inputs as stored
    Settle();
    EXPECT_EQ(BoxTexts(), c.boxes);
    const SettingsImage held = HeldSettings();
    EXPECT_EQ(std::memcmp(&held, &user, sizeof held), 0);
    // The device answers DimOff for a level of 0. Had the read-back been stored as an ordinary
    // read is, this level would have changed.
    EXPECT_EQ(g_scheduleTable[0].steps[0].ringLevel, 0);
    EXPECT_EQ(window.SelectedRow(IdStepRing), 0) << "the panel still shows 0 %";
    EXPECT_TRUE(SameBytes(held.schedules[2], before.schedules[2]));
  }
}

// A time-out in the read-back ends the check with the communication box
// alone; the next read is an ordinary one again.
TEST_F(MainWindowOnLine, ATimeOutInTheReadBackEndsTheCheck) {
  g_appConfig.verifyWrite = 1;
  Start(ModelTwoColours);
  g_scheduleTable[2] = StoredMarch;
  const SettingsImage user = HeldSettings();
  // The writes are all answered; the read-back is silent at schedule 4, so some blocks have come
  // back and others have not when the time runs out.
  Fault(devsim::Fault::Silent, "D24");
  Click(IdWrite);
  const SettingsImage gathered = HeldSettings();
  Settle();
  EXPECT_EQ(notifier.CommErrors(), 1);
  // The time-out is told through the notifier, counted above, so the window adds neither a
  // completion nor a difference of its own.
  EXPECT_TRUE(window.Boxes().empty());
  const SettingsImage held = HeldSettings();
  EXPECT_EQ(std::memcmp(&held, &gathered, sizeof held), 0);
  EXPECT_TRUE(SameBytes(held.schedules[2], user.schedules[2]));

  Fault(devsim::Fault::None, "");
  Click(IdRead);
  Settle();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{ReadDone});
  // Compared with the device's form of the written settings. A match shows that reads go to the
  // held records again, no longer to the separate image of the check.
  EXPECT_TRUE(SameBytes(g_scheduleTable[2], AsReadBack(gathered).schedules[2])) << "the read stores again";
}

// The worker run by hand, a cycle at a time, against the simulated device,
// on a line as slow as the product's: the answer to schedule 5's read is
// still coming when the worker next looks, and an ACK inside it has already
// ended the wait.
class MainWindowPaced : public MainWindowTest {
 protected:
  // Sets the link port directly and starts no thread, so the worker moves when Cycle calls it and
  // the test decides what happens between two looks.
  void SetUp() override {
    MainWindowTest::SetUp();
    g_appConfig.verifyWrite = 0;
    SettingsImage unset;
    SetUnset(unset);
    HoldSettings(unset);
    ResetFrameState();
    g_linkPort = &link;
    g_notifier = &notifier;
    // Splits the answer to schedule 5's read. Of 101 bytes the first 50 are delivered at once with
    // an ACK after them, and the other 51 wait in tail until RunPaced hands them over.
    link.answerFor = [this](const std::vector<uint8_t>& request, std::vector<uint8_t>& answer) {
      if (!IsRequest(request, "D25")) return false;
      answer = link.device.Receive(request);
      // Saved before the resize below, which cuts these bytes off the answer.
      tail.assign(answer.begin() + static_cast<long>(answer.size() / 2), answer.end());
      answer.resize(answer.size() / 2);
      answer.push_back(ACK);
      return true;
    };
  }
  void TearDown() override {
    g_linkPort = nullptr;
    g_notifier = nullptr;
    ResetFrameState();
    g_appConfig.verifyWrite = 0;
    MainWindowTest::TearDown();
  }

  // One look of the worker, then its posts to the window. Requests that the window raises in
  // answer, such as the reads after a checked write, are seen by the next cycle.
  void Cycle() {
    WorkerCycle();
    for (const auto& p : notifier.Take())
      if (p.target == NotifyTarget::MainWindow) MainWindowMessage(window, p.message, p.wParam);
  }

  // Up to the read of schedule 5, a cycle while the rest of its answer is on
  // the line, then the rest and the cycles after it.
  void RunPaced() {
    // A filled tail tells that schedule 5's request has gone out. The limit of 40 cycles keeps a
    // worker that does not get there from looping for ever.
    for (int i = 0; i < 40 && tail.empty(); ++i) Cycle();
    ASSERT_FALSE(tail.empty()) << "schedule 5 was never read";
    // The moment under test: the ACK has ended the wait, but half of the block is missing. The
    // worker must not count it as dropped yet.
    Cycle();
    {
      // Bytes reach the assembler under the link's lock, as in Transmit. The inner block releases
      // it before the worker runs again.
      LinkLockGuard lock;
      for (uint8_t b : tail) OnFrameByte(b);
    }
    for (int i = 0; i < 5; ++i) Cycle();
  }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const RecordedBox& box : window.Boxes()) texts.push_back(box.text);
    return texts;
  }

  DeviceLink link;
  QueueNotifier notifier;
  std::vector<uint8_t> tail;
};

TEST_F(MainWindowPaced, AnAckInsideTheLastBlocksAnswerEndsTheReadInOneBox) {
  struct Case {
    const char* name;
    int verifyWrite;
    int button;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"a full read", 0, IdRead, {ReadDone}},
      {"a checked write's read-back", 1, IdWrite, {WriteDone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart(ModelTwoColours);
    ResetFrameState();
    // RunPaced takes an empty tail as the sign that schedule 5 was not read yet, so the bytes of
    // the case before must go.
    tail.clear();
    g_appConfig.verifyWrite = c.verifyWrite;
    for (int n = 0; n < ScheduleCount; ++n) link.device.SetSchedule(n, StoredMay);
    Click(c.button);
    RunPaced();
    EXPECT_EQ(BoxTexts(), c.boxes);
    // Checked for the plain read alone, because a read-back leaves the held records as they are
    // and the device's schedules would not appear there.
    if (c.verifyWrite == 0) {
      EXPECT_TRUE(SameBytes(g_scheduleTable[4], StoredMay));
    }
  }
}

}  // namespace

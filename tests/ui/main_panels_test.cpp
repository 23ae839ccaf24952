// The schedule and external-input panels of the main window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "main_window_fixture.h"

namespace {

using PanelTest = MainWindowTest;

// Compares byte by byte, so it takes any plain block whatever its fields; 0xFF is the unset byte,
// and one other byte anywhere makes it false. A size of 0 gives true.
bool AllUnset(const void* bytes, size_t size) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < size; ++i) {
    if (p[i] != 0xFF) return false;
  }
  return true;
}

// Row number and stored level are the same number in these lists: rows 0 to 100 are the
// percentages, 101 is off and 102 follows the dimming input. The texts are padded to three
// figures, hence "  7%" but "100%". The size is an ASSERT because the fixed indexes below would
// otherwise read past the end; it leaves this helper only, and the calling test goes on.
void ExpectStepLevelRows(MemoryDialog& w, int id) {
  SCOPED_TRACE(id);
  const std::vector<std::string> rows = w.Rows(id);
  ASSERT_EQ(rows.size(), 103u);
  EXPECT_EQ(rows[0], "  0%");
  EXPECT_EQ(rows[7], "  7%");
  EXPECT_EQ(rows[42], " 42%");
  EXPECT_EQ(rows[100], "100%");
  EXPECT_EQ(rows[101], "消灯");
  EXPECT_EQ(rows[102], "調光入力連動");
}

// Checks the count and both ends, so a list that starts at the wrong number or stops early shows
// up. The ASSERT on the count also keeps front() and back() off an empty vector.
void ExpectNumberRows(MemoryDialog& w, int id, size_t count, const std::string& first, const std::string& last) {
  SCOPED_TRACE(id);
  const std::vector<std::string> rows = w.Rows(id);
  ASSERT_EQ(rows.size(), count);
  EXPECT_EQ(rows.front(), first);
  EXPECT_EQ(rows.back(), last);
}

// Both blocks are first filled with bytes other than 0xFF, so the AllUnset checks at the end can
// pass only if starting the window resets them, not because they happened to be unset already.
TEST_F(PanelTest, FillsTheListsEveryModelShares) {
  std::memset(&g_scheduleTable, 0x12, sizeof g_scheduleTable);
  std::memset(&g_externalInputBlock, 0x34, sizeof g_externalInputBlock);
  Start(ModelTwoColours);

  EXPECT_EQ(window.Tabs(IdScheduleTabs),
            (std::vector<std::string>{"スケジュール１", "スケジュール２", "スケジュール３", "スケジュール４",
                                      "スケジュール５"}));
  EXPECT_EQ(window.SelectedTab(IdScheduleTabs), 0);
  for (int id : {IdStartMonth, IdEndMonth}) ExpectNumberRows(window, id, 12, "1月", "12月");
  for (int id : {IdStartDay, IdEndDay}) ExpectNumberRows(window, id, 31, "1日", "31日");
  for (int i = 0; i < StepsPerSchedule; ++i) {
    ExpectNumberRows(window, IdStepHour + i, 24, "0時", "23時");
    ExpectNumberRows(window, IdStepMinute + i, 60, "0分", "59分");
    ExpectStepLevelRows(window, IdStepRing + i);
  }
  // The 16 band lists run in pairs, hours at the even ID and minutes at the next: 1200/1201 up to
  // 1214/1215. Two pairs, start and end, make one band, so these are four bands.
  for (int id = 1200; id <= 1214; id += 2) {
    ExpectNumberRows(window, id, 24, "0時", "23時");
    ExpectNumberRows(window, id + 1, 60, "0分", "59分");
  }
  // The contact levels differ from the step levels in two rows: row 0 is "0%" without padding, and
  // row 102 means no setting instead of following the dimming input.
  for (int id : {IdContactOn, IdContactOff}) {
    const std::vector<std::string> rows = window.Rows(id);
    ASSERT_EQ(rows.size(), 103u);
    EXPECT_EQ(rows[0], "0%");
    EXPECT_EQ(rows[1], "  1%");
    EXPECT_EQ(rows[100], "100%");
    EXPECT_EQ(rows[101], "消灯");
    EXPECT_EQ(rows[102], "設定無");
  }
  // This list starts at 1%, so its rows lie one below their values: row 0 is 1% and row 99 is
  // 100%.
  ExpectNumberRows(window, IdThreshold, 100, "  1%", "100%");

  EXPECT_TRUE(AllUnset(&g_scheduleTable, sizeof g_scheduleTable));
  EXPECT_TRUE(AllUnset(&g_externalInputBlock, sizeof g_externalInputBlock));
}

// Each case fills a fresh dialog, as the row sets depend on the model chosen beforehand. A list
// with nothing to choose holds one row, selected and disabled; a list with a real choice starts
// with no selection and enabled. No schedule is shown here, so this is the state FillMainLists
// itself leaves.
TEST(MainPanels, GlobeAndColourListsFollowTheModel) {
  struct Case {
    LuminaireModel model;
    // Which of the two counts depends on the model: without a globe neither shows, with one colour
    // only the first does. The "other" colour is named by its slot, so it reads 光色１ as colour1 and
    // 光色２ as colour2.
    int colour1, colour2;
    bool globeLevels;
    std::vector<std::string> colours;
    bool coloursFixed;
  };
  const Case cases[] = {
      {ModelNoGlobe, ColourDaylight, ColourBulb, false, {"－－"}, true},
      {ModelOneColour, ColourGreen, ColourBulb, true, {"緑色"}, true},
      {ModelOneColour, ColourOther, ColourBulb, true, {"光色１"}, true},
      {ModelTwoColours, ColourDaylight, ColourOther, true, {"昼白色", "光色２"}, false},
      {ModelTwoColours, ColourBlue, ColourGreen, true, {"青色", "緑色"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ModelTable[c.model].listRow) + " " + c.colours.front());
    ChooseModel(c.model, c.colour1, c.colour2);
    MemoryDialog w(ToolScript(), IDD_MAIN_WINDOW);
    FillMainLists(w);
    for (int i = 0; i < StepsPerSchedule; ++i) {
      const int globe = IdStepGlobe + i, colour = IdStepColour + i;
      if (c.globeLevels) {
        ExpectStepLevelRows(w, globe);
        EXPECT_EQ(w.SelectedRow(globe), -1);
        EXPECT_TRUE(w.IsEnabled(globe));
      } else {
        EXPECT_EQ(w.Rows(globe), std::vector<std::string>{"－－"});
        EXPECT_EQ(w.SelectedRow(globe), 0);
        EXPECT_FALSE(w.IsEnabled(globe));
      }
      EXPECT_EQ(w.Rows(colour), c.colours);
      EXPECT_EQ(w.SelectedRow(colour), c.coloursFixed ? 0 : -1);
      EXPECT_EQ(w.IsEnabled(colour), !c.coloursFixed);
    }
  }
}

// Schedule 0 is shown first so that the boxes and lists hold something; showing the unset schedule
// 1 must then clear it all. Starting from empty lists, the test would pass even if ShowSchedule
// did nothing to them.
TEST(MainPanels, AnUnsetScheduleEmptiesAndDisablesAllButTheFixedLists) {
  for (LuminaireModel model : {ModelNoGlobe, ModelOneColour, ModelTwoColours}) {
    SCOPED_TRACE(ModelTable[model].listRow);
    ChooseModel(model);
    MemoryDialog w(ToolScript(), IDD_MAIN_WINDOW);
    FillMainLists(w);
    g_scheduleTable[0] = Schedule({0x01, 0x01, 0x12, 0x31}, {{0x06, 0x00, StepMarker, 50, 101, 0},
                                                             {0x07, 0x00, StepMarker, 60, 101, 0}});
    ShowSchedule(w, 0);
    ShowSchedule(w, 1);  // still unset

    EXPECT_FALSE(w.IsChecked(IdScheduleEnabled));
    // Counts through the IDs, which works because start month, start day, end month and end day
    // are numbered in a row.
    for (int id = IdStartMonth; id <= IdEndDay; ++id) {
      EXPECT_EQ(w.SelectedRow(id), -1) << id;
      EXPECT_FALSE(w.IsEnabled(id)) << id;
    }
    for (int i = 0; i < StepsPerSchedule; ++i) {
      SCOPED_TRACE(i);
      EXPECT_FALSE(w.IsChecked(IdStepBox + i));
      EXPECT_FALSE(w.IsEnabled(IdStepBox + i));
      for (int id : {IdStepHour + i, IdStepMinute + i, IdStepRing + i}) {
        EXPECT_EQ(w.SelectedRow(id), -1);
        EXPECT_FALSE(w.IsEnabled(id));
      }
      // A list with a single fixed row keeps row 0 even when the schedule is unset: the globe list
      // without a globe, and the colour list unless there are two colours. They are disabled all
      // the same.
      EXPECT_EQ(w.SelectedRow(IdStepGlobe + i), model == ModelNoGlobe ? 0 : -1);
      EXPECT_FALSE(w.IsEnabled(IdStepGlobe + i));
      EXPECT_EQ(w.SelectedRow(IdStepColour + i), model == ModelTwoColours ? -1 : 0);
      EXPECT_FALSE(w.IsEnabled(IdStepColour + i));
    }
  }
}

// Round trip from the table through the lists and back. Dates and times are stored in BCD, so
// 0x18, 0x30 is 18:30 and must select rows 18 and 30. Between them the cases cover the first and
// last minute of the day, levels 0, 100, 101 and 102, both colour slots and 29 February. The
// no-globe block stores 101 and slot 0 because that is what its fixed lists gather as.
TEST(MainPanels, AStoredScheduleIsGatheredBackUnchanged) {
  struct Case {
    LuminaireModel model;
    ScheduleBlock block;
    std::string globeText;  // of the first step
  };
  const Case cases[] = {
      {ModelNoGlobe,
       Schedule({0x03, 0x01, 0x05, 0x31}, {{0x06, 0x00, StepMarker, 50, 101, 0},
                                           {0x18, 0x30, StepMarker, 101, 101, 0},
                                           {0x23, 0x59, StepMarker, 100, 101, 0}}),
       "－－"},
      {ModelOneColour,
       Schedule({0x01, 0x01, 0x12, 0x31}, {{0x06, 0x00, StepMarker, 20, 102, 0},
                                           {0x12, 0x05, StepMarker, 101, 101, 0}}),
       "調光入力連動"},
      {ModelTwoColours,
       Schedule({0x02, 0x29, 0x02, 0x29}, {{0x00, 0x00, StepMarker, 0, 50, 1},
                                           {0x07, 0x45, StepMarker, 102, 20, 0},
                                           {0x21, 0x10, StepMarker, 60, 101, 1}}),
       " 50%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ModelTable[c.model].listRow);
    ChooseModel(c.model);
    MemoryDialog w(ToolScript(), IDD_MAIN_WINDOW);
    FillMainLists(w);
    g_scheduleTable[2] = c.block;
    ShowSchedule(w, 2);

    EXPECT_TRUE(w.IsChecked(IdScheduleEnabled));
    EXPECT_EQ(w.GetText(IdStepGlobe), c.globeText);
    for (int i = 0; i < StepsPerSchedule; ++i) {
      // The hour byte alone tells whether a step is in use: unset means its box is unchecked.
      EXPECT_EQ(w.IsChecked(IdStepBox + i), c.block.steps[i].hour != UnsetByte) << i;
    }
    ScheduleBlock gathered;
    // False goes with gathered bytes equal to the stored entry; the tests where they differ expect
    // true. The bytes go to the caller's block, and the table stays as it is until CommitSchedule.
    EXPECT_FALSE(GatherSchedule(w, 2, gathered));
    EXPECT_TRUE(SameBytes(gathered, c.block));
  }
}

// The one level that does not survive the round trip: a stored globe level of 0 selects row 0 but
// gathers as 101, off. That is why GatherSchedule returns true here though nobody touched a list.
// The ring level of 0 in the same step stays 0, so the change must not be applied to both.
TEST(MainPanels, AGlobeLevelOfZeroIsShownAsZeroAndStoredAsOff) {
  for (LuminaireModel model : {ModelOneColour, ModelTwoColours}) {
    SCOPED_TRACE(ModelTable[model].listRow);
    ChooseModel(model);
    MemoryDialog w(ToolScript(), IDD_MAIN_WINDOW);
    FillMainLists(w);
    g_scheduleTable[0] = Schedule({0x04, 0x01, 0x04, 0x30}, {{0x08, 0x00, StepMarker, 0, 0, 0}});
    ShowSchedule(w, 0);
    EXPECT_EQ(w.SelectedRow(IdStepGlobe), 0);

    ScheduleBlock gathered;
    EXPECT_TRUE(GatherSchedule(w, 0, gathered));
    EXPECT_EQ(gathered.steps[0].globeLevel, DimOff);
    EXPECT_EQ(gathered.steps[0].ringLevel, 0);

    // Committing writes the changed level to the table, so the next showing selects row 101, no
    // longer row 0.
    EXPECT_TRUE(CommitSchedule(w, 0));
    EXPECT_EQ(g_scheduleTable[0].steps[0].globeLevel, DimOff);
    ShowSchedule(w, 0);
    EXPECT_EQ(w.GetText(IdStepGlobe), "消灯");
  }
}

TEST_F(PanelTest, AnUncheckedScheduleGathersAsUnsetWhateverTheRowsHold) {
  Start(ModelTwoColours);
  ShowStored(0, Schedule({0x03, 0x01, 0x05, 0x31}, {{0x06, 0x00, StepMarker, 50, 60, 1}}));
  // Sets the box without sending a command, so the lists keep their rows and only the check box
  // can make the result unset.
  window.SetChecked(IdScheduleEnabled, false);
  ScheduleBlock gathered;
  GatherSchedule(window, 0, gathered);
  EXPECT_TRUE(SameBytes(gathered, UnsetSchedule()));
}

// An enabled schedule with nothing chosen must gather as bytes that no valid choice yields, so
// that they can be told from real ones. The model matters because a fixed list is never empty:
// without a globe the level is still 101 and the slot 0.
TEST_F(PanelTest, EmptyListsOfAnEnabledScheduleGatherAsMarkedBytes) {
  struct Case {
    LuminaireModel model;
    uint8_t globe, colour;
  };
  for (const Case& c : {Case{ModelTwoColours, 0xFF, 0xFF}, Case{ModelNoGlobe, DimOff, 0}}) {
    SCOPED_TRACE(ModelTable[c.model].listRow);
    ChooseModel(c.model);
    MemoryDialog w(ToolScript(), IDD_MAIN_WINDOW);
    FillMainLists(w);
    w.Click(IdScheduleEnabled);
    MainWindowCommand(w, IdScheduleEnabled, 0);
    // Enabling an unset schedule checks all its steps at once; a user then takes away those not
    // wanted.
    for (int i = 0; i < StepsPerSchedule; ++i) EXPECT_TRUE(w.IsChecked(IdStepBox + i)) << i;

    ScheduleBlock gathered;
    EXPECT_TRUE(GatherSchedule(w, 0, gathered));
    const SchedulePeriod& p = gathered.period;
    // 0x96 is what packing 256 as BCD leaves in one byte: 25 * 16 + 6 = 406 = 0x196, cut to 0x96.
    // The 0x95 of the hours and minutes is the same for 255. The difference of one fits the lists,
    // as months and days start at 1 and hours and minutes at 0.
    EXPECT_EQ((std::vector<int>{p.startMonth, p.startDay, p.endMonth, p.endDay}),
              (std::vector<int>{0x96, 0x96, 0x96, 0x96}));
    for (const ScheduleStep& s : gathered.steps) {
      EXPECT_EQ((std::vector<int>{s.hour, s.minute, s.marker, s.ringLevel, s.globeLevel, s.colourSlot}),
                (std::vector<int>{0x95, 0x95, StepMarker, 0xFF, c.globe, c.colour}));
    }
  }
}

// Only the period is filled in, from 1 to 31 March, as Choose takes rows counted from 0. Enabling
// has checked every step and their lists are still empty, so the commit must show its one message
// and leave the table entry unset.
TEST_F(PanelTest, CommittingAPeriodWithEmptyStepsIsRefused) {
  Start(ModelTwoColours);
  Click(IdScheduleEnabled);
  Choose(IdStartMonth, 2);
  Choose(IdStartDay, 0);
  Choose(IdEndMonth, 2);
  Choose(IdEndDay, 30);
  Click(IdCommit);
  ASSERT_EQ(window.Boxes().size(), 1u);
  EXPECT_EQ(window.Boxes()[0].text, "スケジュール・ステップ設定に未設定項目があります。");
  EXPECT_TRUE(SameBytes(g_scheduleTable[0], UnsetSchedule()));
}

// The globe list cannot be chosen from, so its level of 101 has to come from the fixed row, both
// at the first commit and after the schedule has been shown again. If it were lost on the way, the
// second commit would be refused or store another level.
TEST_F(PanelTest, ANoGlobeStepKeepsItsFixedGlobeLevelThroughTabChanges) {
  Start(ModelNoGlobe);
  Click(IdScheduleEnabled);
  // Enabling checked all the steps. Only the first is filled in below and the commits show no
  // message, so unchecking the second must also drop those after it.
  Click(IdStepBox + 1);  // leaves step 1 alone
  Choose(IdStartMonth, 5);
  Choose(IdStartDay, 0);
  Choose(IdEndMonth, 6);
  Choose(IdEndDay, 30);
  Choose(IdStepHour, 9);
  Choose(IdStepMinute, 15);
  Choose(IdStepRing, 80);
  // Committed before the tab changes, so that coming back to tab 0 shows the step from the table.
  Click(IdCommit);
  ChooseTab(1);
  ChooseTab(0);
  EXPECT_EQ(window.GetText(IdStepGlobe), "－－");
  ScheduleBlock gathered;
  EXPECT_FALSE(GatherSchedule(window, 0, gathered));
  Click(IdCommit);

  EXPECT_TRUE(window.Boxes().empty());
  EXPECT_EQ(g_scheduleTable[0].steps[0].globeLevel, DimOff);
  EXPECT_EQ(g_scheduleTable[0].steps[0].hour, 0x09);
  EXPECT_TRUE(SameBytes(g_scheduleTable[0], gathered));
}

// March with its 31st chosen is the start of each case. Going to February leaves 29 rows and moves
// the choice to row 28, the last; going to May keeps row 30. Both month lists are tried, each with
// its day list at ID + 1.
TEST_F(PanelTest, ChangingTheMonthRebuildsTheDayListKeepingTheDayItCan) {
  struct Case {
    int monthRow;
    size_t days;
    int dayRow;
  };
  Start(ModelTwoColours);
  Click(IdScheduleEnabled);
  for (int month : {IdStartMonth, IdEndMonth}) {
    for (const Case& c : {Case{1, 29, 28}, Case{3, 30, 29}, Case{4, 31, 30}}) {
      SCOPED_TRACE(std::to_string(month) + " row " + std::to_string(c.monthRow));
      Choose(month, 2);  // March
      Choose(month + 1, 30);
      Choose(month, c.monthRow);
      ASSERT_EQ(window.Rows(month + 1).size(), c.days);
      EXPECT_EQ(window.Rows(month + 1).back(), std::to_string(c.days) + "日");
      EXPECT_EQ(window.SelectedRow(month + 1), c.dayRow);
    }
  }
}

// With no band on, the 16 time lists and both contact levels are disabled. The threshold is only
// expected to be empty, as it belongs to no band.
TEST_F(PanelTest, AfterStartTheBandsAreOffAndTheLevelListsEmpty) {
  Start(ModelOneColour);
  for (int box = 1220; box <= 1223; ++box) EXPECT_FALSE(window.IsChecked(box)) << box;
  for (int id = 1200; id <= 1215; ++id) {
    EXPECT_EQ(window.SelectedRow(id), -1) << id;
    EXPECT_FALSE(window.IsEnabled(id)) << id;
  }
  for (int id : {IdContactOn, IdContactOff, IdThreshold}) EXPECT_EQ(window.SelectedRow(id), -1) << id;
  EXPECT_FALSE(window.IsEnabled(IdContactOn));
  EXPECT_FALSE(window.IsEnabled(IdContactOff));
}

// Box 1220 + k owns the four lists from 1200 + 4k, the contact bands first and then the dimming
// bands. So contactBands[0] lands in 1200 to 1203 and dimmingBands[1], with k = 3, in 1212 to
// 1215. One band of each kind is left unset, to catch a mix-up between them.
TEST_F(PanelTest, StoredExternalInputsAreShownAndGatheredBackUnchanged) {
  Start(ModelTwoColours);
  ExternalInputBlock stored = UnsetInputs();
  stored.contactBands[0] = {0x08, 0x00, 0x12, 0x00};
  stored.dimmingBands[1] = {0x13, 0x15, 0x23, 0x59};
  stored.contactOnLevel = DimNoSetting;
  stored.contactOffLevel = 50;
  stored.changeThreshold = 5;
  g_externalInputBlock = stored;
  ShowExternalInputs(window);

  EXPECT_TRUE(window.IsChecked(1220));
  EXPECT_FALSE(window.IsChecked(1221));
  EXPECT_FALSE(window.IsChecked(1222));
  EXPECT_TRUE(window.IsChecked(1223));
  EXPECT_EQ((std::vector<int>{window.SelectedRow(1200), window.SelectedRow(1201), window.SelectedRow(1202),
                              window.SelectedRow(1203)}),
            (std::vector<int>{8, 0, 12, 0}));
  EXPECT_EQ((std::vector<int>{window.SelectedRow(1212), window.SelectedRow(1213), window.SelectedRow(1214),
                              window.SelectedRow(1215)}),
            (std::vector<int>{13, 15, 23, 59}));
  EXPECT_EQ(window.GetText(IdContactOn), "設定無");
  EXPECT_EQ(window.SelectedRow(IdContactOff), 50);
  EXPECT_EQ(window.SelectedRow(IdThreshold), 4);

  // GatherExternalInputs writes straight into the global block, so it is cleared first; otherwise
  // the stored bytes would still be there and match even if nothing were gathered.
  SetUnset(g_externalInputBlock);
  EXPECT_TRUE(GatherExternalInputs(window));
  EXPECT_TRUE(SameBytes(g_externalInputBlock, stored));
}

// Values 1 to 100 have rows 0 to 99. Neither 0 nor the unset 0xFF has a row, so both must leave
// the list without a selection.
TEST_F(PanelTest, TheThresholdIsShownAtItsValueLessOne) {
  struct Case {
    uint8_t threshold;
    int row;
  };
  Start(ModelNoGlobe);
  for (const Case& c : {Case{5, 4}, Case{100, 99}, Case{1, 0}, Case{0, -1}, Case{0xFF, -1}}) {
    g_externalInputBlock.changeThreshold = c.threshold;
    ShowExternalInputs(window);
    EXPECT_EQ(window.SelectedRow(IdThreshold), c.row) << int(c.threshold);
  }
}

// The two contact levels serve both contact bands: they stay enabled until the last of 1220 and
// 1221 is off, as in 1220, 1221, 1220. The dimming bands 1222 and 1223 have no say. A box clicked
// twice is off again.
TEST_F(PanelTest, TheContactLevelsAreEnabledWhileAContactBandIsOn) {
  struct Case {
    std::vector<int> clicks;
    bool levelsEnabled;
  };
  const Case cases[] = {
      {{}, false},
      {{1220}, true},
      {{1221}, true},
      {{1220, 1221}, true},
      {{1220, 1221, 1220}, true},
      {{1220, 1220}, false},
      {{1222, 1223}, false},
      {{1221, 1222, 1221}, false},
  };
  for (const Case& c : cases) {
    MemoryDialog w(ToolScript(), IDD_MAIN_WINDOW);
    ChooseModel(ModelTwoColours);
    FillMainLists(w);
    ShowExternalInputs(w);
    std::string trace;
    for (int box : c.clicks) {
      trace += std::to_string(box) + " ";
      // The click changes the check mark and the command then acts on it, so the order matters:
      // the handler has to find the new state.
      w.Click(box);
      MainWindowCommand(w, box, 0);
    }
    SCOPED_TRACE(trace);
    EXPECT_EQ(w.IsEnabled(IdContactOn), c.levelsEnabled);
    EXPECT_EQ(w.IsEnabled(IdContactOff), c.levelsEnabled);
    for (int box = 1220; box <= 1223; ++box) {
      for (int id = BandFirstList(box); id < BandFirstList(box) + 4; ++id) {
        EXPECT_EQ(w.IsEnabled(id), w.IsChecked(box)) << id;
      }
    }
  }
}

// Switching a band off empties its time lists, but the levels are only disabled and keep their
// rows. Gathering therefore still reads them from the disabled lists, while the band's own bytes
// become unset.
TEST_F(PanelTest, TheContactLevelsOutliveTheirBands) {
  Start(ModelTwoColours);
  ExternalInputBlock stored = UnsetInputs();
  stored.contactBands[0] = {0x08, 0x00, 0x12, 0x00};
  stored.contactOnLevel = 50;
  stored.contactOffLevel = DimOff;
  g_externalInputBlock = stored;
  ShowExternalInputs(window);

  Click(1220);
  EXPECT_FALSE(window.IsEnabled(IdContactOn));
  EXPECT_EQ(window.SelectedRow(IdContactOn), 50);
  EXPECT_EQ(window.SelectedRow(IdContactOff), DimOff);
  EXPECT_EQ(window.SelectedRow(1200), -1);

  EXPECT_TRUE(GatherExternalInputs(window));
  EXPECT_EQ(g_externalInputBlock.contactOnLevel, 50);
  EXPECT_EQ(g_externalInputBlock.contactOffLevel, DimOff);
  EXPECT_TRUE(AllUnset(&g_externalInputBlock.contactBands, sizeof g_externalInputBlock.contactBands));
}

// An empty list has row -1. As a level that is cut to the byte 0xFF, the unset value; the
// threshold adds one to its row and so becomes 0, which ShowExternalInputs shows as empty again.
TEST_F(PanelTest, EmptyLevelListsGatherAsUnsetAndTheEmptyThresholdAsZero) {
  Start(ModelTwoColours);
  EXPECT_TRUE(GatherExternalInputs(window));
  EXPECT_EQ(g_externalInputBlock.contactOnLevel, 0xFF);
  EXPECT_EQ(g_externalInputBlock.contactOffLevel, 0xFF);
  EXPECT_EQ(g_externalInputBlock.changeThreshold, 0);
}

}  // namespace

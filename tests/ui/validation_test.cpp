/*
 * Runs the schedule and external-input checks against fake dialog windows and compares the error
 * box they raise with the expected text, title and icon. In the table tests a panel struct plays
 * the dialog: a case's setup function changes its boxes and lists, Gathered turns the same state
 * into a settings block, and the validator receives both. Gathering has to follow setup, or window
 * and block would disagree. Schedules are also compared with the global schedule table, which is
 * therefore set back to unset before each case. After the call the table tests check that the
 * global data is unchanged.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "settings/fake_dialog.h"
#include "settings/records.h"
#include "ui/validation.h"
#include "ui/resources/main_window_ids.h"

namespace {

// The expected texts are matched in full, line breaks included, so a change of wording in the
// validator has to be made here as well. Some cases break two rules at once, and the text then
// shows which check comes first.
const std::string PeriodEntry = "スケジュール適用期間に未設定項目があります。";
const std::string PeriodOrder =
    "スケジュール適用期間の月日設定に不整合があります。\r\n適用期間の開始日は終了日以前の月日で設定してください。";
const std::string PeriodOverlap =
    "スケジュール適用期間が重複しています。\r\nスケジュール１～５の期間で重複の無いように設定してください。";
const std::string StepEntry = "スケジュール・ステップ設定に未設定項目があります。";
const std::string StepOrder =
    "スケジュール・ステップの時刻設定に不整合があります。\r\n各ステップの時刻は、昇順で並ぶように設定してください。";
const std::string LinkedThreshold = "「調光入力連動」設定を使用する場合は、「調光入力変化量 閾値」の設定が必要です。";
const std::string ContactEntry = "接点入力の時間帯に未設定項目があります。";
const std::string ContactOrder = "接点入力の時間帯に不整合があります。\r\n開始時刻は終了時刻以前の時刻で設定してください。";
const std::string ContactOverlap =
    "接点入力の時間帯が重複しています。\r\n時間帯１と２の期間で重複の無いように設定してください。";
const std::string ContactLevel =
    "接点入力の調光値が未設定です。\r\n少なくとも、ＯＮ時調光値とＯＦＦ時調光値のどちらかを設定してください。";
const std::string DimmingEntry = "調光入力の時間帯に未設定項目があります。";
const std::string DimmingOrder = "調光入力の時間帯に不整合があります。\r\n開始時刻は終了時刻以前の時刻で設定してください。";
const std::string DimmingOverlap =
    "調光入力の時間帯設定が重複しています。\r\n時間帯１と２の期間で重複の無いように設定してください。";
const std::string Threshold = "調光入力変化量の閾値が未設定です。";
const std::string Valid = "";

// The lists' index as the panels gather it: no entry gives its low byte 255.
uint8_t Index(FakeDialog& w, int id) {
  // Looked up with find because operator[] would add the missing entry as row 0, and an empty list
  // would then pass for one with its first row selected.
  auto it = w.selected.find(id);
  return static_cast<uint8_t>(it == w.selected.end() ? -1 : it->second);
}

// Takes calendar numbers, not list rows: 31 March is 3 and 31 here, whereas the lists hold it as
// rows 2 and 30.
SchedulePeriod Period(int startMonth, int startDay, int endMonth, int endDay) {
  return {NumberToBcd(startMonth), NumberToBcd(startDay), NumberToBcd(endMonth), NumberToBcd(endDay)};
}

// The schedule panel showing schedule n, with lists and block kept alike.
struct SchedulePanel {
  FakeDialog window;
  // Index of the schedule being edited. The validator needs it to leave this entry of the stored
  // table out of the overlap check.
  int n = 0;

  // Starts switched on because a schedule that is off passes at once, and no later rule would be
  // reached.
  SchedulePanel() { window.checked[IdScheduleEnabled] = true; }
  void SetPeriod(int startMonth, int startDay, int endMonth, int endDay) {
    // Month and day lists count from row 0, so 30 April becomes rows 3 and 29. Gathered adds the 1
    // back.
    window.selected[IdStartMonth] = startMonth - 1;
    window.selected[IdStartDay] = startDay - 1;
    window.selected[IdEndMonth] = endMonth - 1;
    window.selected[IdEndDay] = endDay - 1;
  }
  // Hours and minutes start at 0, so value and row are equal and need no shift. The default levels
  // require no threshold; a case brings that rule into play by passing DimLinked as ring or globe.
  void SetStep(int i, int hour, int minute, int ring = 50, int globe = 60, int colour = 0) {
    window.checked[IdStepBox + i] = true;
    window.selected[IdStepHour + i] = hour;
    window.selected[IdStepMinute + i] = minute;
    window.selected[IdStepRing + i] = ring;
    window.selected[IdStepGlobe + i] = globe;
    window.selected[IdStepColour + i] = colour;
  }
  // A list counts as empty when it has no entry, and Index then gives 255. Boxes stay as they are,
  // so an empty list under a checked box is a gap that validation has to report.
  void Empty(int id) { window.selected.erase(id); }

  // Reads the current lists, so it must be called after the last change to the panel. Whatever is
  // not filled in keeps the bytes from SetUnset: the whole block when the schedule is off, or a
  // single step whose box is off.
  ScheduleBlock Gathered() {
    ScheduleBlock b;
    SetUnset(b);
    if (!window.checked[IdScheduleEnabled]) return b;
    b.period = {NumberToBcd(Index(window, IdStartMonth) + 1), NumberToBcd(Index(window, IdStartDay) + 1),
                NumberToBcd(Index(window, IdEndMonth) + 1), NumberToBcd(Index(window, IdEndDay) + 1)};
    for (int i = 0; i < StepsPerSchedule; ++i) {
      // The step stays unset in its own place and later steps do not move up, so a gap in the
      // boxes reaches the validator as a gap in the block.
      if (!window.checked[IdStepBox + i]) continue;
      // Globe row 0 is stored as DimOff, while other rows are stored as their own number, so row
      // 60 stays 60. The ring level has no such translation.
      const uint8_t globe = Index(window, IdStepGlobe + i);
      b.steps[i] = {NumberToBcd(Index(window, IdStepHour + i)), NumberToBcd(Index(window, IdStepMinute + i)),
                    StepMarker, Index(window, IdStepRing + i), globe == 0 ? DimOff : globe,
                    Index(window, IdStepColour + i)};
    }
    return b;
  }
};

// The steps stay unset, since the overlap cases depend on the stored period alone.
void StoreSchedule(int j, const SchedulePeriod& period) {
  SetUnset(g_scheduleTable[j]);
  g_scheduleTable[j].period = period;
}

// An empty message means that validation must pass and show nothing. Otherwise it must fail with
// exactly one box: the whole vector is compared, so a validator that goes on to report a second
// error fails too.
void ExpectOnly(const FakeDialog& window, bool result, const std::string& message) {
  if (message.empty()) {
    EXPECT_TRUE(result);
    // The streamed part is evaluated only when the expectation fails, that is when boxes has an
    // element, so front() is not called on an empty vector.
    EXPECT_TRUE(window.boxes.empty()) << window.boxes.front();
  } else {
    EXPECT_FALSE(result);
    EXPECT_EQ(window.boxes, (std::vector<ShownBox>{{message, "設定エラー", BoxIconExclamation}}));
  }
}

class Validation : public ::testing::Test {
 protected:
  // The table is global and outlives a test, so a period left in it could cause an overlap in the
  // next one.
  void SetUp() override {
    for (int j = 0; j < ScheduleCount; ++j) SetUnset(g_scheduleTable[j]);
  }
};

// Periods include both end days: 1-31 March collides with 31 March - 30 April, 1-30 March does
// not. A period cannot run across the end of the year. Step times must rise strictly, so 08:00
// twice is an error while 08:00 then 08:01 passes, and the checked steps must begin at the first
// one without a gap.
TEST_F(Validation, ScheduleRules) {
  // The cases with two errors fix the order of the checks: an empty period list is reported before
  // steps out of order, an overlap before an empty step list, an empty step list before wrong step
  // order, and wrong order before a missing threshold.
  struct Case {
    const char* name;
    std::function<void(SchedulePanel&)> setup;
    const std::string& message;
  } cases[] = {
      {"two steps in order", [](SchedulePanel&) {}, Valid},
      {"no steps at all", [](SchedulePanel& p) { p.window.checked.clear(); p.window.checked[IdScheduleEnabled] = true; }, Valid},
      {"empty start month", [](SchedulePanel& p) { p.Empty(IdStartMonth); }, PeriodEntry},
      {"empty end day", [](SchedulePanel& p) { p.Empty(IdEndDay); }, PeriodEntry},
      {"start after end", [](SchedulePanel& p) { p.SetPeriod(4, 30, 4, 1); }, PeriodOrder},
      {"December before January", [](SchedulePanel& p) { p.SetPeriod(12, 1, 1, 31); }, PeriodOrder},
      {"one day", [](SchedulePanel& p) { p.SetPeriod(5, 5, 5, 5); }, Valid},
      {"whole year over stored March",
       [](SchedulePanel& p) { p.SetPeriod(1, 1, 12, 31); StoreSchedule(2, Period(3, 1, 3, 31)); }, PeriodOverlap},
      {"March inside stored whole year",
       [](SchedulePanel& p) { p.SetPeriod(3, 1, 3, 31); StoreSchedule(4, Period(1, 1, 12, 31)); }, PeriodOverlap},
      {"March touching stored 31 March - 30 April",
       [](SchedulePanel& p) { p.SetPeriod(3, 1, 3, 31); StoreSchedule(1, Period(3, 31, 4, 30)); }, PeriodOverlap},
      {"1-30 March beside stored 31 March - 30 April",
       [](SchedulePanel& p) { p.SetPeriod(3, 1, 3, 30); StoreSchedule(1, Period(3, 31, 4, 30)); }, Valid},
      {"own stored block is not compared",
       [](SchedulePanel& p) { p.n = 3; p.SetPeriod(3, 1, 3, 31); StoreSchedule(3, Period(3, 1, 3, 31)); }, Valid},
      {"stored schedule later than this one",
       [](SchedulePanel& p) { p.SetPeriod(6, 1, 6, 30); StoreSchedule(0, Period(7, 1, 7, 31)); p.n = 1; }, Valid},
      {"empty hour of step 2", [](SchedulePanel& p) { p.Empty(IdStepHour + 1); }, StepEntry},
      {"empty colour of step 1", [](SchedulePanel& p) { p.Empty(IdStepColour); }, StepEntry},
      {"empty lists of an unchecked step",
       [](SchedulePanel& p) { p.SetStep(5, 1, 1); p.window.checked[IdStepBox + 5] = false; p.Empty(IdStepHour + 5); },
       Valid},
      {"two steps at 08:00", [](SchedulePanel& p) { p.SetStep(1, 8, 0); }, StepOrder},
      {"08:00 then 07:59", [](SchedulePanel& p) { p.SetStep(1, 7, 59); }, StepOrder},
      {"08:00 then 08:01", [](SchedulePanel& p) { p.SetStep(1, 8, 1); }, Valid},
      {"first step off, second on", [](SchedulePanel& p) { p.window.checked[IdStepBox] = false; }, StepOrder},
      {"gap before step 4", [](SchedulePanel& p) { p.SetStep(3, 20, 0); }, StepOrder},
      {"ten steps rising", [](SchedulePanel& p) { for (int i = 0; i < 10; ++i) p.SetStep(i, 2 * i, 59); }, Valid},
      {"linked ring, no threshold", [](SchedulePanel& p) { p.SetStep(1, 12, 0, DimLinked); }, LinkedThreshold},
      {"linked globe, no threshold", [](SchedulePanel& p) { p.SetStep(0, 8, 0, 50, DimLinked); }, LinkedThreshold},
      {"linked with threshold",
       [](SchedulePanel& p) { p.SetStep(1, 12, 0, DimLinked); p.window.selected[IdThreshold] = 0; }, Valid},
      {"linked only in an unchecked step",
       [](SchedulePanel& p) { p.SetStep(2, 13, 0, DimLinked); p.window.checked[IdStepBox + 2] = false; }, Valid},
      {"empty period list and steps out of order",
       [](SchedulePanel& p) { p.Empty(IdStartDay); p.SetStep(1, 7, 0); }, PeriodEntry},
      {"overlap before empty step list",
       [](SchedulePanel& p) { StoreSchedule(2, Period(4, 30, 5, 1)); p.Empty(IdStepMinute); }, PeriodOverlap},
      {"empty step list after steps out of order",
       [](SchedulePanel& p) { p.SetStep(1, 7, 0); p.SetStep(2, 9, 0); p.Empty(IdStepMinute + 2); }, StepEntry},
      {"steps out of order with a linked level", [](SchedulePanel& p) { p.SetStep(1, 7, 0, DimLinked); }, StepOrder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Called by hand because the framework runs SetUp once per test, not once per table row.
    // Periods stored by an earlier row would otherwise still be there.
    SetUp();
    SchedulePanel panel;
    // The starting state is valid by itself: 1-30 April with steps at 08:00 and 12:00. A case
    // states just its difference from that; SetStep(1, 7, 59), for example, moves the second step
    // in front of the first.
    panel.SetPeriod(4, 1, 4, 30);
    panel.SetStep(0, 8, 0);
    panel.SetStep(1, 12, 0);
    c.setup(panel);
    const ScheduleBlock block = panel.Gathered();
    // Copied after setup, because setup may store schedules itself. The comparison below then
    // covers the validator alone.
    const ScheduleTable stored = g_scheduleTable;
    ExpectOnly(panel.window, ValidateSchedule(panel.window, block, panel.n), c.message);
    for (int j = 0; j < ScheduleCount; ++j) EXPECT_TRUE(SameBytes(g_scheduleTable[j], stored[j]));
  }
}

// Apart from the box that is off, everything here would be an error: empty lists, a meaningless
// block and a stored period covering the whole year. Passing shows that the switch is tested
// first.
TEST_F(Validation, ScheduleOffPassesWithoutLookingFurther) {
  FakeDialog window;  // every list empty
  ScheduleBlock block;
  for (size_t i = 0; i < BlockSize; ++i) Bytes(block)[i] = static_cast<uint8_t>(0x95 - i);
  StoreSchedule(1, Period(1, 1, 12, 31));
  EXPECT_TRUE(ValidateSchedule(window, block, 0));
  // The recorded reads must hold the enable box and nothing else, which also rules out a list that
  // is read and then ignored.
  EXPECT_EQ(window.read, std::vector<int>{IdScheduleEnabled});
  EXPECT_TRUE(window.boxes.empty());
}

// The external-input panel, with lists and block kept alike.
struct InputPanel {
  FakeDialog window;

  void SetBand(int box, int sh, int sm, int eh, int em) {
    window.checked[box] = true;
    // A band's four lists have consecutive ids in the order start hour, start minute, end hour,
    // end minute. Contact1 begins at 1200 and Contact2 at 1204, so a case empties 1201 for a start
    // minute and 1206 for an end hour.
    const int first = BandFirstList(box);
    window.selected[first] = sh;
    window.selected[first + 1] = sm;
    window.selected[first + 2] = eh;
    window.selected[first + 3] = em;
  }
  // Levels go from row to block unchanged, so DimOff and DimNoSetting can be passed directly.
  void SetLevels(int on, int off) {
    window.selected[IdContactOn] = on;
    window.selected[IdContactOff] = off;
  }
  void Empty(int id) { window.selected.erase(id); }

  ExternalInputBlock Gathered() {
    ExternalInputBlock b;
    SetUnset(b);
    auto band = [&](int box) {
      TimeBand t{0xFF, 0xFF, 0xFF, 0xFF};
      // A band that is off keeps four 0xFF bytes even if its lists have rows selected.
      if (!window.checked[box]) return t;
      const int first = BandFirstList(box);
      t = {NumberToBcd(Index(window, first)), NumberToBcd(Index(window, first + 1)),
           NumberToBcd(Index(window, first + 2)), NumberToBcd(Index(window, first + 3))};
      return t;
    };
    for (int k = 0; k < 2; ++k) b.contactBands[k] = band(IdContactBandBox + k);
    for (int k = 0; k < 2; ++k) b.dimmingBands[k] = band(IdDimmingBandBox + k);
    b.contactOnLevel = Index(window, IdContactOn);
    b.contactOffLevel = Index(window, IdContactOff);
    // Row 9 gives a threshold of 10. With no row selected, 255 + 1 = 256 is cut to 0 by the cast,
    // so an empty list stays distinct from the first row, which gives 1.
    b.changeThreshold = static_cast<uint8_t>(Index(window, IdThreshold) + 1);
    return b;
  }
};

constexpr int Contact1 = IdContactBandBox, Contact2 = IdContactBandBox + 1;
constexpr int Dimming1 = IdDimmingBandBox, Dimming2 = IdDimmingBandBox + 1;

// Both end minutes belong to a band: 08:00-12:00 and 12:00-18:00 collide, 08:00-11:59 and
// 12:00-18:00 do not, and 08:00-08:00 is valid. One contact level may be set to none if the other
// has a value, but a level list left empty is an error. Levels do not matter while both contact
// bands are off.
TEST_F(Validation, ExternalInputRules) {
  // Mixed errors fix the order here too: band 1's order comes before band 2's entries, the contact
  // overlap before the contact levels, and those before the dimming overlap.
  struct Case {
    const char* name;
    std::function<void(InputPanel&)> setup;
    const std::string& message;
  } cases[] = {
      {"all bands off, every list empty", [](InputPanel&) {}, Valid},
      {"contact band with levels", [](InputPanel& p) { p.SetBand(Contact1, 8, 0, 12, 0); p.SetLevels(50, DimOff); }, Valid},
      {"contact band empty start minute",
       [](InputPanel& p) { p.SetBand(Contact1, 8, 0, 12, 0); p.SetLevels(50, 50); p.Empty(1201); }, ContactEntry},
      {"second contact band empty end hour",
       [](InputPanel& p) { p.SetBand(Contact2, 8, 0, 12, 0); p.SetLevels(50, 50); p.Empty(1206); }, ContactEntry},
      {"contact band start after end", [](InputPanel& p) { p.SetBand(Contact1, 12, 0, 8, 0); p.SetLevels(50, 50); }, ContactOrder},
      {"contact band of one minute", [](InputPanel& p) { p.SetBand(Contact1, 8, 0, 8, 0); p.SetLevels(50, 50); }, Valid},
      {"band 1 order before band 2 entries",
       [](InputPanel& p) { p.SetBand(Contact1, 12, 0, 8, 0); p.SetBand(Contact2, 1, 0, 2, 0); p.Empty(1204); },
       ContactOrder},
      {"contact bands touching at 12:00",
       [](InputPanel& p) { p.SetBand(Contact1, 8, 0, 12, 0); p.SetBand(Contact2, 12, 0, 18, 0); p.SetLevels(50, 50); },
       ContactOverlap},
      {"contact bands 08:00-11:59 and 12:00-18:00",
       [](InputPanel& p) { p.SetBand(Contact1, 8, 0, 11, 59); p.SetBand(Contact2, 12, 0, 18, 0); p.SetLevels(50, 50); },
       Valid},
      {"contact band inside the other",
       [](InputPanel& p) { p.SetBand(Contact1, 10, 0, 11, 0); p.SetBand(Contact2, 9, 0, 12, 0); p.SetLevels(50, 50); },
       ContactOverlap},
      {"ON and OFF both none",
       [](InputPanel& p) { p.SetBand(Contact2, 8, 0, 12, 0); p.SetLevels(DimNoSetting, DimNoSetting); }, ContactLevel},
      {"ON none, OFF 50 %", [](InputPanel& p) { p.SetBand(Contact1, 8, 0, 12, 0); p.SetLevels(DimNoSetting, 50); }, Valid},
      {"ON empty", [](InputPanel& p) { p.SetBand(Contact1, 8, 0, 12, 0); p.SetLevels(0, DimNoSetting); p.Empty(IdContactOn); },
       ContactLevel},
      {"OFF empty", [](InputPanel& p) { p.SetBand(Contact1, 8, 0, 12, 0); p.SetLevels(50, 0); p.Empty(IdContactOff); },
       ContactLevel},
      {"levels both none with contact bands off", [](InputPanel& p) { p.SetLevels(DimNoSetting, DimNoSetting); }, Valid},
      {"dimming band with threshold",
       [](InputPanel& p) { p.SetBand(Dimming1, 6, 0, 7, 30); p.window.selected[IdThreshold] = 9; }, Valid},
      {"dimming band empty end minute",
       [](InputPanel& p) { p.SetBand(Dimming2, 6, 0, 7, 30); p.window.selected[IdThreshold] = 9; p.Empty(1215); },
       DimmingEntry},
      {"dimming band start after end",
       [](InputPanel& p) { p.SetBand(Dimming1, 7, 31, 7, 30); p.window.selected[IdThreshold] = 9; }, DimmingOrder},
      {"dimming bands touching",
       [](InputPanel& p) { p.SetBand(Dimming1, 6, 0, 7, 30); p.SetBand(Dimming2, 7, 30, 9, 0); p.window.selected[IdThreshold] = 0; },
       DimmingOverlap},
      {"dimming bands apart",
       [](InputPanel& p) { p.SetBand(Dimming1, 6, 0, 7, 29); p.SetBand(Dimming2, 7, 30, 9, 0); p.window.selected[IdThreshold] = 0; },
       Valid},
      {"dimming band without threshold", [](InputPanel& p) { p.SetBand(Dimming2, 6, 0, 7, 0); }, Threshold},
      {"contact levels before dimming overlap",
       [](InputPanel& p) {
         // The level lists are empty and the dimming bands share 06:30 to 07:00, so two errors
         // exist at once and the contact one must be reported.
         p.SetBand(Contact1, 8, 0, 12, 0);
         p.SetBand(Dimming1, 6, 0, 7, 0);
         p.SetBand(Dimming2, 6, 30, 8, 0);
       },
       ContactLevel},
      {"contact overlap before contact levels",
       [](InputPanel& p) { p.SetBand(Contact1, 8, 0, 12, 0); p.SetBand(Contact2, 9, 0, 10, 0); }, ContactOverlap},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputPanel panel;
    c.setup(panel);
    const ExternalInputBlock block = panel.Gathered();
    // Gives the global block a known state. The gathered block is passed as an argument, so a
    // validator that also stored it would show up in the comparison below.
    SetUnset(g_externalInputBlock);
    ExpectOnly(panel.window, ValidateExternalInputs(panel.window, block), c.message);
    ExternalInputBlock unset;
    SetUnset(unset);
    EXPECT_TRUE(SameBytes(g_externalInputBlock, unset));
  }
}

}  // namespace

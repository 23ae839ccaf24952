// The controller date/time dialog and the version dialog, driven through the
// tool's own templates. The date/time dialog's boxes belong to the main
// window, which a second dialog stands in for here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_config.h"
#include "protocol/commands.h"
#include "protocol/scheduler.h"
#include "tool_script.h"
#include "ui/datetime_dialog.h"
#include "ui/pc_clock.h"
#include "ui/resources/resource_ids.h"
#include "ui/version_dialog.h"

namespace {

using Rows = std::vector<std::string>;

// Paired by index with CorrectionCodes: row n of the list shows text n and stands for code n. The
// trailing spaces belong to the rows and are compared too.
const char* const CorrectionTexts[7] = {"+ 9秒   ", "+ 6秒   ", "+ 3秒   ", "補正無し",
                                        "- 3秒   ", "- 6秒   ", "- 9秒   "};
// Checked in both directions: a code read from the device must select its row, and setting a row
// must send its code. Row 1 goes with 0x27 and row 3, 補正無し, with 0xFF.
const uint8_t CorrectionCodes[7] = {0xA7, 0x27, 0xC7, 0xFF, 0x87, 0xFB, 0x7B};

SystemTime g_fakeNow;
// Put into g_pcClock by SetUp. It takes no argument, so a test states the PC's time by filling
// g_fakeNow before it presses IDC_PC_CLOCK.
SystemTime FakeClock() { return g_fakeNow; }

// PendingRequests is global and outlives a test. These four flags are the ones the dialog's
// buttons raise, so they are lowered both before and after each test.
void ClearDeviceRequests() {
  PendingRequests.setClock = false;
  PendingRequests.readClock = false;
  PendingRequests.readCorrection = false;
  PendingRequests.setCorrection = false;
}

// Commands go to dialog_, while the boxes they cause must turn up in main_. Results are read from
// the globals ClockToSet, ClockCorrection and PendingRequests, which SetUp clears so that a value
// found there came from the test.
class DateTimeDialogTest : public ::testing::Test {
 protected:
  // Initialised when the fixture is constructed, which is before SetUp puts FakeClock in its
  // place. TearDown can therefore give the real clock back.
  PcClock savedClock_ = g_pcClock;
  void SetUp() override {
    g_appConfig = {};
    ClockToSet = {};
    ClockRead = {};
    ClockCorrection = 0;
    ClearDeviceRequests();
    g_pcClock = FakeClock;
    EXPECT_TRUE(DateTimeDialogInit(dialog_));
  }
  void TearDown() override {
    g_pcClock = savedClock_;
    ClearDeviceRequests();
  }

  bool Command(int id, int code = 0) { return DateTimeDialogCommand(dialog_, main_, id, code); }

  // Year and month are sent as selection changes because they rebuild the day list, and the day is
  // chosen after that. For 29 February 2024 rows 24 and 1 give 29 days, so day row 28 exists. Hour
  // and minute rows equal their values, as those lists start at 0.
  void ChooseClock(int year, int month, int day, int hour, int minute) {
    dialog_.ChooseRow(IDC_YEAR_LIST, year - 2000);
    Command(IDC_YEAR_LIST, CbnSelChange);
    dialog_.ChooseRow(IDC_MONTH_LIST, month - 1);
    Command(IDC_MONTH_LIST, CbnSelChange);
    dialog_.ChooseRow(IDC_DAY_LIST, day - 1);
    dialog_.ChooseRow(IDC_HOUR_LIST, hour);
    dialog_.ChooseRow(IDC_MINUTE_LIST, minute);
  }

  // Expects exactly one box since main_ was made, so a test that loops needs a new main_ for each
  // pass.
  void ExpectOnlyBox(const std::string& text) {
    ASSERT_EQ(main_.Boxes().size(), 1u);
    EXPECT_EQ(main_.Boxes()[0].text, text);
    EXPECT_EQ(main_.Boxes()[0].title, "設定エラー");
    EXPECT_EQ(main_.Boxes()[0].style, BoxOk | BoxIconExclamation);
    EXPECT_TRUE(dialog_.Boxes().empty()) << "the main window owns the box";
  }

  MemoryDialog dialog_ = ToolDialog(IDD_DATETIME);
  MemoryDialog main_ = ToolDialog(IDD_VERSION);  // stands in as the main window
};

TEST_F(DateTimeDialogTest, InitFillsTheListsWithNothingChosen) {
  const Rows years = dialog_.Rows(IDC_YEAR_LIST);
  ASSERT_EQ(years.size(), 100u);
  EXPECT_EQ(years[0], "2000");
  EXPECT_EQ(years[9], "2009");
  EXPECT_EQ(years[99], "2099");
  struct Case {
    int id;
    size_t rows;
    const char* first;
    const char* last;
  };
  // The first rows fix how a row becomes a value: months and days start at 1, so the value is row
  // + 1, while hours and minutes start at 0 and equal their row.
  for (const Case& c : {Case{IDC_MONTH_LIST, 12, "1", "12"}, Case{IDC_DAY_LIST, 31, "1", "31"},
                        Case{IDC_HOUR_LIST, 24, "0", "23"}, Case{IDC_MINUTE_LIST, 60, "0", "59"}}) {
    const Rows rows = dialog_.Rows(c.id);
    ASSERT_EQ(rows.size(), c.rows) << c.id;
    EXPECT_EQ(rows.front(), c.first) << c.id;
    EXPECT_EQ(rows.back(), c.last) << c.id;
  }
  EXPECT_EQ(dialog_.Rows(IDC_CORRECTION_LIST), Rows(std::begin(CorrectionTexts), std::end(CorrectionTexts)));
  for (int id : {IDC_YEAR_LIST, IDC_MONTH_LIST, IDC_DAY_LIST, IDC_HOUR_LIST, IDC_MINUTE_LIST, IDC_CORRECTION_LIST}) {
    EXPECT_EQ(dialog_.SelectedRow(id), -1) << id;
  }
  EXPECT_EQ(dialog_.GetText(IDC_CLOCK_TEXT), "");
  EXPECT_EQ(dialog_.CentreCount(), 1);
}

TEST_F(DateTimeDialogTest, SettingTheClockNeedsAllFiveLists) {
  // Walks the list IDs by counting up, which relies on the five lists having consecutive IDs from
  // year to minute.
  for (int unset = IDC_YEAR_LIST; unset <= IDC_MINUTE_LIST; ++unset) {
    SCOPED_TRACE(unset);
    main_ = ToolDialog(IDD_VERSION);
    ChooseClock(2024, 2, 29, 23, 59);
    // Cleared last and without a command, so exactly one list is empty when the button is pressed
    // and the day list is not rebuilt on the way.
    dialog_.SelectRow(unset, -1);
    EXPECT_TRUE(Command(IDC_SET_CLOCK));
    ExpectOnlyBox("日時が未設定です。");
    EXPECT_FALSE(PendingRequests.setClock);
    EXPECT_EQ(ClockToSet.wYear, 0);
  }
}

TEST_F(DateTimeDialogTest, SettingTheClockFillsClockToSetAndRaisesSetClock) {
  // Values that differ from zero show which fields the button writes: the seconds go from 45 to 0,
  // the other two must survive.
  ClockToSet.wDayOfWeek = 3;
  ClockToSet.wMilliseconds = 777;
  ClockToSet.wSecond = 45;
  ChooseClock(2024, 2, 29, 23, 59);
  EXPECT_TRUE(Command(IDC_SET_CLOCK));
  EXPECT_TRUE(main_.Boxes().empty());
  EXPECT_TRUE(PendingRequests.setClock);
  EXPECT_EQ(ClockToSet.wYear, 2024);
  EXPECT_EQ(ClockToSet.wMonth, 2);
  EXPECT_EQ(ClockToSet.wDay, 29);
  EXPECT_EQ(ClockToSet.wHour, 23);
  EXPECT_EQ(ClockToSet.wMinute, 59);
  EXPECT_EQ(ClockToSet.wSecond, 0);
  EXPECT_EQ(ClockToSet.wDayOfWeek, 3) << "left alone";
  EXPECT_EQ(ClockToSet.wMilliseconds, 777) << "left alone";
}

TEST_F(DateTimeDialogTest, ThePcClockFillsTheListsOnly) {
  // The weekday stands between month and day, so this is 31 December 2031, 23:59:30. The expected
  // rows are 2031 - 2000 = 31, 12 - 1 = 11 and 31 - 1 = 30; the 30 seconds are dropped when the
  // clock is set.
  g_fakeNow = {2031, 12, 3, 31, 23, 59, 30, 0};
  EXPECT_TRUE(Command(IDC_PC_CLOCK));
  EXPECT_EQ(dialog_.SelectedRow(IDC_YEAR_LIST), 31);
  EXPECT_EQ(dialog_.SelectedRow(IDC_MONTH_LIST), 11);
  EXPECT_EQ(dialog_.SelectedRow(IDC_DAY_LIST), 30);
  EXPECT_EQ(dialog_.RowCount(IDC_DAY_LIST), 31);
  EXPECT_EQ(dialog_.SelectedRow(IDC_HOUR_LIST), 23);
  EXPECT_EQ(dialog_.SelectedRow(IDC_MINUTE_LIST), 59);
  EXPECT_FALSE(PendingRequests.setClock);

  Command(IDC_SET_CLOCK);
  EXPECT_TRUE(PendingRequests.setClock);
  EXPECT_EQ(ClockToSet.wYear, 2031);
  EXPECT_EQ(ClockToSet.wSecond, 0);
}

TEST_F(DateTimeDialogTest, ThePcClockDayIsKeptWhenTheShownMonthIsShorter) {
  // February 2024 leaves 29 day rows, so row 30 for the 31st does not exist yet. The dialog has to
  // rebuild the days for December before it selects the day, or the day would be lost.
  dialog_.ChooseRow(IDC_YEAR_LIST, 24);
  dialog_.ChooseRow(IDC_MONTH_LIST, 1);
  Command(IDC_MONTH_LIST, CbnSelChange);
  ASSERT_EQ(dialog_.RowCount(IDC_DAY_LIST), 29);
  g_fakeNow = {2031, 12, 3, 31, 23, 59, 30, 0};
  Command(IDC_PC_CLOCK);
  EXPECT_EQ(dialog_.RowCount(IDC_DAY_LIST), 31);
  EXPECT_EQ(dialog_.SelectedRow(IDC_DAY_LIST), 30);
}

TEST_F(DateTimeDialogTest, APcClockOutsideTheCenturyLeavesNoYear) {
  // The list ends at row 99 for 2099 and starts at 2000, so none of these years has a row. The row
  // chosen before must be cleared, not kept, and the set button then refuses the incomplete date.
  for (uint16_t year : {1999, 2100, 2150}) {
    SCOPED_TRACE(year);
    main_ = ToolDialog(IDD_VERSION);
    dialog_.ChooseRow(IDC_YEAR_LIST, 10);
    g_fakeNow = {year, 2, 0, 29, 8, 5, 0, 0};
    Command(IDC_PC_CLOCK);
    EXPECT_EQ(dialog_.SelectedRow(IDC_YEAR_LIST), -1);
    EXPECT_EQ(dialog_.SelectedRow(IDC_MONTH_LIST), 1);
    Command(IDC_SET_CLOCK);
    ExpectOnlyBox("日時が未設定です。");
    EXPECT_FALSE(PendingRequests.setClock);
  }
}

TEST_F(DateTimeDialogTest, ReadButtonsRaiseTheirRequests) {
  Command(IDC_READ_CLOCK);
  EXPECT_TRUE(PendingRequests.readClock);
  EXPECT_FALSE(PendingRequests.readCorrection);
  Command(IDC_READ_CORRECTION);
  EXPECT_TRUE(PendingRequests.readCorrection);
  EXPECT_FALSE(PendingRequests.setClock);
  EXPECT_FALSE(PendingRequests.setCorrection);
  EXPECT_FALSE(dialog_.Ended());
}

TEST_F(DateTimeDialogTest, TheReadClockIsShownWithOrWithoutSeconds) {
  ClockRead = {2013, 11, 4, 7, 8, 5, 9, 0};
  struct Case {
    int32_t flag;
    const char* shown;
  };
  // Seconds appear for the value 1 alone; 2 gives the same text as 0. Day, hour, minute and second
  // are padded to two digits.
  for (const Case& c : {Case{0, "2013年11月07日 08時05分"}, Case{1, "2013年11月07日 08時05分09秒"},
                        Case{2, "2013年11月07日 08時05分"}}) {
    g_appConfig.secondsDisplay = c.flag;
    EXPECT_TRUE(DateTimeDialogClockRead(dialog_));
    EXPECT_EQ(dialog_.GetText(IDC_CLOCK_TEXT), c.shown) << c.flag;
  }
  EXPECT_EQ(dialog_.SelectedRow(IDC_YEAR_LIST), -1) << "the lists are not touched";
}

TEST_F(DateTimeDialogTest, EveryCorrectionCodeSelectsItsRow) {
  for (int row = 0; row < 7; ++row) {
    ClockCorrection = CorrectionCodes[row];
    EXPECT_TRUE(DateTimeDialogCorrectionRead(dialog_, main_));
    EXPECT_EQ(dialog_.SelectedRow(IDC_CORRECTION_LIST), row);
    EXPECT_EQ(ClockCorrection, CorrectionCodes[row]);
  }
  EXPECT_TRUE(main_.Boxes().empty());
}

TEST_F(DateTimeDialogTest, AnUnknownCorrectionCodeIsShownAsNoCorrection) {
  // 0x00 is not among CorrectionCodes. The held code is replaced by 0xFF as well, so that what the
  // list shows and what is held agree.
  ClockCorrection = 0x00;
  EXPECT_TRUE(DateTimeDialogCorrectionRead(dialog_, main_));
  ExpectOnlyBox("時刻補正値が不定値の為、「補正無し」を表示します。");
  EXPECT_EQ(ClockCorrection, 0xFF);
  EXPECT_EQ(dialog_.SelectedRow(IDC_CORRECTION_LIST), 3);
  EXPECT_EQ(dialog_.GetText(IDC_CORRECTION_LIST), "補正無し");
}

TEST_F(DateTimeDialogTest, SettingTheCorrectionSendsTheRowsCode) {
  for (int row = 0; row < 7; ++row) {
    // Lowered in each pass, so that the flag found afterwards was raised by this row's press.
    PendingRequests.setCorrection = false;
    dialog_.ChooseRow(IDC_CORRECTION_LIST, row);
    EXPECT_TRUE(Command(IDC_SET_CORRECTION));
    EXPECT_EQ(ClockCorrection, CorrectionCodes[row]) << row;
    EXPECT_TRUE(PendingRequests.setCorrection);
  }
  EXPECT_TRUE(main_.Boxes().empty());
}

TEST_F(DateTimeDialogTest, SettingNoCorrectionIsRefused) {
  // No row is chosen after the dialog's start, so the press is refused; the preset code shows that
  // a refusal leaves the held value alone.
  ClockCorrection = 0x27;
  Command(IDC_SET_CORRECTION);
  ExpectOnlyBox("時刻補正値が未設定です。");
  EXPECT_FALSE(PendingRequests.setCorrection);
  EXPECT_EQ(ClockCorrection, 0x27);
}

TEST_F(DateTimeDialogTest, OnlyCancelEndsTheDialog) {
  for (int id : {IDC_CLOCK_TEXT, IdOk, 999}) {
    EXPECT_TRUE(Command(id));
    EXPECT_FALSE(dialog_.Ended()) << id;
  }
  dialog_.ChooseRow(IDC_DAY_LIST, 30);
  Command(IDC_MONTH_LIST, 7);  // not a selection change: the days stay
  EXPECT_EQ(dialog_.SelectedRow(IDC_DAY_LIST), 30);
  EXPECT_TRUE(Command(IdCancel));
  EXPECT_TRUE(dialog_.Ended());
  EXPECT_EQ(dialog_.Result(), 1);
}

TEST(VersionDialog, ShowsTheDigitsAndEndsOnCancel) {
  MemoryDialog dialog = ToolDialog(IDD_VERSION);
  EXPECT_TRUE(VersionDialogInit(dialog));
  EXPECT_EQ(dialog.CentreCount(), 1);
  EXPECT_EQ(dialog.GetText(IDC_VERSION_TEXT), "");
  struct Case {
    uint8_t digits[4];
    const char* shown;
  };
  // The middle two digits are joined without a point: 2, 1, 0, 5 becomes 2.10.5, and in 1.02.3 the
  // leading zero is kept.
  for (const Case& c : {Case{{2, 1, 0, 5}, "2.10.5"}, Case{{1, 0, 2, 3}, "1.02.3"}}) {
    for (int i = 0; i < 4; ++i) DeviceVersion[i] = c.digits[i];
    EXPECT_TRUE(VersionDialogVersionRead(dialog));
    EXPECT_EQ(dialog.GetText(IDC_VERSION_TEXT), c.shown);
  }
  EXPECT_TRUE(VersionDialogCommand(dialog, IdOk, 0));
  EXPECT_FALSE(dialog.Ended());
  EXPECT_TRUE(VersionDialogCommand(dialog, IdCancel, 0));
  EXPECT_TRUE(dialog.Ended());
  EXPECT_EQ(dialog.Result(), 1);
}

}  // namespace

// RebuildDayList in both of its uses: the date/time dialog's lists 120-122
// (plain numbers, with the year) and the main window's period lists.
#include <gtest/gtest.h>

#include <string>

#include "temp_script.h"
#include "tool_script.h"
#include "ui/datetime_dialog.h"
#include "ui/day_list.h"
#include "ui/resources/resource_ids.h"

namespace {

class DateTimeDays : public ::testing::Test {
 protected:
  void SetUp() override { DateTimeDialogInit(dialog_); }

  void Choose(int id, int row) {
    dialog_.ChooseRow(id, row);
    DateTimeDialogCommand(dialog_, main_, id, CbnSelChange);
  }

  MemoryDialog dialog_ = ToolDialog(IDD_DATETIME);
  MemoryDialog main_ = ToolDialog(IDD_VERSION);  // stands in as the owner of the boxes
};

TEST_F(DateTimeDays, FebruaryFollowsTheLeapYears) {
  struct Case {
    int year;
    int days;
  };
  for (const Case c : {Case{2024, 29}, Case{2023, 28}, Case{2000, 29}, Case{2099, 28}, Case{2096, 29}}) {
    Choose(IDC_YEAR_LIST, c.year - 2000);
    Choose(IDC_MONTH_LIST, 1);
    EXPECT_EQ(dialog_.RowCount(IDC_DAY_LIST), c.days) << c.year;
  }
}

TEST_F(DateTimeDays, RowsArePlainNumbers) {
  Choose(IDC_MONTH_LIST, 3);
  ASSERT_EQ(dialog_.RowCount(IDC_DAY_LIST), 30);
  EXPECT_EQ(dialog_.Rows(IDC_DAY_LIST).front(), "1");
  EXPECT_EQ(dialog_.Rows(IDC_DAY_LIST).back(), "30");
}

TEST_F(DateTimeDays, February29BecomesThe28thInACommonYear) {
  Choose(IDC_YEAR_LIST, 24);
  Choose(IDC_MONTH_LIST, 1);
  dialog_.ChooseRow(IDC_DAY_LIST, 28);
  Choose(IDC_YEAR_LIST, 23);
  EXPECT_EQ(dialog_.RowCount(IDC_DAY_LIST), 28);
  EXPECT_EQ(dialog_.SelectedRow(IDC_DAY_LIST), 27);
}

TEST_F(DateTimeDays, WithoutAYearFebruaryIsACommonOne) {
  // An empty year list reads as index 255, the year 2255.
  Choose(IDC_MONTH_LIST, 1);
  EXPECT_EQ(dialog_.RowCount(IDC_DAY_LIST), 28);
}

TEST_F(DateTimeDays, AnEmptyDayListStaysEmptyAndNoMonthGives31) {
  Choose(IDC_MONTH_LIST, 3);
  EXPECT_EQ(dialog_.SelectedRow(IDC_DAY_LIST), -1);
  dialog_.SelectRow(IDC_MONTH_LIST, -1);
  RebuildDayList(dialog_, IDC_MONTH_LIST, true, true);
  EXPECT_EQ(dialog_.RowCount(IDC_DAY_LIST), 31);
}

// The main window's period lists: a month list, its day list at ID + 1, and
// no year list (a template of their own keeps this test off template 101).
class PeriodDays : public ::testing::Test {
 protected:
  static constexpr int Month = 1111;
  static constexpr int Day = 1112;

  void SetUp() override {
    folder_.Write("period.rc",
                  "1 DIALOG 0, 0, 100, 100\n"
                  "BEGIN\n"
                  "  COMBOBOX 1111, 0,0,1,1, CBS_DROPDOWNLIST\n"
                  "  COMBOBOX 1112, 0,0,1,1, CBS_DROPDOWNLIST\n"
                  "END\n");
    dialog_ = std::make_unique<MemoryDialog>(
        std::make_shared<const ResourceScript>(ResourceScript::Load(folder_.Dir(), "period.rc")), 1);
    for (int m = 1; m <= 12; ++m) dialog_->InsertRow(Month, m - 1, std::to_string(m) + "月");
    RebuildDayList(*dialog_, Month, false, false);
  }

  void Choose(int month, int day) {
    dialog_->ChooseRow(Month, month - 1);
    RebuildDayList(*dialog_, Month, false, false);
    if (day) dialog_->ChooseRow(Day, day - 1);
  }

  TempScript folder_;
  std::unique_ptr<MemoryDialog> dialog_;
};

TEST_F(PeriodDays, TheChosenDayIsKeptOrBecomesTheLast) {
  struct Case {
    int fromMonth, fromDay, toMonth, days, chosen;
  };
  const Case cases[] = {
      {3, 31, 2, 29, 29},  // February always has 29 days here
      {3, 31, 4, 30, 30},
      {1, 15, 2, 29, 15},
      {2, 29, 12, 31, 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fromMonth) + "/" + std::to_string(c.fromDay) + " to " + std::to_string(c.toMonth));
    Choose(c.fromMonth, c.fromDay);
    Choose(c.toMonth, 0);
    EXPECT_EQ(dialog_->RowCount(Day), c.days);
    EXPECT_EQ(dialog_->SelectedRow(Day), c.chosen - 1);
  }
}

TEST_F(PeriodDays, RowsCarryTheDaySign) {
  EXPECT_EQ(dialog_->RowCount(Day), 31);
  EXPECT_EQ(dialog_->Rows(Day).front(), "1日");
  EXPECT_EQ(dialog_->Rows(Day).back(), "31日");
}

}  // namespace

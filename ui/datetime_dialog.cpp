/*
 * Fills the dialog's lists and turns its buttons into requests to the controller. A set button
 * reads the selected rows, stores the value in the shared ClockToSet or ClockCorrection and raises
 * a flag in PendingRequests; a read button only raises a flag, and no button waits for an answer.
 * The two functions for answers then show what ClockRead and ClockCorrection hold. Rows are
 * offsets from the value: year row 24 is 2024, month row 0 is January.
 */
#include "ui/datetime_dialog.h"

#include <cstdint>
#include <cstdio>

#include "protocol/commands.h"
#include "protocol/scheduler.h"
#include "settings/app_config.h"
#include "ui/day_list.h"
#include "ui/pc_clock.h"
#include "ui/resources/resource_ids.h"

namespace {

// The row number fills the last two digits: row 7 reads 2007.
constexpr const char* YearFormat = "20%02d";
constexpr const char* NumberFormat = "%d";
constexpr const char* ClockWithSeconds = "%04d年%02d月%02d日 %02d時%02d分%02d秒";
constexpr const char* ClockWithoutSeconds = "%04d年%02d月%02d日 %02d時%02d分";
constexpr const char* ClockUnsetText = "日時が未設定です。";
constexpr const char* CorrectionUnsetText = "時刻補正値が未設定です。";
constexpr const char* CorrectionUnknownText = "時刻補正値が不定値の為、「補正無し」を表示します。";
constexpr const char* SettingErrorTitle = "設定エラー";

constexpr unsigned ErrorBox = BoxOk | BoxIconExclamation;

struct CorrectionRow {
  const char* text;
  uint8_t code;  // the device's code for it
};

// Time-correction list 128: row r stands for CorrectionTable[r].code.
constexpr CorrectionRow CorrectionTable[7] = {
    {"+ 9秒   ", 0xA7}, {"+ 6秒   ", 0x27}, {"+ 3秒   ", 0xC7}, {"補正無し", 0xFF},
    {"- 3秒   ", 0x87}, {"- 6秒   ", 0xFB}, {"- 9秒   ", 0x7B},
};
// The row chosen when the device's code is not in the table. The assertion below stops the build
// if the table is reordered without changing this index.
constexpr int NoCorrectionRow = 3;
static_assert(CorrectionTable[NoCorrectionRow].code == 0xFF);

// The first row whose code is `code`, or -1.
constexpr int CorrectionRowOf(uint8_t code) {
  int row = 0;
  for (const CorrectionRow& correction : CorrectionTable) {
    if (correction.code == code) return row;
    ++row;
  }
  return -1;
}

// Row r gets the number r + offset.
void FillNumbers(Dialog& dialog, int id, int rows, int offset, const char* format) {
  char text[16];
  for (int r = 0; r < rows; ++r) {
    std::snprintf(text, sizeof text, format, r + offset);
    dialog.InsertRow(id, r, text);
  }
}

// The year counts here, so February has 28 days in 2023 and 29 in 2024. Plain numbers match the
// rows that DateTimeDialogInit inserts.
void RebuildDays(Dialog& dialog) { RebuildDayList(dialog, IDC_MONTH_LIST, true, true); }

void SetClock(Dialog& dialog, Dialog& mainWindow) {
  // Relies on the five lists having consecutive IDs from year to minute. All are checked before
  // ClockToSet is touched, so a refused press changes nothing and raises no request.
  for (int id = IDC_YEAR_LIST; id <= IDC_MINUTE_LIST; ++id) {
    if (dialog.SelectedRow(id) < 0) {
      mainWindow.ShowBox(ClockUnsetText, SettingErrorTitle, ErrorBox);
      return;
    }
  }
  // Day of week and milliseconds are left as they are.
  ClockToSet.wYear = static_cast<uint16_t>(2000 + dialog.SelectedRow(IDC_YEAR_LIST));
  ClockToSet.wMonth = static_cast<uint16_t>(dialog.SelectedRow(IDC_MONTH_LIST) + 1);
  ClockToSet.wDay = static_cast<uint16_t>(dialog.SelectedRow(IDC_DAY_LIST) + 1);
  ClockToSet.wHour = static_cast<uint16_t>(dialog.SelectedRow(IDC_HOUR_LIST));
  ClockToSet.wMinute = static_cast<uint16_t>(dialog.SelectedRow(IDC_MINUTE_LIST));
  ClockToSet.wSecond = 0;
  // Raised last: raised sooner, the request could be served with a half-filled time.
  Raise(PendingRequests.setClock);
}

void SetCorrection(Dialog& dialog, Dialog& mainWindow) {
  const int row = dialog.SelectedRow(IDC_CORRECTION_LIST);
  if (row < 0) {
    mainWindow.ShowBox(CorrectionUnsetText, SettingErrorTitle, ErrorBox);
    return;
  }
  // The row indexes the table directly, so row 0 stores 0xA7. DateTimeDialogCorrectionRead takes
  // its value from this same variable.
  ClockCorrection = CorrectionTable[row].code;
  Raise(PendingRequests.setCorrection);
}

// Only fills the lists; the clock is sent by 日時変更. A year outside
// 2000-2099 leaves the year list without a selection.
void ReadPcClock(Dialog& dialog) {
  // Read once, so that all five fields belong to one moment; separate reads around 10:59 and 11:00
  // could mix the two.
  const SystemTime now = g_pcClock();
  dialog.SelectRow(IDC_YEAR_LIST, now.wYear - 2000);
  dialog.SelectRow(IDC_MONTH_LIST, now.wMonth - 1);
  dialog.SelectRow(IDC_DAY_LIST, now.wDay - 1);
  dialog.SelectRow(IDC_HOUR_LIST, now.wHour);
  dialog.SelectRow(IDC_MINUTE_LIST, now.wMinute);
  // Choosing a row from code sends no selection-change notification on Windows, so
  // DateTimeDialogCommand does not rebuild the day list for the new year and month.
  RebuildDays(dialog);
  // The day list may have been shorter than the PC's day before the rebuild
  // (February shown, the 31st today); choose the day again in the new list.
  dialog.SelectRow(IDC_DAY_LIST, now.wDay - 1);
}

}  // namespace

bool DateTimeDialogInit(Dialog& dialog) {
  dialog.Centre();  // visible before the lists are filled
  FillNumbers(dialog, IDC_YEAR_LIST, 100, 0, YearFormat);
  FillNumbers(dialog, IDC_MONTH_LIST, 12, 1, NumberFormat);
  FillNumbers(dialog, IDC_DAY_LIST, 31, 1, NumberFormat);
  FillNumbers(dialog, IDC_HOUR_LIST, 24, 0, NumberFormat);
  FillNumbers(dialog, IDC_MINUTE_LIST, 60, 0, NumberFormat);
  int row = 0;
  // Inserted in table order, which is what lets a row serve as an index into CorrectionTable.
  for (const CorrectionRow& correction : CorrectionTable) dialog.InsertRow(IDC_CORRECTION_LIST, row++, correction.text);
  return true;
}

bool DateTimeDialogCommand(Dialog& dialog, Dialog& mainWindow, int id, int code) {
  switch (id) {
    case IdCancel:
      dialog.End(1);
      break;
    case IDC_YEAR_LIST:
    case IDC_MONTH_LIST:
      // Other notifications, such as the list opening or closing, arrive with the same ID and must
      // not refill the day list.
      if (code == CbnSelChange) RebuildDays(dialog);
      break;
    case IDC_SET_CLOCK:
      SetClock(dialog, mainWindow);
      break;
    case IDC_READ_CLOCK:
      Raise(PendingRequests.readClock);
      break;
    case IDC_READ_CORRECTION:
      Raise(PendingRequests.readCorrection);
      break;
    case IDC_SET_CORRECTION:
      SetCorrection(dialog, mainWindow);
      break;
    case IDC_PC_CLOCK:
      ReadPcClock(dialog);
      break;
    default:
      break;
  }
  return true;
}

bool DateTimeDialogClockRead(Dialog& dialog) {
  char text[64];
  if (g_appConfig.secondsDisplay == 1) {
    std::snprintf(text, sizeof text, ClockWithSeconds, ClockRead.wYear, ClockRead.wMonth, ClockRead.wDay,
                  ClockRead.wHour, ClockRead.wMinute, ClockRead.wSecond);
  } else {
    std::snprintf(text, sizeof text, ClockWithoutSeconds, ClockRead.wYear, ClockRead.wMonth, ClockRead.wDay,
                  ClockRead.wHour, ClockRead.wMinute);
  }
  dialog.SetText(IDC_CLOCK_TEXT, text);
  return true;
}

bool DateTimeDialogCorrectionRead(Dialog& dialog, Dialog& mainWindow) {
  int row = CorrectionRowOf(ClockCorrection);
  // The unknown code is replaced in ClockCorrection itself, not just on the screen, so that the
  // variable and the row agree: 0x00 has no row, so 0xFF is stored and row 3 chosen. Nothing is
  // sent to the controller here.
  if (row < 0) {
    mainWindow.ShowBox(CorrectionUnknownText, SettingErrorTitle, ErrorBox);
    ClockCorrection = CorrectionTable[NoCorrectionRow].code;
    row = NoCorrectionRow;
  }
  dialog.SelectRow(IDC_CORRECTION_LIST, row);
  return true;
}

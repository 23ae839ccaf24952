/*
 * Reads the month, the chosen day and, if asked, the year from neighbouring lists, then refills
 * the day list and chooses a day again.
 */
#include "ui/day_list.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr const char* PlainDayFormat = "%d";
constexpr const char* DayFormat = "%d日";

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int month, bool leap) {
  switch (month) {
    case 2: return leap ? 29 : 28;
    case 4: case 6: case 9: case 11: return 30;
    default: return 31;  // also when no month is chosen
  }
}

}  // namespace

void RebuildDayList(Dialog& dialog, int monthListId, bool plainNumbers, bool withYear) {
  const int dayListId = monthListId + 1;
  // Indices are taken as their low bytes: an empty list (-1) gives 0 here.
  const uint8_t month = static_cast<uint8_t>(dialog.SelectedRow(monthListId) + 1);
  // Read before ClearRows, which takes the selection away with the rows.
  const uint8_t oldDay = static_cast<uint8_t>(dialog.SelectedRow(dayListId) + 1);
  bool leap = true;
  // With no year chosen, -1 becomes 255 and the year 2255, no leap year, so February gets 28 days.
  if (withYear) leap = IsLeapYear(2000 + static_cast<uint8_t>(dialog.SelectedRow(monthListId - 1)));
  const int days = DaysInMonth(month, leap);

  dialog.ClearRows(dayListId);
  char text[16];
  for (int day = 1; day <= days; ++day) {
    std::snprintf(text, sizeof text, plainNumbers ? PlainDayFormat : DayFormat, day);
    dialog.InsertRow(dayListId, day - 1, text);
  }
  if (oldDay == 0) return;
  // Day 31 in a February of 29 days becomes row 28, the 29th.
  dialog.SelectRow(dayListId, oldDay <= days ? oldDay - 1 : days - 1);
}

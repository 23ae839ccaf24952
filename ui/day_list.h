// Refills a day list for the month chosen in the list beside it.
#pragma once

#include "ui/dialog.h"

// The day list is the control monthListId + 1, the year list monthListId − 1
// (read only withYear; without it February has 29 days). Rows are "%d" with
// plainNumbers, else "%d日". The chosen day is kept when the month has it,
// else the last day is chosen; an empty day list stays empty.
void RebuildDayList(Dialog& dialog, int monthListId, bool plainNumbers, bool withYear);

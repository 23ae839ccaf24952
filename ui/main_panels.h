// The main window's two panels: the schedule panel shows one ScheduleBlock of
// the ScheduleTable at a time, the external-input panel the ExternalInputBlock.
// The panels keep no state: a list row's index is the stored value (value − 1
// for months, days and the threshold), and the records are the only store.
#pragma once

#include <cstdint>

#include "settings/records.h"
#include "ui/dialog.h"

// Fills every list for the model in g_appConfig and sets all six records unset.
void FillMainLists(Dialog& window);

// Shows ScheduleTable[n] (n 0-4); lists the model fixes are left alone.
void ShowSchedule(Dialog& window, uint8_t n);
void ShowExternalInputs(Dialog& window);

// Builds the block the panel shows; true when it differs from ScheduleTable[n].
bool GatherSchedule(Dialog& window, uint8_t n, ScheduleBlock& out);
// True when the panel passed validation and was stored as ScheduleTable[n].
bool CommitSchedule(Dialog& window, uint8_t n);
// True when the panel passed validation and was stored as the ExternalInputBlock.
bool GatherExternalInputs(Dialog& window);

void SetScheduleEnabled(Dialog& window, bool enable);
void SetStepEnabled(Dialog& window, int step, bool enable);
void SetTimeBandEnabled(Dialog& window, int checkBox, int firstList, bool enable);

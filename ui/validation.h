// The rules as the main window applies them: the first failing rule is shown
// in a "設定エラー" box owned by mainWindow and the result is false; nothing
// is changed either way.
#pragma once

#include "settings/records.h"
#include "ui/dialog.h"

// gathered: the panel's block for schedule n (0-4); the other schedules are
// taken from g_scheduleTable, the threshold from the external-input panel.
bool ValidateSchedule(Dialog& mainWindow, const ScheduleBlock& gathered, int n);
bool ValidateExternalInputs(Dialog& mainWindow, const ExternalInputBlock& gathered);

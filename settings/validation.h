// The checks an edited schedule or external-input block must pass before it
// is stored. The first failing rule is reported in a box owned by mainWindow
// and the result is false; nothing is changed either way.
#pragma once

#include "settings/records.h"
#include "ui/dialog.h"

// gathered: the panel's block for schedule n (0-4); the other schedules are
// taken from g_scheduleTable.
bool ValidateSchedule(Dialog& mainWindow, const ScheduleBlock& gathered, int n);
bool ValidateExternalInputs(Dialog& mainWindow, const ExternalInputBlock& gathered);

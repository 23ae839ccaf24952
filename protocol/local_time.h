// The PC's local time, read in one place for the date/time dialog and for
// dimctl's clock setting: GetLocalTime on Windows, localtime_r elsewhere.
#pragma once

#include "protocol/commands.h"

// secondsAhead: the time that many seconds from now.
SystemTime LocalTime(int secondsAhead = 0);

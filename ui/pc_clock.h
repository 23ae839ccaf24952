// The PC's local time, as the date/time dialog reads it; tests replace it.
#pragma once

#include "protocol/commands.h"

using PcClock = SystemTime (*)();

SystemTime PlatformLocalTime();  // GetLocalTime on Windows
extern PcClock g_pcClock;        // PlatformLocalTime unless a test set another

// The PC's local time as the date/time dialog reads it; tests replace it.
#pragma once

#include "protocol/local_time.h"

using PcClock = SystemTime (*)();

extern PcClock g_pcClock;  // protocol's LocalTime unless a test set another

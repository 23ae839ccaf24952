/*
 * Points the replaceable clock at LocalTime by default.
 */
#include "ui/pc_clock.h"

// Must capture nothing to convert to a plain function pointer.
PcClock g_pcClock = [] { return LocalTime(); };

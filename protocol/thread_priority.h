// Thread priorities through the platform: the watchdog runs time-critical,
// the serial reader above normal.
#pragma once

enum class ThreadPriority { Normal, AboveNormal, TimeCritical };

// Applies to the calling thread, so a thread sets its own at its start.
// Best effort: false when the platform refused, which nothing relies on.
bool SetCurrentThreadPriority(ThreadPriority priority);

/*
 * Maps the requested priority to a Win32 level, normal by default, and applies it to the calling
 * thread alone.
 */
#include "protocol/thread_priority.h"

#include <windows.h>

bool SetCurrentThreadPriority(ThreadPriority priority) {
  int value = THREAD_PRIORITY_NORMAL;
  if (priority == ThreadPriority::AboveNormal) value = THREAD_PRIORITY_ABOVE_NORMAL;
  if (priority == ThreadPriority::TimeCritical) value = THREAD_PRIORITY_TIME_CRITICAL;
  return SetThreadPriority(GetCurrentThread(), value) != 0;
}

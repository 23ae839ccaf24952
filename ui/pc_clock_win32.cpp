/*
 * Copies GetLocalTime's result bytewise, so SystemTime must keep SYSTEMTIME's field order.
 */
#include <windows.h>

#include <cstring>

#include "ui/pc_clock.h"

SystemTime PlatformLocalTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  SystemTime out;
  static_assert(sizeof out == sizeof now);
  std::memcpy(&out, &now, sizeof out);
  return out;
}

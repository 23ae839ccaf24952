#include <windows.h>

#include <cstring>

#include "protocol/local_time.h"

SystemTime LocalTime(int secondsAhead) {
  SYSTEMTIME now;
  if (secondsAhead == 0) {
    GetLocalTime(&now);
  } else {
    // Ahead on the UTC time line, then into local time, so that a change of
    // the clock's offset inside those seconds is the system's to apply.
    FILETIME utc, local;
    GetSystemTimeAsFileTime(&utc);
    ULARGE_INTEGER t;
    t.LowPart = utc.dwLowDateTime;
    t.HighPart = utc.dwHighDateTime;
    t.QuadPart += static_cast<ULONGLONG>(static_cast<LONGLONG>(secondsAhead) * 10000000LL);
    utc.dwLowDateTime = t.LowPart;
    utc.dwHighDateTime = t.HighPart;
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &now)) GetLocalTime(&now);
  }
  SystemTime out;
  static_assert(sizeof out == sizeof now);
  std::memcpy(&out, &now, sizeof out);
  return out;
}

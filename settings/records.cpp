#include "settings/records.h"

#include <cstring>

ScheduleTable g_scheduleTable;
ExternalInputBlock g_externalInputBlock;

void SetUnset(ScheduleBlock& b) { std::memset(&b, UnsetByte, sizeof b); }
void SetUnset(ExternalInputBlock& b) { std::memset(&b, UnsetByte, sizeof b); }

bool SameBytes(const ScheduleBlock& a, const ScheduleBlock& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameBytes(const ExternalInputBlock& a, const ExternalInputBlock& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

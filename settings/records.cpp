/*
 * Keeps the shared records and copies them whole under RecordsLock, which is not recursive: a
 * caller already holding it must not call the Held and Hold functions.
 */
#include "settings/records.h"

#include <cstring>

ScheduleTable g_scheduleTable;
ExternalInputBlock g_externalInputBlock;
std::mutex RecordsLock;

ScheduleBlock HeldSchedule(int index) {
  std::lock_guard<std::mutex> lock(RecordsLock);
  return g_scheduleTable[index];
}

// One lock spans all five schedules, so they show the same moment; separate HeldSchedule calls
// could straddle a HoldSchedule.
ScheduleTable HeldSchedules() {
  std::lock_guard<std::mutex> lock(RecordsLock);
  return g_scheduleTable;
}

ExternalInputBlock HeldExternalInputs() {
  std::lock_guard<std::mutex> lock(RecordsLock);
  return g_externalInputBlock;
}

void HoldSchedule(int index, const ScheduleBlock& block) {
  std::lock_guard<std::mutex> lock(RecordsLock);
  g_scheduleTable[index] = block;
}

void HoldExternalInputs(const ExternalInputBlock& block) {
  std::lock_guard<std::mutex> lock(RecordsLock);
  g_externalInputBlock = block;
}

void SetUnset(ScheduleBlock& b) { std::memset(&b, UnsetByte, sizeof b); }
void SetUnset(ExternalInputBlock& b) { std::memset(&b, UnsetByte, sizeof b); }

bool SameBytes(const ScheduleBlock& a, const ScheduleBlock& b) {
  // Comparing raw memory is exact because the block is made of uint8_t fields without padding.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameBytes(const ExternalInputBlock& a, const ExternalInputBlock& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Settings records that survive the wire unchanged (no 0 % level, which
// comes back as 消灯), different for each seed.
#pragma once

#include "settings/records.h"

namespace link_test {

// Gives 3 to 9 steps two hours apart, so their times ascend; the rest stay unset. Seed 1 gives
// four steps, at 00:01, 02:06, 04:11 and 06:16, in a period starting in month 02.
inline ScheduleBlock MakeSchedule(int seed) {
  ScheduleBlock b;
  SetUnset(b);
  b.period = {NumberToBcd(1 + seed % 12), 0x01, 0x12, 0x31};
  const int steps = 3 + seed % 7;
  for (int i = 0; i < steps; ++i) {
    ScheduleStep& s = b.steps[i];
    s.hour = NumberToBcd(2 * i);
    s.minute = NumberToBcd((5 * i + seed) % 60);
    s.marker = StepMarker;
    // Runs from 1 to 100, never 0, which would not come back unchanged.
    s.ringLevel = static_cast<uint8_t>(1 + (10 * i + seed) % 100);
    const uint8_t globe[3] = {DimOff, DimLinked, static_cast<uint8_t>(50 + seed % 40)};
    s.globeLevel = globe[(i + seed) % 3];
    s.colourSlot = static_cast<uint8_t>((i + seed) % 2);
  }
  return b;
}

inline ExternalInputBlock MakeExternalInputs(int seed) {
  ExternalInputBlock e;
  SetUnset(e);
  e.contactOnLevel = static_cast<uint8_t>(1 + seed % 100);
  // Odd and even seeds cover both special values.
  e.contactOffLevel = seed % 2 ? DimNoSetting : DimOff;
  e.changeThreshold = static_cast<uint8_t>(1 + seed % 20);
  e.dimmingBands[0] = {0x06, NumberToBcd(seed % 60), 0x18, 0x00};
  e.dimmingBands[1] = {0x19, 0x00, 0x23, 0x30};
  e.contactBands[0] = {0x00, 0x00, 0x05, NumberToBcd((seed * 7) % 60)};
  e.contactBands[1] = {0x20, 0x15, 0x22, 0x45};
  return e;
}

// Clears the global records without taking a lock, so call it while no transfer runs. Leftovers
// from an earlier test then cannot pass for records just read.
inline void SetAllUnset() {
  for (ScheduleBlock& b : g_scheduleTable.blocks) SetUnset(b);
  SetUnset(g_externalInputBlock);
}

}  // namespace link_test

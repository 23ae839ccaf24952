// A settings image that shows every part of a report: three enabled
// schedules of which two overlap in March, a full ten-step day, levels of
// every kind, and external-input bands with their levels and threshold.
#pragma once

#include "settings/settings_file.h"

namespace dimctl {

inline SettingsImage ReportFixture() {
  SettingsImage image;
  SetUnset(image);
  ExternalInputBlock& in = image.inputs;
  in.contactOnLevel = 80;
  in.contactOffLevel = DimNoSetting;
  in.changeThreshold = 5;
  in.dimmingBands[0] = {0x09, 0x00, 0x16, 0x59};
  in.contactBands[0] = {0x06, 0x00, 0x08, 0x59};
  in.contactBands[1] = {0x17, 0x00, 0x22, 0x30};

  ScheduleBlock& winter = image.schedules[0];
  winter.period = {0x01, 0x01, 0x03, 0x31};
  winter.steps[0] = {0x05, 0x30, StepMarker, 40, DimOff, ColourSlot1};
  winter.steps[1] = {0x07, 0x00, StepMarker, 100, 60, ColourSlot1};
  winter.steps[2] = {0x12, 0x00, StepMarker, 70, DimLinked, ColourSlot2};
  winter.steps[3] = {0x18, 0x30, StepMarker, 100, 100, ColourSlot2};
  winter.steps[4] = {0x23, 0x00, StepMarker, 20, DimOff, ColourSlot1};

  ScheduleBlock& spring = image.schedules[1];  // overlaps winter from 3月15日
  spring.period = {0x03, 0x15, 0x06, 0x30};
  spring.steps[0] = {0x06, 0x00, StepMarker, 50, 50, ColourSlot1};
  spring.steps[1] = {0x19, 0x00, StepMarker, DimLinked, DimLinked, ColourSlot2};

  ScheduleBlock& autumn = image.schedules[3];  // all ten steps
  const uint8_t times[10][2] = {{0x00, 0x00}, {0x04, 0x30}, {0x06, 0x00}, {0x06, 0x15}, {0x08, 0x00},
                                {0x11, 0x45}, {0x15, 0x00}, {0x17, 0x30}, {0x20, 0x00}, {0x22, 0x45}};
  autumn.period = {0x07, 0x01, 0x12, 0x31};
  for (int i = 0; i < 10; ++i)
    autumn.steps[i] = {times[i][0], times[i][1], StepMarker, static_cast<uint8_t>(10 * i + 5),
                       static_cast<uint8_t>(100 - 9 * i), static_cast<uint8_t>(i % 2)};
  return image;
}

constexpr int ReportFixtureEnabled = 3;  // schedules 1, 2 and 4

}  // namespace dimctl

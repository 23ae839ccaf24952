// Records the tool must take although no panel gathers them so: what the
// device gives back for what it holds (0 % as 消灯, the 0xFD/0xFF codes as
// 102, a step whose colour came as 0xFF with unset levels), parts that are
// off with bytes behind them, and the mixes a short load leaves in a file
// that was saved afterwards (new bytes in front, the old record's 0xFF ones
// behind).
#pragma once

#include <vector>

#include "settings/records.h"
#include "settings/settings_file.h"

struct AcceptedCase {
  const char* name;
  SettingsImage device;  // what the device holds (devsim --load)
  SettingsImage held;    // what the tool holds after opening it or reading the device
};

// Sound records whose every byte comes back from the device as it was sent.
inline SettingsImage AcceptedBase() {
  SettingsImage image;
  SetUnset(image);
  ExternalInputBlock& in = image.inputs;
  in.contactOnLevel = 80;
  in.contactOffLevel = DimNoSetting;
  in.changeThreshold = 10;
  in.dimmingBands[0] = {0x06, 0x00, 0x18, 0x00};
  in.contactBands[0] = {0x09, 0x00, 0x12, 0x00};
  ScheduleBlock& s = image.schedules[0];
  s.period = {0x01, 0x01, 0x03, 0x31};
  s.steps[0] = {0x06, 0x00, StepMarker, 50, 60, ColourSlot1};
  s.steps[1] = {0x18, 0x00, StepMarker, 80, DimOff, ColourSlot2};
  return image;
}

inline std::vector<AcceptedCase> AcceptedCases() {
  std::vector<AcceptedCase> cases;
  // change(device); then fix(held) for what the answer turns it into.
  auto add = [&](const char* name, auto change, auto fix) {
    AcceptedCase c{name, AcceptedBase(), {}};
    change(c.device);
    c.held = c.device;
    fix(c.held);
    cases.push_back(c);
  };
  auto same = [](SettingsImage&) {};
  auto step2 = [](SettingsImage& i) -> ScheduleStep& { return i.schedules[0].steps[2]; };

  add("0 % goes as 0x30 and comes back as 101",
      [&](SettingsImage& i) { step2(i) = {0x20, 0x00, StepMarker, 0, 0, ColourSlot1}; },
      [&](SettingsImage& i) { step2(i).ringLevel = step2(i).globeLevel = DimOff; });
  add("off goes as 0xFE", [&](SettingsImage& i) { step2(i) = {0x20, 0x00, StepMarker, DimOff, DimOff, ColourSlot2}; },
      same);
  add("a step level coded 0xFD comes back as 102",
      [&](SettingsImage& i) { step2(i) = {0x20, 0x00, StepMarker, 0xCD, 0xCD, ColourSlot1}; },
      [&](SettingsImage& i) { step2(i).ringLevel = step2(i).globeLevel = DimLinked; });
  add("linked goes as 0xFF", [&](SettingsImage& i) { step2(i) = {0x20, 0x00, StepMarker, DimLinked, DimLinked, 0}; },
      same);
  add("contact levels 0xFD and 0xFF and threshold 0x30 come back as 102, 102 and 101",
      [](SettingsImage& i) {
        i.inputs.contactOnLevel = DimNoSetting;
        i.inputs.contactOffLevel = UnsetByte;
        i.inputs.changeThreshold = 0;
      },
      [](SettingsImage& i) {
        i.inputs.contactOffLevel = DimNoSetting;
        i.inputs.changeThreshold = DimOff;
      });
  add("a colour character 0xFF unsets the levels whatever codes came",
      [&](SettingsImage& i) { step2(i) = {0x20, 0x00, StepMarker, 50, 60, UnsetByte}; },
      [&](SettingsImage& i) { step2(i).ringLevel = step2(i).globeLevel = UnsetByte; });
  add("a schedule that is off with later bytes set",
      [](SettingsImage& i) {
        ScheduleBlock& b = i.schedules[1];
        b.period = {UnsetByte, 0x01, 0x12, 0x31};
        b.steps[0] = {0x07, 0x00, StepMarker, 40, 40, ColourSlot1};
        b.steps[1] = {0x9A, 0x00, 0x41, 50, 50, ColourSlot2};
      },
      same);
  add("a step that is off with later bytes set",
      [&](SettingsImage& i) { step2(i) = {UnsetByte, 0x30, StepMarker, 50, 50, ColourSlot2}; }, same);
  add("a band that is off with later bytes set",
      [](SettingsImage& i) { i.inputs.dimmingBands[1] = {UnsetByte, 0x30, 0x12, 0x00}; }, same);
  add("short load: a period whose end is unset",
      [](SettingsImage& i) { i.schedules[2].period = {0x04, 0x01, UnsetByte, UnsetByte}; }, same);
  add("short load: a step with its time alone",
      [&](SettingsImage& i) { step2(i) = {0x20, 0x30, UnsetByte, UnsetByte, UnsetByte, UnsetByte}; }, same);
  add("short load: a step whose minute is unset",
      [&](SettingsImage& i) { step2(i) = {0x20, UnsetByte, StepMarker, 50, 50, ColourSlot1}; }, same);
  add("short load: unset levels before a set colour",
      [&](SettingsImage& i) { step2(i) = {0x20, 0x00, StepMarker, UnsetByte, UnsetByte, ColourSlot2}; },
      [&](SettingsImage& i) { step2(i).ringLevel = step2(i).globeLevel = DimLinked; });
  add("short load: a band whose end is unset",
      [](SettingsImage& i) { i.inputs.contactBands[1] = {0x17, 0x00, UnsetByte, UnsetByte}; }, same);
  return cases;
}

// Settings images the dimctl tests start from.
#pragma once

#include "settings/settings_file.h"

namespace dimctl {

inline SettingsImage Blank() {
  SettingsImage image;
  SetUnset(image);
  return image;
}

// Schedule 1 from 03-01 to 03-31 with two steps; contact band 1 with its
// levels; dimming band 1 with a threshold. It passes every rule.
inline SettingsImage Sound() {
  SettingsImage image = Blank();
  image.inputs.contactBands[0] = {0x09, 0x00, 0x17, 0x30};
  image.inputs.contactOnLevel = 80;
  image.inputs.contactOffLevel = DimNoSetting;
  image.inputs.dimmingBands[0] = {0x06, 0x00, 0x18, 0x00};
  image.inputs.changeThreshold = 10;
  image.schedules[0].period = {0x03, 0x01, 0x03, 0x31};
  image.schedules[0].steps[0] = {0x08, 0x05, StepMarker, 50, DimOff, ColourSlot2};
  image.schedules[0].steps[1] = {0x18, 0x00, StepMarker, DimLinked, DimLinked, ColourSlot1};
  return image;
}

// A controller of a luminaire without a globe part (model 0), as it holds
// its schedule: the globe levels unset, two steps on.
inline SettingsImage NoGlobeHeld() {
  SettingsImage image = Blank();
  image.schedules[0].period = {0x04, 0x01, 0x09, 0x30};
  image.schedules[0].steps[0] = {0x06, 0x00, StepMarker, 100, UnsetByte, ColourSlot1};
  image.schedules[0].steps[1] = {0x18, 0x00, StepMarker, 70, UnsetByte, ColourSlot1};
  return image;
}

// The same schedule as the setting tool saves it for model 0, whose globe
// list holds "－－" alone (stored as 消灯), with a marker a device left in
// step 3: it differs from NoGlobeHeld in bytes no panel of model 0 shows.
inline SettingsImage NoGlobeSaved() {
  SettingsImage image = NoGlobeHeld();
  image.schedules[0].steps[0].globeLevel = DimOff;
  image.schedules[0].steps[1].globeLevel = DimOff;
  image.schedules[0].steps[2].marker = 0x41;
  return image;
}

}  // namespace dimctl

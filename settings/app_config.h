// The start-up choices, read by the link, the panels and the dialogs.
#pragma once

#include <cstdint>

#include "settings/records.h"

struct AppConfig {
  void* instance;            // module handle of the running tool
  uint8_t comPort;           // 1-10 once the start-up dialog has ended
  uint8_t model;             // LuminaireModel
  int32_t globeColourCount;  // 1 or 2; 0 until a globe model was picked
  int32_t globeColours[2];   // GlobeColour, indexed by GlobeColourSlot
  int32_t secondsDisplay;    // 1: the device clock is shown with seconds
  int32_t verifyWrite;       // 1: a full write is read back and compared (opt-in)
};

extern AppConfig g_appConfig;

// The device's contents to and from an *.SDT settings file (the
// ExternalInputBlock, then the five schedules; 384 bytes).
#pragma once

#include <string>

#include "tools/devsim/device.h"

namespace devsim {

// The device then holds what a write of the file would leave (LoadAsWritten),
// so it reads back as written. False with a reason when the file cannot be
// read or holds fewer than 384 bytes; the device is then left unchanged.
// Bytes after the 384th are ignored. A save is byte for byte.
bool LoadSettingsImage(const std::string& path, SimulatedDevice& device, std::string& error);
bool SaveSettingsImage(const std::string& path, const SimulatedDevice& device, std::string& error);

}  // namespace devsim

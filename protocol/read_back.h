// What a full read returns from a device that stored a full write: the wire
// codes do not carry every value both ways (a level of 0 % comes back as
// 消灯, an unset contact level as 102, the bytes a frame leaves out as 0xFF),
// so a written image is compared with a read one through this.
#pragma once

#include "settings/settings_file.h"

SettingsImage AsReadBack(const SettingsImage& written);

// While a write is read back to be checked, the blocks the device answers
// are kept in an image of their own instead of the held records, so what
// the user holds (a commit or a file opened meanwhile included) is never
// replaced by the device's forms of it. Begin and end on the main thread;
// the worker keeps each decoded block through KeepRead*.
void BeginReadBack();  // every block of the image unset
void EndReadBack();
SettingsImage ReadBackImage();
void KeepReadSchedule(int index, const ScheduleBlock& block);  // index 0-4
void KeepReadExternalInputs(const ExternalInputBlock& block);

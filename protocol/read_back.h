// What a full read returns from a device that stored a full write: the wire
// codes do not carry every value both ways (a level of 0 % comes back as
// 消灯, an unset contact level as 102, the bytes a frame leaves out as 0xFF),
// so a written image is compared with a read one through this.
#pragma once

#include "settings/settings_file.h"

SettingsImage AsReadBack(const SettingsImage& written);

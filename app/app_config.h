// The INI settings beside the start-up choices, and where the INI file is.
#pragma once

#include <string>

#include "settings/app_config.h"

// [SYSINF] TRACEFILE: the file the wire trace goes to; empty (no key) for no
// trace, which is the default.
extern std::string g_traceFile;

constexpr int IniPathSize = 256;
constexpr const char* IniFileName = "\\KRV_PZ_Mnt.ini";

// Writes the INI path into buffer; false (and an empty buffer) when the
// executable's directory is too long to leave room for the name.
bool IniFilePath(char* buffer, int size);
void LoadIniSettings();

// The parts of the INI reading that do not depend on where the tool runs, so
// that they can be tried on any path.
#pragma once

// Builds the INI path beside the executable at exePath, whose directories are
// separated by separator. False, and an empty buffer, when exePath has no
// directory or the directory leaves no room for the name in size bytes.
// isLeadByte, when given, tells the first bytes of double-byte characters,
// whose second byte may equal the separator (Shift-JIS 表 is 0x95 0x5C).
bool IniPathBeside(const char* exePath, char separator, char* buffer, int size,
                   bool (*isLeadByte)(unsigned char) = nullptr);

// Sets the seconds-display and verify-write flags from the INI file at iniPath; null means
// there is no INI file to read.
void LoadIniSettingsFrom(const char* iniPath);

// The platform's profile reader: the value of key in section, at most size-1
// characters, or fallback when the file, section or key is missing.
void ReadProfileText(const char* section, const char* key, const char* fallback, char* value, int size,
                     const char* iniPath);

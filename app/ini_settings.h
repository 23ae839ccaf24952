// The parts of the INI reading that do not depend on where the tool runs, so
// that they can be tried on any path.
#pragma once

#include <string>

// Builds the INI path beside the executable at exePath, whose directories are
// separated by separator. False, and an empty buffer, when exePath has no
// directory or the directory leaves no room for the name in size bytes.
// isLeadByte, when given, tells the first bytes of double-byte characters,
// whose second byte may equal the separator (Shift-JIS 表 is 0x95 0x5C).
bool IniPathBeside(const char* exePath, char separator, char* buffer, int size,
                   bool (*isLeadByte)(unsigned char) = nullptr);

// A path named in the INI file: a relative one is taken in the folder the
// INI file lies in (the executable's), as the INI file itself is found, and
// not in whatever the working directory happens to be. An absolute or rooted
// one is kept. separator and isLeadByte as for IniPathBeside; with '\\' a
// drive ("C:") or a leading '/' also make a path absolute or rooted.
std::string PathBesideIni(const char* iniPath, const std::string& path, char separator,
                          bool (*isLeadByte)(unsigned char) = nullptr);

// The same with the platform's separator and double-byte characters.
std::string PlatformPathBesideIni(const char* iniPath, const std::string& path);

// Sets the seconds-display and verify-write flags from the INI file at iniPath; null means
// there is no INI file to read.
void LoadIniSettingsFrom(const char* iniPath);

// The platform's profile reader: the value of key in section, at most size-1
// characters, or fallback when the file, section or key is missing.
void ReadProfileText(const char* section, const char* key, const char* fallback, char* value, int size,
                     const char* iniPath);

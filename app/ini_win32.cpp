#include <windows.h>

#include "app/app_config.h"
#include "app/ini_settings.h"

bool IniFilePath(char* buffer, int size) {
  char exe[IniPathSize];
  const DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
  // A full buffer means the path was cut, and its last backslash may not be
  // the one before the file name.
  if (n == 0 || n >= sizeof exe) {
    if (size > 0) buffer[0] = '\0';
    return false;
  }
  return IniPathBeside(exe, '\\', buffer, size);
}

void ReadProfileText(const char* section, const char* key, const char* fallback, char* value, int size,
                     const char* iniPath) {
  GetPrivateProfileStringA(section, key, fallback, value, static_cast<DWORD>(size), iniPath);
}

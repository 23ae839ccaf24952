/*
 * Supplies the INI path and the profile reader through POSIX calls and ReadIniValue. No lead-byte
 * test is passed on, so each '/' byte counts as a separator.
 */
#include <unistd.h>

#include <cstring>
#include <string>

#include "app/app_config.h"
#include "app/ini_reader.h"
#include "app/ini_settings.h"

bool IniFilePath(char* buffer, int size) {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof exe)) {  // unknown, or cut short
    if (size > 0) buffer[0] = '\0';
    return false;
  }
  // readlink writes no terminator; the check above keeps index n inside the buffer.
  exe[n] = '\0';
  return IniPathBeside(exe, '/', buffer, size);
}

std::string PlatformPathBesideIni(const char* iniPath, const std::string& path) {
  return PathBesideIni(iniPath, path, '/');
}

void ReadProfileText(const char* section, const char* key, const char* fallback, char* value, int size,
                     const char* iniPath) {
  if (size <= 0) return;
  const std::string text = ReadIniValue(iniPath, section, key, fallback);
  // With size 256 a value of 300 characters is cut to 255.
  const size_t n = text.size() < static_cast<size_t>(size) ? text.size() : static_cast<size_t>(size - 1);
  std::memcpy(value, text.data(), n);
  value[n] = '\0';
}

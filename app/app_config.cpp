/*
 * Finds the INI file beside the executable and loads its settings into g_appConfig and
 * g_traceFile. LoadIniSettings gets the path from the platform's IniFilePath and hands it, or
 * null, to LoadIniSettingsFrom, which reads the keys through ReadProfileText. IniPathBeside and
 * PathBesideIni both cut a path where LastSeparator says.
 */
#include "app/app_config.h"

#include <cstring>

#include "app/ini_settings.h"

std::string g_traceFile;

namespace {

// The last separator in path, or null; the second byte of a double-byte
// character is none.
const char* LastSeparator(const char* path, char separator, bool (*isLeadByte)(unsigned char)) {
  const char* cut = nullptr;
  for (const char* c = path; *c != '\0'; ++c) {
    // A lead byte right before the terminator is not skipped over: the two steps would carry c
    // past the end of the string.
    if (isLeadByte != nullptr && isLeadByte(static_cast<unsigned char>(*c)) && c[1] != '\0') {
      ++c;  // the trail byte is no separator
    } else if (*c == separator) {
      cut = c;
    }
  }
  return cut;
}

}  // namespace

bool IniPathBeside(const char* exePath, char separator, char* buffer, int size,
                   bool (*isLeadByte)(unsigned char)) {
  if (size <= 0) return false;
  buffer[0] = '\0';
  const char* cut = LastSeparator(exePath, separator, isLeadByte);
  if (cut == nullptr) return false;
  const size_t directory = static_cast<size_t>(cut - exePath);
  const size_t name = std::strlen(IniFileName);  // with its leading separator
  // For "/opt/t/tool" the directory is 6 characters and the name 15, so with the terminator 22
  // bytes are needed.
  if (directory + name + 1 > static_cast<size_t>(size)) return false;
  std::memcpy(buffer, exePath, directory);
  std::memcpy(buffer + directory, IniFileName, name + 1);
  // IniFileName begins with a backslash; this puts the caller's separator in its place.
  buffer[directory] = separator;
  return true;
}

std::string PathBesideIni(const char* iniPath, const std::string& path, char separator,
                          bool (*isLeadByte)(unsigned char)) {
  const bool windows = separator == '\\';
  if (path.empty() || path[0] == separator || (windows && path[0] == '/')) return path;
  const bool letter = (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
  if (windows && path.size() >= 2 && letter && path[1] == ':') return path;
  const char* cut = LastSeparator(iniPath, separator, isLeadByte);
  // The + 1 keeps the separator: "/opt/t/x.ini" and "a.log" give "/opt/t/a.log".
  return cut == nullptr ? path : std::string(iniPath, static_cast<size_t>(cut - iniPath) + 1) + path;
}

namespace {

// 1 when the key's text is exactly "TRUE", else (and without a file) 0.
int32_t TrueFlag(const char* key, const char* iniPath) {
  char value[256] = "FALSE";
  if (iniPath != nullptr) ReadProfileText("SYSINF", key, "FALSE", value, sizeof value, iniPath);
  return std::strcmp(value, "TRUE") == 0 ? 1 : 0;
}

}  // namespace

void LoadIniSettingsFrom(const char* iniPath) {
  g_appConfig.secondsDisplay = TrueFlag("TIMESECDISP", iniPath);
  g_appConfig.verifyWrite = TrueFlag("VERIFYWRITE", iniPath);
  char trace[256] = "";
  if (iniPath != nullptr) ReadProfileText("SYSINF", "TRACEFILE", "", trace, sizeof trace, iniPath);
  // Without an INI file trace stays empty, so a null iniPath does not get as far as the path call.
  g_traceFile = trace[0] != '\0' ? PlatformPathBesideIni(iniPath, trace) : "";
}

void LoadIniSettings() {
  char path[IniPathSize];
  LoadIniSettingsFrom(IniFilePath(path, IniPathSize) ? path : nullptr);
}

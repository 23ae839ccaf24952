#include <windows.h>

#include <vector>

#include "app/app_config.h"
#include "app/ini_settings.h"

namespace {

bool AnsiLeadByte(unsigned char c) { return IsDBCSLeadByte(c) != 0; }

// Room for any module path: a long file name must not hide a directory short
// enough for the INI path.
constexpr DWORD ModulePathSize = 32768;

}  // namespace

bool IniFilePath(char* buffer, int size) {
  std::vector<char> exe(ModulePathSize);
  const DWORD n = GetModuleFileNameA(nullptr, exe.data(), ModulePathSize);
  // A full buffer means the path was cut, and its last backslash may not be
  // the one before the file name.
  if (n == 0 || n >= ModulePathSize) {
    if (size > 0) buffer[0] = '\0';
    return false;
  }
  return IniPathBeside(exe.data(), '\\', buffer, size, AnsiLeadByte);
}

std::string PlatformPathBesideIni(const char* iniPath, const std::string& path) {
  return PathBesideIni(iniPath, path, '\\', AnsiLeadByte);
}

void ReadProfileText(const char* section, const char* key, const char* fallback, char* value, int size,
                     const char* iniPath) {
  GetPrivateProfileStringA(section, key, fallback, value, static_cast<DWORD>(size), iniPath);
}

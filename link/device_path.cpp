/*
 * Converts between port numbers, COM names and native device paths. NativeDevicePath reads the
 * number with ComPortOf and then looks in the table that SetDevicePathForPort fills; pathsMutex
 * guards that table for both.
 */
#include "link/device_path.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {

constexpr const char* ComPrefix = "\\\\.\\COM";

std::mutex pathsMutex;
std::map<unsigned, std::string>& Paths() {
  static std::map<unsigned, std::string> paths;
  return paths;
}

// The port number of "\\.\COMn", or 0 when the path is not of that form.
unsigned ComPortOf(const char* path) {
  const size_t prefix = std::strlen(ComPrefix);
  if (std::strncmp(path, ComPrefix, prefix) != 0) return 0;
  unsigned port = 0;
  const char* p = path + prefix;
  // Refusing a leading zero also refuses COM0, which leaves 0 free to mean "no COM name".
  if (*p < '1' || *p > '9') return 0;
  for (; *p; ++p) {
    // The limit is tested before the next digit is added, so port cannot pass 1,000,009 and does
    // not overflow.
    if (*p < '0' || *p > '9' || port > 100000) return 0;
    port = port * 10 + static_cast<unsigned>(*p - '0');
  }
  return port;
}

}  // namespace

bool FormatComPath(unsigned port, char* buffer, size_t size) {
  const int n = std::snprintf(buffer, size, "%s%u", ComPrefix, port);
  // snprintf returns the length the full text needs, so n >= size means it was cut.
  return n > 0 && static_cast<size_t>(n) < size;
}

void SetDevicePathForPort(unsigned port, const char* path) {
  std::lock_guard<std::mutex> lock(pathsMutex);
  if (path == nullptr || *path == '\0') {
    Paths().erase(port);
  } else {
    Paths()[port] = path;
  }
}

std::string NativeDevicePath(const char* path) {
  const unsigned port = ComPortOf(path);
  // Other paths, such as "/dev/ttyUSB0", are returned unchanged.
  if (port == 0) return path;
  {
    std::lock_guard<std::mutex> lock(pathsMutex);
    auto it = Paths().find(port);
    if (it != Paths().end()) return it->second;
  }
  if (const char* env = std::getenv("DIM_SERIAL_PATH"); env != nullptr && *env != '\0') return env;
  return "/dev/ttyS" + std::to_string(port - 1);
}

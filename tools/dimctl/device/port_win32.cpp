#include <cctype>

#include "tools/dimctl/device/session.h"

namespace dimctl {

// COMn of any number goes through \\.\COMn (COM10 and up need it).
std::string DevicePathOf(const std::string& port) {
  if (port.size() > 3 && std::toupper(static_cast<unsigned char>(port[0])) == 'C' &&
      std::toupper(static_cast<unsigned char>(port[1])) == 'O' &&
      std::toupper(static_cast<unsigned char>(port[2])) == 'M')
    return "\\\\.\\COM" + port.substr(3);
  return port;
}

std::string PortOpenAdvice(const std::string&, Lang) { return {}; }

}  // namespace dimctl

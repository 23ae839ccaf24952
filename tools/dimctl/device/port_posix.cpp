#include <cerrno>
#include <cstring>

#include "tools/dimctl/device/session.h"
#include "tools/dimctl/device/texts.h"

namespace dimctl {

// A tty path as it is: /dev/ttyUSB0, /dev/ttyS0, a pty.
std::string DevicePathOf(const std::string& port) { return port; }

// Serial ports belong to the dialout group on Debian and its kin.
std::string PortOpenAdvice(const std::string& reason, Lang lang) {
  return reason == std::strerror(EACCES) ? texts::DialoutCheck.In(lang) : std::string();
}

}  // namespace dimctl

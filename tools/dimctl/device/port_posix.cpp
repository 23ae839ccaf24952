#include <cerrno>
#include <cstring>

#include "tools/dimctl/device/session.h"
#include "tools/dimctl/device/texts.h"

namespace dimctl {

// A tty path as it is: /dev/ttyUSB0, /dev/ttyS0, a pty.
std::string DevicePathOf(const std::string& port) { return port; }

// Serial ports belong to the dialout group on Debian and its kin; a port
// that is not there at all is a name or a cable, never another program.
std::string PortOpenAdvice(const std::string& reason, Lang lang) {
  if (reason == std::strerror(EACCES)) return texts::DialoutCheck.In(lang);
  if (reason == std::strerror(ENOENT)) return texts::NoSuchPortCheck.In(lang);
  return {};
}

}  // namespace dimctl

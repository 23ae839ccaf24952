#include "tools/dimctl/device_session.h"

namespace dimctl {

// A tty path as it is: /dev/ttyUSB0, /dev/ttyS0, a pty.
std::string DevicePathOf(const std::string& port) { return port; }

}  // namespace dimctl

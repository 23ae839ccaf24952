/*
 * Copies the name unchanged and cannot fail: POSIX paths are bytes.
 */
#include "tools/dimctl/platform/path_text.h"

namespace dimctl {

bool PathText(const std::string& utf8, std::string& path) {
  path = utf8;
  return true;
}

}  // namespace dimctl

// A name from a site file (UTF-8) as the file calls take it: itself, on
// Windows in the ANSI code page, where the narrow calls read it.
#pragma once

#include <string>

namespace dimctl {

// False when the name has a character the code page cannot hold.
bool PathText(const std::string& utf8, std::string& path);

}  // namespace dimctl

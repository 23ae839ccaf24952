// One line added to the end of a file with one write, then flushed: an
// interrupted run leaves whole lines, and two runs never interleave within one.
#pragma once

#include <string>

namespace dimctl {

// False when the file cannot be opened or the line was not written whole.
bool AppendLine(const std::string& path, const std::string& line);

}  // namespace dimctl

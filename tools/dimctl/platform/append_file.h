// One line added to the end of a file with one write, then flushed: an
// interrupted run leaves whole lines, and two runs never interleave within one.
#pragma once

#include <string>

namespace dimctl {

// False when the file cannot be opened or the line was not written whole and
// flushed; then the file is cut back to the length it had, so a full disk
// leaves no half line. Appenders take turns (a lock on the file while each
// adds its line). A file that does not end in a line break (a line cut short
// by an older program or by hand) gets the line on a new line of its own.
bool AppendLine(const std::string& path, const std::string& line);

}  // namespace dimctl

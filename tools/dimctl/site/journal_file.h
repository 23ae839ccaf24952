// A site's journal read line by line: a journal of years is far larger than
// any text file read whole.
#pragma once

#include <functional>
#include <string>

namespace dimctl {

enum class JournalFile { Missing, Read, Unreadable };

// Each line of the file at path, without its newline, to take; a last line
// without its newline too (whole or cut), an empty one not. Missing: never
// journalled; Unreadable: there but it cannot be read.
JournalFile ReadJournalLines(const std::string& path, const std::function<void(const std::string& line)>& take);

}  // namespace dimctl

// A controller's name, which names its backup file <name>.SDT: what Linux,
// Windows and macOS each allow in a file name, and which names are one file
// where the file system ignores case.
#pragma once

#include <string>

#include "tools/dimctl/files/labels.h"

namespace dimctl {

// Why the name cannot be a backup file's on one of the systems, or "":
// characters Windows refuses, controls, invisible and direction characters,
// a trailing dot or space, a Windows device name (also with an extension),
// and <name>.SDT past 255 bytes of UTF-8 (the limit of Linux and macOS,
// and never looser than Windows' 255 UTF-16 units): a site goes from one
// system to the other.
std::string NameFault(const std::string& name, Lang lang);

// The name with its case folded as NTFS and macOS fold it, so that two names
// with one key are one file there: ASCII, Latin-1, Latin Extended-A, Greek,
// Cyrillic and the full-width Latin letters. Not normalised (é and e with a
// combining accent stay two).
std::string NameKey(const std::string& name);

// The code point a folded one, for the letters above; others as they are.
char32_t FoldCase(char32_t c);

}  // namespace dimctl

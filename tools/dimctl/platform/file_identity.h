// Whether two names lead to one file, however they spell it ("dir/./name",
// a symbolic or a hard link): the same device and inode, on Windows the same
// volume serial and file index.
#pragma once

#include <string>

namespace dimctl {

// False when either file is missing or cannot be asked.
bool SameFile(const std::string& a, const std::string& b);

// A text that every name of one existing file gives (its device and inode),
// for finding one file among many names; false when the file is missing or
// cannot be asked. On Windows always false: asking means opening, and a
// serial device opens for one program at a time.
bool FileKey(const std::string& path, std::string& key);

// What a name stands for, asked without opening it: an open of a FIFO waits
// for a writer, one of a terminal may wait for its carrier.
enum class FileKind { Missing, Regular, Folder, Other };
FileKind KindOf(const std::string& path);

// Whether the path names a folder that exists.
bool IsFolder(const std::string& path);

// Makes one folder: Made, or Exists when a folder of that name was there
// already, else Failed. The path in the file calls' own spelling.
enum class MadeFolder { Made, Exists, Failed };
MadeFolder MakeFolder(const std::string& path);

// Removes a folder that holds nothing; false when it is not there, not
// empty, or cannot be removed.
bool RemoveEmptyFolder(const std::string& path);

}  // namespace dimctl

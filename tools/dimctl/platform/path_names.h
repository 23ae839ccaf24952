// Paths in the file calls' own spelling (on Windows the ANSI code page), put
// together and taken apart as text: std::filesystem would read them as UTF-8
// there, and brings iostreams into dimctl.exe.
#pragma once

#include <string>

namespace dimctl {

// name beside dir, unless name is absolute.
std::string JoinPath(const std::string& dir, const std::string& name);
// The folder a file goes into: "" for a bare name, "/" or "C:\\" for a root.
std::string FolderOf(const std::string& path);

}  // namespace dimctl

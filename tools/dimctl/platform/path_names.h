// Paths in the file calls' own spelling (on Windows the ANSI code page), put
// together and taken apart as text: std::filesystem would read them as UTF-8
// there, and brings iostreams into dimctl.exe.
#pragma once

#include <string>

namespace dimctl {

// The separator the platform writes ('\\' on Windows, where a path shown
// as C:\site/backups looks broken); both are read on Windows.
extern const char PathSeparator;

// name beside dir, unless name is absolute; separator between them unless
// dir ends in either one already.
std::string JoinPath(const std::string& dir, const std::string& name, char separator);
// ... with the platform's separator.
std::string JoinPath(const std::string& dir, const std::string& name);
// The folder a file goes into: "" for a bare name, "/" or "C:\\" for a root.
std::string FolderOf(const std::string& path);

}  // namespace dimctl

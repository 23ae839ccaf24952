// Whole files of text (JSON): read at once, and written whole or not at all
// through a new file beside the target that is put in its place at the end.
#pragma once

#include <string>

#include "settings/settings_file_io.h"

namespace dimctl {

enum class TextFileError { None, CannotOpen, TooLarge, CannotWrite };

constexpr size_t TextFileLimit = 1 << 20;  // far above any settings text

// TooLarge past limit bytes.
TextFileError ReadTextFile(const std::string& path, std::string& text, SettingsFileIo& io = PlatformFileIo(),
                           size_t limit = TextFileLimit);
TextFileError WriteTextFile(const std::string& path, const std::string& text, SettingsFileIo& io = PlatformFileIo());
// Whether WriteTextFile could put a file at path now (its folder exists and
// takes a new file, the path is free to replace): for a check before slow work.
bool CanWriteTextFile(const std::string& path, SettingsFileIo& io = PlatformFileIo());

}  // namespace dimctl

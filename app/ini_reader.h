// A small reader for INI files, for where the platform has no profile reader.
// It answers like the Windows one: section and key names match without regard
// to case, blanks around names and values do not count, and a value wrapped
// in matching quotation marks loses them.
#pragma once

#include <string>
#include <string_view>

// The value text of key in section, or fallback when the section or key is
// missing.
std::string FindIniValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view fallback);

// The same for the file at path; fallback too when it cannot be read.
std::string ReadIniValue(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view fallback);

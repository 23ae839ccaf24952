// Shift-JIS as Japanese Windows writes it (code page 932), to UTF-8: what a
// spreadsheet program there saves a CSV file in.
#pragma once

#include <string>

namespace dimctl {

// False when the bytes are not CP932 text.
bool Cp932ToUtf8(const std::string& bytes, std::string& utf8);

}  // namespace dimctl

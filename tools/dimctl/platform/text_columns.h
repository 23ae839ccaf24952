// How wide a UTF-8 text stands on a terminal, for tables that line up with
// Japanese in them: East Asian wide characters take two columns.
#pragma once

#include <cstddef>
#include <string>

namespace dimctl {

size_t TextColumns(const std::string& utf8);

// Padded with spaces to `width` columns, on the right (or on the left).
std::string PadColumns(const std::string& utf8, size_t width, bool alignRight = false);

}  // namespace dimctl

// How wide a UTF-8 text stands on a terminal, for tables that line up with
// Japanese in them: East Asian wide characters take two columns.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dimctl {

size_t TextColumns(const std::string& utf8);

// Padded with spaces to `width` columns, on the right (or on the left).
std::string PadColumns(const std::string& utf8, size_t width, bool alignRight = false);

// Rows as lines of a table, two spaces between cells: each cell but a row's
// last padded to the widest such cell of its column. A row's last cell is
// never padded and widens no column, so that a long message may end a row
// that has fewer cells.
std::string LinedUp(const std::vector<std::vector<std::string>>& rows);

}  // namespace dimctl

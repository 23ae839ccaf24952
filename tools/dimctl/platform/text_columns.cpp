/*
 * Measures UTF-8 text in terminal columns and pads table cells by that width, not by their byte
 * count.
 */
#include "tools/dimctl/platform/text_columns.h"

#include <algorithm>
#include <cstdint>

namespace dimctl {

size_t TextColumns(const std::string& text) {
  size_t columns = 0;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length; a stray continuation byte counts as a character of one
    // column. E6 97 A5 has n = 3, keeps 6 from the lead byte, and becomes U+65E5, which is wide.
    const size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n && i + k < text.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                      (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                      (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                      (cp >= 0xFFE0 && cp <= 0xFFE6) || cp >= 0x20000;
    columns += wide ? 2 : 1;
    i += n;
  }
  return columns;
}

std::string PadColumns(const std::string& text, size_t width, bool alignRight) {
  const size_t used = TextColumns(text);
  // Text already wider than width comes back whole; the test keeps the unsigned subtraction from
  // wrapping.
  const std::string pad(width > used ? width - used : 0, ' ');
  return alignRight ? pad + text : text + pad;
}

std::string LinedUp(const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  // Widths need every row, hence two passes. Writing i + 1 < size, not i < size - 1, keeps an
  // empty row from wrapping; it prints as a blank line.
  for (const auto& row : rows)
    for (size_t i = 0; i + 1 < row.size(); ++i) {
      if (widths.size() <= i) widths.resize(i + 1);
      widths[i] = std::max(widths[i], TextColumns(row[i]));
    }
  std::string text;
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) text += i + 1 < row.size() ? PadColumns(row[i], widths[i]) + "  " : row[i];
    text += "\n";
  }
  return text;
}

}  // namespace dimctl

/*
 * Turns the raw bytes of a site file into rows of fields. SiteText settles the encoding and yields
 * UTF-8; ParseCsv then walks such text byte by byte, which is enough because in UTF-8 a comma,
 * quote or line break byte is never part of a longer character. A few flags and two closures,
 * endField and endRow, carry the parser's state from byte to byte. On an error it returns no rows,
 * just the line and the reason.
 */
#include "tools/dimctl/site/csv.h"

#include "tools/dimctl/platform/cp932.h"

namespace dimctl {

bool ValidUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    int more = 0;
    unsigned min = 0, cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      more = 1, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3, min = 0x10000, cp = c & 0x07;
    } else {
      return false;
    }
    // i + more is the index of the character's last byte, so a sequence cut off by the end of the
    // text fails before text[i + k] is read.
    if (i + more >= text.size()) return false;
    for (int k = 1; k <= more; ++k) {
      const unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E3 81 82 goes 0x3, 0xC1, 0x3042.
      cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

bool SiteText(const std::string& bytes, std::string& utf8) {
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
    utf8 = bytes.substr(3);
    return ValidUtf8(utf8);
  }
  // Valid UTF-8 must be tried before CP932, since the same bytes may also decode as CP932, into
  // other characters.
  if (ValidUtf8(bytes)) {
    utf8 = bytes;
    return true;
  }
  return Cp932ToUtf8(bytes, utf8);
}

std::vector<CsvRow> ParseCsv(const std::string& text, CsvError& error) {
  std::vector<CsvRow> rows;
  error = {};
  CsvRow row;
  std::string field;
  int line = 1;
  row.line = 1;
  bool quoted = false;      // inside a quoted field
  bool wasQuoted = false;   // the field began with a quote and it was closed
  bool anything = false;    // the row holds a field or a comma
  auto endField = [&] {
    row.fields.push_back(field);
    field.clear();
    wasQuoted = false;
  };
  auto endRow = [&] {
    if (anything) {
      endField();
      rows.push_back(row);
    }
    row = {};
    field.clear();
    wasQuoted = false;
    anything = false;
    // The callers count the line break before they call endRow, so this is the line on which the
    // next row starts.
    row.line = line;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
          wasQuoted = true;
        }
      } else {
        if (c == '\n') ++line;
        // A CRLF inside a field is kept as the line break it stands for.
        if (!(c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) field += c;
      }
      continue;
    }
    if (c == ',') {
      anything = true;
      endField();
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++line;
      endRow();
    } else if (wasQuoted) {
      // Spaces count as text too: "a" followed by a space and a comma is refused.
      error = {line, texts::TextAfterQuote};
      return {};
    } else if (c == '"' && field.empty()) {
      quoted = true;
      anything = true;
    } else {
      field += c;
      anything = true;
    }
  }
  if (quoted) {
    error = {row.line, texts::QuoteNotClosed};
    return {};
  }
  endRow();
  return rows;
}

}  // namespace dimctl

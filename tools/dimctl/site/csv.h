// The text of a site file: CSV as spreadsheet programs save it (a header row,
// quoted fields that may hold commas, quotes and line breaks, CRLF), in UTF-8
// with or without a BOM or in Shift-JIS (CP932).
#pragma once

#include <string>
#include <vector>

#include "tools/dimctl/site/texts.h"

namespace dimctl {

// The bytes as UTF-8: a BOM is dropped; text that is not valid UTF-8 is read
// as CP932. False when it is neither.
bool SiteText(const std::string& bytes, std::string& utf8);
bool ValidUtf8(const std::string& text);

struct CsvRow {
  int line = 0;  // the file's line on which the row starts, from 1
  std::vector<std::string> fields;
};

struct CsvError {
  int line = 0;  // 0: none
  texts::Text text = {"", ""};
};

// Every row, blank lines left out. A quote that is never closed, or text
// after a closing quote, is an error on the line where it happens.
std::vector<CsvRow> ParseCsv(const std::string& text, CsvError& error);

}  // namespace dimctl

// dimctl site log: the journal in words, a line an event.
#pragma once

#include <string>
#include <vector>

#include "tools/dimctl/command/texts.h"

namespace dimctl {

// "2026-12-26" or "2026-12-26T09:15", a real day and time; false for
// anything else.
bool ParseSince(const std::string& text);

// Which lines are shown, and how wide the padded columns are.
struct LogView {
  std::vector<std::string> names;  // NameKey of each name shown; empty: every name
  std::string since;               // as ParseSince takes it; "" from the first line
  size_t nameWidth = 0, portWidth = 0;
  Lang lang = Lang::Ja;
};

enum class LogLine { Shown, Passed, Skipped };

// One journal line: Shown with its words in text (no newline), Passed when
// the view leaves it out, Skipped when it is not JSON or lacks a key the
// journal has always had (time, name, port, verb, result). interrupted: the
// line is a write's intent that no result followed.
LogLine JournalLineInWords(const std::string& line, const LogView& view, std::string& text, bool interrupted = false);

}  // namespace dimctl

// dimctl report: a settings file as one self-contained HTML page (inline CSS
// and SVG, nothing fetched), printable on A4: the five periods on a year
// strip, a day curve of every enabled schedule, the external-input bands, a
// table of every value, and boxes for the signatures of whoever hands it over.
#pragma once

#include <string>

#include "settings/settings_file.h"
#include "tools/dimctl/labels.h"
#include "tools/dimctl/verbs.h"

namespace dimctl {

struct ReportOptions {
  std::string title;     // UTF-8; empty: the default title
  std::string fileName;  // UTF-8, as the user named the file; empty when read from a port
  std::string port;      // UTF-8: the port the settings were read from, else empty
  std::string deviceVersion;  // the version that device gave, with the port
  std::string date;      // UTF-8, the day the report was made
  Labels labels;         // the model and colours, when given; the language is Japanese
};

// The whole page, UTF-8. Every outside text is escaped.
std::string RenderReport(const SettingsImage& image, const ReportOptions& options);

// Text as HTML text or attribute value; bytes that are no UTF-8 become U+FFFD.
std::string EscapeHtml(const std::string& text);

int RunReport(const Args& args);

}  // namespace dimctl

// A settings file as one self-contained HTML page (inline CSS
// and SVG, nothing fetched), printable on A4: the five periods on a year
// strip, a day curve of every enabled schedule, the external-input bands, a
// table of every value, and boxes for the signatures of whoever hands it over.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "settings/settings_file.h"
#include "tools/dimctl/files/labels.h"

namespace dimctl {

struct ReportOptions {
  std::string title;     // UTF-8; empty: the default title
  std::string fileName;  // UTF-8, as the user named the file; empty when read from a port
  std::string port;      // UTF-8: the port the settings were read from, else empty
  std::string deviceVersion;  // the version that device gave, with the port
  std::string date;      // UTF-8, the day the report was made; "" none (a site's pages name it in running)
  Labels labels;         // the model and colours, when given; the language is Japanese
  // For a page of many reports (a site's):
  std::vector<std::pair<std::string, std::string>> meta;  // more rows of the first page's list, as text
  std::string mark;      // a warning under the title, as text; "" none
  std::string running;   // what the running line names after the title; "" the file or port
  std::string idPrefix;  // before every id, so that they stay unique on the page
  bool signatures = true;  // the stamp boxes at the foot of the first page
};

// The whole page, UTF-8. Every outside text is escaped.
std::string RenderReport(const SettingsImage& image, const ReportOptions& options);

// RenderReport's pieces, for a page that holds more than one report: the head
// with the one stylesheet (moreStyle: CSS of the page's own added), a report's
// first page, its page for each enabled schedule, and the end.
std::string ReportHead(const std::string& title, const char* moreStyle = "");
std::string ReportOverview(const SettingsImage& image, const ReportOptions& options);
std::string ReportSchedulePages(const SettingsImage& image, const ReportOptions& options);
std::string ReportFoot();
// Boxes for the 承認 / 確認 / 作成 stamps of whoever hands the pages over.
std::string SignatureBoxes();
// What the schedule pages' running line shows, as the page pieces of a site use it.
std::string RunningLine(const ReportOptions& options);

// Text as HTML text or attribute value; bytes that are no UTF-8 become U+FFFD.
std::string EscapeHtml(const std::string& text);
// The same text unescaped: UTF-8, U+FFFD for what is none and for control
// characters but tab and newline.
std::string ShownText(const std::string& text);

}  // namespace dimctl

// dimctl site report: a whole site on one self-contained HTML page, A4: a
// table of every controller first, then each controller's settings as
// dimctl report draws them, a page of its own each.
#pragma once

#include <string>
#include <vector>

#include "tools/dimctl/site/run.h"
#include "tools/dimctl/site/site_file.h"

namespace dimctl {

// What a controller was found holding.
enum class SiteState { Holds, Differs, Unread };
SiteState StateOf(const SiteController& c, const ControllerRun& run);

// What the page says of itself, as text.
struct SiteReportText {
  std::string siteName;  // the site file, as the user named it
  std::string made;      // when it was read, ISO 8601
  std::string title;     // on every page; "" the site file's name
};

// The page, UTF-8; runs as ProbeSite gave them, in the site's order. Every
// outside text is escaped.
std::string RenderSiteReport(const Site& site, const std::vector<ControllerRun>& runs, const LastWrites& last,
                             const SiteReportText& text);

// A site's default title: its file's name without folder or extension.
std::string SiteTitleOf(const std::string& sitePath);

}  // namespace dimctl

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

// The page, UTF-8; runs as ProbeSite gave them, in the site's order.
// siteName and made (when it was read) as text; every outside text is escaped.
std::string RenderSiteReport(const Site& site, const std::vector<ControllerRun>& runs, const LastWrites& last,
                             const std::string& siteName, const std::string& made);

}  // namespace dimctl

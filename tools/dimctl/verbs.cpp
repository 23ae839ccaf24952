#include "tools/dimctl/verbs.h"

#include "tools/dimctl/device/verbs.h"
#include "tools/dimctl/files/verbs.h"
#include "tools/dimctl/files/report.h"
#include "tools/dimctl/site/verbs.h"

namespace dimctl {

const std::vector<Verb>& Verbs() {
  static const std::vector<Verb> verbs = {
      {"show", "every setting of a settings file in words", RunShow},
      {"diff", "the fields in which two settings files differ", RunDiff},
      {"export", "a settings file as JSON", RunExport},
      {"import", "a settings file from JSON, checked as the tool checks it", RunImport},
      {"report", "a settings file as a printable HTML page with charts", RunReport},
      {"read", "read the six blocks of a controller into a settings file", ReadVerb},
      {"write", "write a settings file to a controller (--verify reads it back)", WriteVerb},
      {"verify", "compare a controller's six blocks with a settings file", VerifyVerb},
      {"clock", "read or set (--set) a controller's clock", ClockVerb},
      {"correction", "read or set (--set) a controller's monthly time correction", CorrectionVerb},
      {"version", "read a controller's version", VersionVerb},
      {"site", "a site's controllers from a CSV list: check, status, backup, plan, apply, report", SiteVerb},
  };
  return verbs;
}

}  // namespace dimctl

#include "tools/dimctl/verbs.h"

#include <cstdio>

#include "tools/dimctl/command/help.h"
#include "tools/dimctl/device/report_verb.h"
#include "tools/dimctl/device/verbs.h"
#include "tools/dimctl/files/verbs.h"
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


std::string ProgramHelp() {
  std::string text =
      "usage: dimctl VERB [OPTIONS] ...\n"
      "       dimctl VERB --help\n"
      "       dimctl --version\n\n"
      "Works on the setting tool's settings files and on the controllers, from the\n"
      "command line. Results go to stdout, errors and progress to stderr.\n\n"
      "verbs:\n";
  for (const Verb& verb : Verbs()) {
    char line[160];
    std::snprintf(line, sizeof line, "  %-11s %s\n", verb.name, verb.summary);
    text += line;
  }
  text += std::string(
              "\noptions:\n"
              "  -h, --help     this help (dimctl VERB --help: the verb's)\n"
              "  --version      dimctl's version\n\n") +
          StreamsHelp + "\n" + PortsFileHelp +
          "\nexamples:\n"
          "  dimctl diff before.SDT after.SDT\n"
          "  dimctl write --port COM3 --port COM4 site.SDT --verify\n"
          "  dimctl verify --ports street.txt site.SDT --json > verify.json\n\n" +
          ExitStatuses;
  return text;
}

}  // namespace dimctl

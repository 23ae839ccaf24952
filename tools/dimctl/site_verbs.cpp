#include "tools/dimctl/site_verbs.h"

#include "tools/dimctl/console.h"
#include "tools/dimctl/options.h"
#include "tools/dimctl/site_file.h"

namespace dimctl {
namespace {

constexpr const char* SiteUsage =
    "usage: dimctl site check SITE.csv\n"
    "\n"
    "  SITE.csv   a header row (name,port,model,colours,settings[,note]), then a\n"
    "             controller a row; UTF-8 (with or without BOM) or Shift-JIS\n"
    "  check      every row and every settings file it names, no device touched\n";

// The site loaded; every problem on stderr. False when there was one.
bool LoadChecked(const std::string& path, Site& site) {
  const std::vector<SiteProblem> problems = LoadSite(path, site);
  for (const SiteProblem& p : problems) Err(ProblemLine(ArgText(path), p) + "\n");
  return problems.empty();
}

int Check(const Args& args) {
  const CommandLine line = ParseCommandLine(args, {});
  if (line.help) {
    Out(SiteUsage);
    return ExitDone;
  }
  if (!line.error.empty()) return UsageError("site check", line.error, SiteUsage);
  if (line.operands.size() != 1) return UsageError("site check", "give one site file", SiteUsage);
  Site site;
  if (!LoadChecked(line.operands[0], site)) return ExitUsage;
  Out(ArgText(line.operands[0]) + ": " + std::to_string(site.controllers.size()) + " controller(s), no problems\n");
  return ExitDone;
}

}  // namespace

int SiteVerb(const Args& args) {
  if (args.empty()) return UsageError("site", "no site verb given", SiteUsage);
  const std::string& verb = args[0];
  const Args rest(args.begin() + 1, args.end());
  if (verb == "--help" || verb == "-h") {
    Out(SiteUsage);
    return ExitDone;
  }
  if (verb == "check") return Check(rest);
  return UsageError("site", "unknown site verb '" + ArgText(verb) + "'", SiteUsage);
}

}  // namespace dimctl

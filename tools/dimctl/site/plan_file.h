// A site's plan as site plan -o saves it and site apply --plan writes it:
// per controller the SHA-256 of its settings file's image and of what the
// device held when the plan was made, the differences, the clock, and the
// image to write. docs/dimctl-json.md describes the file.
#pragma once

#include <string>
#include <vector>

#include "tools/dimctl/files/diff.h"
#include "tools/dimctl/site/run.h"
#include "tools/dimctl/site/site_file.h"

namespace dimctl {

constexpr const char* PlanFormatName = "dimctl-site-plan/1";

// What apply would do to one controller.
struct PlanChange {
  bool settings = false;  // write the settings file's image
  bool clock = false;     // set the clock
};

struct PlannedController {
  std::string name, port;
  std::string settings;      // as the row names it
  std::string settingsPath;  // resolved against the site file's folder, as UTF-8
  std::string settingsSha;   // of the 384-byte image the settings file loaded as
  std::string result;        // "read", or why it could not be read
  std::string message;
  std::string deviceSha;     // of the image read from the device; "" when not read
  std::vector<Difference> differences;  // the device's side first
  bool setClock = false;
  double drift = 0;          // seconds, the device's clock minus the PC's
  std::string imageHex;      // what to write; "" writes no settings
};

struct SitePlan {
  std::string site;        // the site file as given
  std::string time;        // when it was made
  bool clock = false;      // --clock
  double clockDrift = 30;  // --clock-drift
  int status = 0;          // site plan's exit status
  std::vector<PlannedController> controllers;
};

// The plan of a site that was read: runs and changes, a controller each.
SitePlan MakeSitePlan(const Site& site, const std::vector<ControllerRun>& runs, const std::vector<PlanChange>& changes,
                      bool clock, double clockDrift, int status);
std::string SitePlanJson(const SitePlan& plan);
// site plan --json and -o: the plan on stdout (json) and into output ("" for
// none), written whole; false when it could not be, said on stderr.
bool PutPlan(const SitePlan& plan, const std::string& output, bool json, Lang lang);

// The most a plan of a site of n controllers may take.
size_t PlanFileLimit(size_t controllers);

// A plan's text back; "" or why it is no plan, in lang, after "{shown}: ".
std::string SitePlanFromJson(const std::string& text, const std::string& shown, SitePlan& plan, Lang lang);

// site apply --plan: the file read and matched to the site, whose controllers
// are narrowed to the plan's, the plan's put in the site's order. "" or why
// it is not a plan of this site, in lang.
std::string LoadSitePlan(const std::string& path, Site& site, SitePlan& plan, Lang lang);

// After the backup, for each controller of the narrowed site: why the plan's
// write is not made ("" when it goes ahead): it was not read for the plan, or
// its settings file or the device no longer holds what the plan was made from.
std::vector<std::string> PlanRefusals(const SitePlan& plan, const Site& site, const std::vector<ControllerRun>& runs,
                                      Lang lang);
// 1 when any was refused, else 0.
int RefusedStatus(const std::vector<std::string>& refused);

// Why -o cannot take the plan: it names a file of the site, or cannot be
// written; "" when it can.
std::string PlanOutputProblem(const Site& site, const std::string& output, Lang lang);

}  // namespace dimctl

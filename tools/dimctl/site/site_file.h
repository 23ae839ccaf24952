// A site: the controllers of one park, a row of a CSV file each, with the
// settings file each should hold. Loading it checks every row and every
// settings file it names, without touching a device.
#pragma once

#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "tools/dimctl/files/labels.h"
#include "tools/dimctl/platform/path_names.h"

namespace dimctl {

struct SiteController {
  int line = 0;          // the row's line in the site file
  std::string name;      // usable as a file name
  std::string fileName;  // the name as the file calls take it (on Windows in the ANSI code page)
  std::string port;      // as it opens: a relative device path put beside the site file
  std::string settings;  // the settings file as the row names it
  std::string settingsPath;  // resolved against the site file's folder
  std::string note;
  Labels labels;         // model and colours; the language stays Japanese
  SettingsImage image{};  // the settings file's records, loaded and checked
};

struct SiteProblem {
  int line = 0;         // 0: the file as a whole
  std::string column;   // "" when no one column is meant
  std::string text;
};

struct Site {
  std::string path;  // the site file as given
  std::vector<SiteController> controllers;
};

// The columns of the header row, each under its English or its Japanese
// heading (English in any case), in any order; note alone may be left out.
struct SiteColumn {
  const char* en;
  const char* ja;
};
constexpr SiteColumn SiteColumns[] = {{"name", "名前"},    {"port", "ポート"},         {"model", "機種"},
                                      {"colours", "光色"}, {"settings", "設定ファイル"}, {"note", "備考"}};

// "0"-"2" or the model's row of the start-up list.
bool ParseSiteModel(const std::string& text, int& model);

// The site file's text (already UTF-8), its controllers, and every problem;
// dir is the folder the settings files and device paths are named relative
// to. A row whose every cell is empty or spaces is a spreadsheet's blank row
// and is left out. The problems' texts are in lang (the column names stay as
// the header has them).
std::vector<SiteProblem> ParseSite(const std::string& text, const std::string& dir, Site& site, Lang lang = Lang::Ja);
// The file read and decoded, then ParseSite.
std::vector<SiteProblem> LoadSite(const std::string& path, Site& site, Lang lang = Lang::Ja);


// "north.csv:4: settings: ..." for a message.
std::string ProblemLine(const std::string& sitePath, const SiteProblem& problem);

}  // namespace dimctl

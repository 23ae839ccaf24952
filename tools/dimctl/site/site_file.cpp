#include "tools/dimctl/site/site_file.h"

#include <cctype>
#include <map>
#include <vector>

#include "link/port_url.h"
#include "settings/rules.h"
#include "tools/dimctl/command/options.h"
#include "tools/dimctl/device/job.h"
#include "tools/dimctl/device/session.h"
#include "tools/dimctl/platform/path_text.h"
#include "tools/dimctl/platform/text_file.h"
#include "tools/dimctl/site/csv.h"
#include "tools/dimctl/site/texts.h"

namespace dimctl {
namespace {

using texts::Fill;

std::string Trimmed(const std::string& text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Why a name cannot be a file's name on either system, or "".
std::string NameFault(const std::string& name, Lang lang) {
  if (name.empty()) return texts::NoName.In(lang);
  for (unsigned char c : name) {
    if (c < 0x20 || std::string("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string::npos)
      return Fill(texts::NameBadCharacter.In(lang), {name});
  }
  if (name == "." || name == ".." || name.back() == '.' || name.back() == ' ')
    return Fill(texts::NameDotOrSpace.In(lang), {name});
  // Windows keeps these for its devices, with any extension.
  std::string stem = Lower(name.substr(0, name.find('.')));
  static constexpr const char* Reserved[] = {"con", "prn", "aux", "nul"};
  bool reserved = false;
  for (const char* r : Reserved) reserved = reserved || stem == r;
  if (stem.size() == 4 && (stem.rfind("com", 0) == 0 || stem.rfind("lpt", 0) == 0) && stem[3] >= '1' && stem[3] <= '9')
    reserved = true;
  if (reserved) return Fill(texts::NameOfDevice.In(lang), {name});
  return "";
}

// Colon-separated groups of 1-4 hex digits, each lower-case without leading zeros.
bool HexGroups(const std::string& text, std::vector<std::string>& out) {
  if (text.empty()) return true;
  for (size_t start = 0;;) {
    const size_t colon = text.find(':', start);
    std::string group = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (group.empty() || group.size() > 4) return false;
    for (char& c : group) {
      if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const size_t digit = group.find_first_not_of('0');
    out.push_back(digit == std::string::npos ? "0" : group.substr(digit));
    if (colon == std::string::npos) return true;
    start = colon + 1;
  }
}

// An IPv6 address in one spelling (::1 and 0:0:0:0:0:0:0:1 are one), or ""
// when it is not one this reads (a zone, an embedded IPv4 address): then it
// is compared as written.
std::string Ipv6Key(const std::string& host) {
  const size_t gap = host.find("::");
  std::vector<std::string> head, tail;
  if (gap == std::string::npos) {
    if (!HexGroups(host, head) || head.size() != 8) return "";
  } else if (host.find("::", gap + 1) != std::string::npos || !HexGroups(host.substr(0, gap), head) ||
             !HexGroups(host.substr(gap + 2), tail) || head.size() + tail.size() > 7) {
    return "";
  }
  head.resize(8 - tail.size(), "0");
  head.insert(head.end(), tail.begin(), tail.end());
  std::string key;
  for (const std::string& group : head) key += (key.empty() ? "" : ":") + group;
  return key;
}

// Two spellings of one port: COM3 and \\.\com3 are one port, and so are two
// URLs to one host and TCP port, of either kind (a server port serves one
// line, whichever protocol the client speaks).
std::string PortKey(const std::string& port) {
  PortUrl url;
  std::string error;
  if (LooksLikePortUrl(port) && ParsePortUrl(port, url, error)) {
    const std::string v6 = Ipv6Key(url.host);
    return "tcp " + (v6.empty() ? Lower(url.host) : v6) + " " + std::to_string(url.port);
  }
  std::string key = port;
  if (key.rfind("\\\\.\\", 0) == 0) key = key.substr(4);
  const std::string lower = Lower(key);
  if (lower.rfind("com", 0) == 0) return lower;
  return key;
}

int CountColours(const std::string& text) {
  if (Trimmed(text).empty()) return 0;
  int n = 1;
  for (char c : text) n += c == ',';
  return n;
}

std::string ColoursWithoutSpaces(const std::string& text) {
  std::string out;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    out += Trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return out;
    out += ',';
    start = comma + 1;
  }
}

}  // namespace

bool ParseSiteModel(const std::string& text, int& model) {
  const std::string t = Trimmed(text);
  if (ParseModel(t, model)) return true;
  for (int m = 0; m < 3; ++m) {
    if (t == ModelTable[m].listRow) {
      model = m;
      return true;
    }
  }
  return false;
}

std::vector<SiteProblem> ParseSite(const std::string& text, const std::string& dir, Site& site, Lang lang) {
  std::vector<SiteProblem> problems;
  site.controllers.clear();
  CsvError csvError;
  const std::vector<CsvRow> rows = ParseCsv(text, csvError);
  if (csvError.line) return {{csvError.line, "", csvError.text.In(lang)}};
  if (rows.empty()) return {{0, "", texts::NoHeaderRow.In(lang)}};

  // The header: each column by its name, in any order.
  std::map<std::string, size_t> column;
  const CsvRow& header = rows[0];
  for (size_t i = 0; i < header.fields.size(); ++i) {
    const std::string name = Lower(Trimmed(header.fields[i]));
    if (name.empty()) continue;
    if (column.count(name)) {
      problems.push_back({header.line, name, texts::ColumnTwice.In(lang)});
      continue;
    }
    column[name] = i;
  }
  for (const char* name : SiteColumns) {
    if (std::string(name) != "note" && !column.count(name))
      problems.push_back({header.line, name, Fill(texts::NoColumn.In(lang), {name})});
  }
  if (!problems.empty()) return problems;
  if (rows.size() == 1) problems.push_back({header.line, "", texts::NoControllers.In(lang)});

  std::map<std::string, int> names;  // key -> the line that has it
  std::map<std::string, std::pair<int, std::string>> ports;  // key -> the line and its spelling
  for (size_t r = 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    auto field = [&](const char* name) -> std::string {
      const auto at = column.find(name);
      if (at == column.end() || at->second >= row.fields.size()) return "";
      return Trimmed(row.fields[at->second]);
    };
    auto problem = [&](const char* col, const std::string& message) { problems.push_back({row.line, col, message}); };
    const size_t before = problems.size();
    if (row.fields.size() > header.fields.size()) problem("", texts::MoreFields.In(lang));

    SiteController c;
    c.line = row.line;
    c.name = field("name");
    c.port = field("port");
    c.settings = field("settings");
    c.note = field("note");

    if (const std::string fault = NameFault(c.name, lang); !fault.empty()) {
      problem("name", fault);
    } else if (!PathText(c.name, c.fileName)) {
      problem("name", Fill(texts::NameCodePage.In(lang), {c.name}));
    } else if (const auto [at, fresh] = names.emplace(Lower(c.name), row.line); !fresh) {
      problem("name", Fill(texts::NameTwice.In(lang), {c.name, std::to_string(at->second)}));
    }

    std::string host;
    PortUrl url;
    PortUrlFault fault = PortUrlFault::None;
    if (c.port.empty()) {
      problem("port", texts::NoPortInRow.In(lang));
    } else if (fault = FindPortUrlFault(c.port, url, host); fault != PortUrlFault::None) {
      problem("port", texts::PortUrlFaultIn(c.port, fault, host, lang));
    } else if (const auto [at, fresh] = ports.emplace(PortKey(c.port), std::pair(row.line, c.port)); !fresh) {
      const std::string& other = at->second.second;
      const std::string spelling = other == c.port                ? ""
                                   : url.kind != PortKind::Serial ? Fill(texts::SameHostPort.In(lang), {other})
                                                                  : Fill(texts::SamePortAs.In(lang), {other});
      problem("port", Fill(texts::PortTwice.In(lang), {c.port, std::to_string(at->second.first), spelling}));
    }

    const std::string modelText = field("model");
    if (!ParseSiteModel(modelText, c.labels.model)) {
      problem("model", (modelText.empty() ? std::string(texts::NoModel.In(lang))
                                          : Fill(texts::UnknownModel.In(lang), {modelText})) +
                           texts::ModelHint.In(lang));
    }

    const std::string colours = field("colours");
    const int given = CountColours(colours);
    if (c.labels.model >= 0) {
      const int slots = ModelTable[c.labels.model].colourEntries;
      if (given > slots) {
        problem("colours", Fill(texts::TooManyColours.In(lang), {std::to_string(c.labels.model), std::to_string(slots),
                                                                  std::to_string(given)}));
      } else if (given < slots) {
        problem("colours", Fill(texts::TooFewColours.In(lang), {std::to_string(c.labels.model), std::to_string(slots)}));
      } else if (slots > 0) {
        std::string error;
        if (!ParseColours(ColoursWithoutSpaces(colours), c.labels.colours)) {
          problem("colours", Fill(texts::BadColours.In(lang), {colours}));
        } else if (!SameColourRule(c.labels, error)) {
          problem("colours", error);
        }
      }
    }

    if (c.settings.empty()) {
      problem("settings", texts::NoSettingsFile.In(lang));
    } else {
      std::string file;
      const bool spelled = PathText(c.settings, file);
      c.settingsPath = JoinPath(dir, file);
      const FileResult loaded = ReadSettingsFile(c.settingsPath, c.image);
      if (!spelled) {
        problem("settings", Fill(texts::SettingsCodePage.In(lang), {c.settings}));
      } else if (!loaded.Ok()) {
        problem("settings", c.settings + ": " + LoadFailureText(c.settingsPath, loaded, lang));
      } else if (const SetRuleFailure failure = CheckSettings(c.image.inputs, c.image.schedules);
                 failure.id != RuleId::None) {
        problem("settings", c.settings + ": " + RecordLabel(failure.record, Lang::Ja) + ": " + RuleOf(failure.id).text);
      } else if (c.labels.model == ModelOneColour) {
        // A one-colour luminaire has no second slot; the file must not use it.
        for (int s = 0; s < ScheduleCount; ++s) {
          for (int i = 0; i < StepsPerSchedule; ++i) {
            const ScheduleStep& step = c.image.schedules[s].steps[i];
            if (!Enabled(c.image.schedules[s]) || !Enabled(step) || step.colourSlot != ColourSlot2) continue;
            problem("settings", Fill(texts::UsesSecondColour.In(lang),
                                     {c.settings, RecordLabel(s + 1, Lang::Ja), StepLabel(i, Lang::Ja)}));
            s = ScheduleCount;
            break;
          }
        }
      }
    }
    if (problems.size() == before) site.controllers.push_back(c);
  }
  return problems;
}

std::vector<SiteProblem> LoadSite(const std::string& path, Site& site, Lang lang) {
  site.path = path;
  std::string bytes, text;
  switch (ReadTextFile(path, bytes)) {
    case TextFileError::None: break;
    case TextFileError::TooLarge: return {{0, "", texts::SiteTooLarge.In(lang)}};
    default: return {{0, "", texts::SiteUnreadable.In(lang) + OpenFailureReason(path, lang)}};
  }
  if (!SiteText(bytes, text)) return {{0, "", texts::SiteNotText.In(lang)}};
  return ParseSite(text, FolderOf(path), site, lang);
}




std::string ProblemLine(const std::string& sitePath, const SiteProblem& problem) {
  std::string line = sitePath;
  if (problem.line > 0) line += ":" + std::to_string(problem.line);
  line += ": ";
  if (!problem.column.empty()) line += problem.column + ": ";
  return line + problem.text;
}

}  // namespace dimctl

#include "tools/dimctl/site/site_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "link/port_url.h"
#include "settings/rules.h"
#include "tools/dimctl/command/nearest_word.h"
#include "tools/dimctl/command/options.h"
#include "tools/dimctl/device/job.h"
#include "tools/dimctl/device/session.h"
#include "tools/dimctl/platform/console.h"
#include "tools/dimctl/platform/path_text.h"
#include "tools/dimctl/platform/text_file.h"
#include "tools/dimctl/site/csv.h"
#include "tools/dimctl/site/port_key.h"
#include "tools/dimctl/site/site_name.h"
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

// Without the spaces around it, the ideographic one (U+3000) that a Japanese
// input method types too.
std::string TrimmedSpaces(std::string text) {
  static const std::string wide = "\u3000";
  for (bool more = true; more;) {
    more = false;
    text = Trimmed(text);
    if (text.rfind(wide, 0) == 0) text.erase(0, wide.size()), more = true;
    if (text.size() >= wide.size() && text.compare(text.size() - wide.size(), wide.size(), wide) == 0)
      text.erase(text.size() - wide.size()), more = true;
  }
  return text;
}

// A spreadsheet's blank row: every cell empty or spaces, as Excel saves the
// rows between groups and after the last (",,,,,").
bool BlankRow(const CsvRow& row) {
  return std::all_of(row.fields.begin(), row.fields.end(),
                     [](const std::string& f) { return TrimmedSpaces(f).empty(); });
}

// The column a heading names: English in any case, Japanese as written.
const SiteColumn* ColumnOf(const std::string& heading) {
  for (const SiteColumn& c : SiteColumns)
    if (Lower(heading) == c.en || heading == c.ja) return &c;
  return nullptr;
}

// The heading one that is none was probably meant for: a slip (colors,
// setting, 名称), or a Japanese heading cut short or with a word added
// (設定, 色, 機種名), when it holds or is held in one alone. English goes by
// slips alone: a sheet's "No" column of row numbers is no note.
std::string NearHeading(const std::string& heading) {
  std::vector<std::string> known;
  for (const SiteColumn& c : SiteColumns) known.insert(known.end(), {c.en, c.ja});
  if (std::string near = NearestWord(heading, known); !near.empty()) return near;
  std::string found;
  for (const SiteColumn& c : SiteColumns) {
    if (heading.find(c.ja) == std::string::npos && std::string(c.ja).find(heading) == std::string::npos) continue;
    if (!found.empty()) return "";
    found = c.ja;
  }
  return found;
}

// COM3, COM12: a Windows port by its name, no file beside the site.
bool ComName(const std::string& port) {
  return port.size() > 3 && Lower(port.substr(0, 3)) == "com" &&
         std::all_of(port.begin() + 3, port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The port as it opens: a relative device path beside the site file, as its
// settings files are, whatever the working folder; a URL, a COM name and an
// absolute path as written.
std::string PortBesideSite(const std::string& dir, const std::string& port) {
  if (LooksLikePortUrl(port) || ComName(port)) return port;
  return JoinPath(dir, port);
}

// The first control character (C0, DEL, C1) of a field as "U+001B", or "":
// a NUL ends the name a file call takes, and none can be seen. A note may
// hold tabs and line breaks.
std::string ControlCharacter(const std::string& field, bool note) {
  for (size_t i = 0; i < field.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(field[i]);
    const unsigned char next = i + 1 < field.size() ? static_cast<unsigned char>(field[i + 1]) : 0;
    const bool c1 = c == 0xC2 && next >= 0x80 && next <= 0x9F;  // U+0080-U+009F in UTF-8
    if (!c1 && c >= 0x20 && c != 0x7F) continue;
    const unsigned code = c1 ? next : c;
    if (note && (c == '\t' || c == '\n' || c == '\r')) continue;
    char text[8];
    std::snprintf(text, sizeof text, "U+%04X", code);
    return text;
  }
  return "";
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
  std::vector<CsvRow> rows;
  for (CsvRow& row : ParseCsv(text, csvError))
    if (!BlankRow(row)) rows.push_back(std::move(row));
  if (csvError.line) return {{csvError.line, "", csvError.text.In(lang)}};
  if (rows.empty()) return {{0, "", texts::NoHeaderRow.In(lang)}};

  // The header: each column by its heading in either language, each heading
  // on its own, in any order; columns of the sheet's own are left alone.
  std::map<std::string, size_t> column;        // the English heading -> its field
  std::map<std::string, std::string> heading;  // the English heading -> as the problems name it
  std::vector<std::string> unknown;
  const CsvRow& header = rows[0];
  for (size_t i = 0; i < header.fields.size(); ++i) {
    const std::string h = TrimmedSpaces(header.fields[i]);
    if (h.empty()) continue;
    const SiteColumn* c = ColumnOf(h);
    if (!c) {
      unknown.push_back(h);
      continue;
    }
    const std::string spelled = h == c->ja ? c->ja : c->en;
    if (const auto before = heading.find(c->en); before != heading.end()) {
      problems.push_back({header.line, spelled,
                          before->second == spelled ? std::string(texts::ColumnTwice.In(lang))
                                                    : Fill(texts::ColumnBothWays.In(lang), {before->second, spelled})});
      continue;
    }
    column[c->en] = i;
    heading[c->en] = spelled;
  }
  std::set<std::string> meant;  // columns a near heading is taken for
  for (const std::string& h : unknown) {
    const std::string near = NearHeading(h);
    const SiteColumn* c = near.empty() ? nullptr : ColumnOf(near);
    if (!c || column.count(c->en)) continue;
    problems.push_back({header.line, h, Fill(texts::HeadingMeant.In(lang), {h, near})});
    meant.insert(c->en);
  }
  for (const SiteColumn& c : SiteColumns) {
    if (std::string(c.en) != "note" && !column.count(c.en) && !meant.count(c.en))
      problems.push_back({header.line, c.en, Fill(texts::NoColumn.In(lang), {c.en, c.ja})});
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
    auto problem = [&](const char* col, const std::string& message) {
      const auto at = heading.find(col);
      problems.push_back({row.line, at == heading.end() ? col : at->second, message});
    };
    const size_t before = problems.size();
    if (row.fields.size() > header.fields.size()) problem("", texts::MoreFields.In(lang));

    SiteController c;
    c.line = row.line;
    c.name = field("name");
    c.port = field("port");
    c.settings = field("settings");
    c.note = field("note");
    // A field with a control character is said once and asked nothing more.
    std::set<std::string> faulty;
    for (const SiteColumn& each : SiteColumns) {
      const char* col = each.en;
      const std::string code = ControlCharacter(field(col), std::string(col) == "note");
      if (code.empty()) continue;
      problem(col, Fill(texts::ControlCharacter.In(lang), {code}));
      faulty.insert(col);
    }
    auto clean = [&](const char* col) { return faulty.count(col) == 0; };

    if (!clean("name")) {
      // said above
    } else if (const std::string fault = NameFault(c.name, lang); !fault.empty()) {
      problem("name", fault);
    } else if (!PathText(c.name, c.fileName)) {
      problem("name", Fill(texts::NameCodePage.In(lang), {c.name}));
    } else if (const auto [at, fresh] = names.emplace(NameKey(c.name), row.line); !fresh) {
      problem("name", Fill(texts::NameTwice.In(lang), {c.name, std::to_string(at->second)}));
    }

    std::string host;
    PortUrl url;
    PortUrlFault fault = PortUrlFault::None;
    if (!clean("port")) {
      // said above
    } else if (c.port.empty()) {
      problem("port", texts::NoPortInRow.In(lang));
    } else if (fault = FindPortUrlFault(c.port, url, host); fault != PortUrlFault::None) {
      problem("port", texts::PortUrlFaultIn(c.port, fault, host, lang));
    } else {
      // The rows are UTF-8; the folder came as the file calls take it.
      c.port = PortBesideSite(ArgText(dir), c.port);
      if (const auto [at, fresh] = ports.emplace(PortKey(c.port), std::pair(row.line, c.port)); !fresh) {
        const std::string& other = at->second.second;
        const std::string spelling = other == c.port                ? ""
                                     : url.kind != PortKind::Serial ? Fill(texts::SameHostPort.In(lang), {other})
                                                                    : Fill(texts::SamePortAs.In(lang), {other});
        problem("port", Fill(texts::PortTwice.In(lang), {c.port, std::to_string(at->second.first), spelling}));
      }
    }

    const std::string modelText = field("model");
    if (clean("model") && !ParseSiteModel(modelText, c.labels.model)) {
      problem("model", (modelText.empty() ? std::string(texts::NoModel.In(lang))
                                          : Fill(texts::UnknownModel.In(lang), {modelText})) +
                           texts::ModelHint.In(lang));
    }

    const std::string colours = field("colours");
    const int given = CountColours(colours);
    if (c.labels.model >= 0 && clean("colours")) {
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

    if (!clean("settings")) {
      // said above
    } else if (c.settings.empty()) {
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

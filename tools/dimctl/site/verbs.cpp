#include "tools/dimctl/site/verbs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>

#include "protocol/read_back.h"
#include "tools/dimctl/command/help.h"
#include "tools/dimctl/command/nearest_word.h"
#include "tools/dimctl/command/options.h"
#include "tools/dimctl/device/many_ports.h"
#include "tools/dimctl/files/diff.h"
#include "tools/dimctl/platform/child_process.h"
#include "tools/dimctl/platform/console.h"
#include "tools/dimctl/platform/file_identity.h"
#include "tools/dimctl/platform/interrupt.h"
#include "tools/dimctl/platform/path_names.h"
#include "tools/dimctl/platform/text_columns.h"
#include "tools/dimctl/platform/text_file.h"
#include "tools/dimctl/site/child.h"
#include "tools/dimctl/site/report.h"
#include "tools/dimctl/site/run.h"
#include "tools/dimctl/site/site_file.h"
#include "tools/dimctl/site/texts.h"

namespace dimctl {
namespace {

using texts::Fill;

constexpr size_t MaxJobs = 16;

// The site loaded; every problem on stderr. False when there was one.
bool LoadChecked(const std::string& path, Site& site, Lang lang) {
  const std::vector<SiteProblem> problems = LoadSite(path, site, lang);
  for (const SiteProblem& p : problems) Err(ProblemLine(ArgText(path), p) + "\n");
  return problems.empty();
}



// The site's own options; the rest is refused.
struct SiteLine {
  CommandLine line;
  Site site;
  size_t jobs = MaxJobs;
  Lang lang = Lang::Ja;
};

int Prepare(const char* verb, const Args& args, const std::vector<OptionInfo>& extra, SiteLine& s) {
  std::vector<OptionInfo> options = {{"--jobs", true}, {"--lang", true}};
  options.insert(options.end(), extra.begin(), extra.end());
  s.lang = LangOf(args);
  s.line = ParseCommandLine(args, options, s.lang);
  const std::string name = std::string("site ") + verb;
  if (s.line.help) {
    Out(VerbHelp(name, s.lang));
    return -1;
  }
  if (!s.line.error.empty()) return UsageError(name, s.line.error, s.lang);
  if (s.line.Has("--lang") && !ParseLang(s.line.options.at("--lang"), s.lang))
    return UsageError(name, texts::LangValue.In(s.lang), s.lang);
  if (s.line.operands.size() != 1) return UsageError(name, texts::OneSiteFile.In(s.lang), s.lang);
  if (s.line.Has("--jobs")) {
    const std::string& v = s.line.options.at("--jobs");
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    if (v.empty() || *end || n < 1 || n > 64) return UsageError(name, texts::JobsValue.In(s.lang), s.lang);
    s.jobs = static_cast<size_t>(n);
  }
  if (!LoadChecked(s.line.operands[0], s.site, s.lang)) return ExitUsage;
  s.jobs = std::min(s.jobs, s.site.controllers.size());
  return 0;
}

int Check(const Args& args) {
  SiteLine s;
  if (const int r = Prepare("check", args, {}, s)) return r < 0 ? ExitDone : r;
  Out(Fill(texts::SiteChecked.In(s.lang), {ArgText(s.line.operands[0]), std::to_string(s.site.controllers.size())}) +
      "\n");
  return ExitDone;
}

int Worse(int a, int b) {
  auto rank = [](int s) { return s == ExitInterrupted ? 10 : s; };
  return rank(a) >= rank(b) ? a : b;
}

// A failed write's status: refused is 1, a line or a silent device 3.
int FailStatus(const JobResult& r) { return r.status == 1 || r.status == ExitInterrupted ? r.status : 3; }

// A controller that was not read (or not backed up), whatever the reason, is 3.
int UnreadStatus(const JobResult& r) { return r.status == ExitInterrupted ? r.status : 3; }

std::string Fixed(const char* format, double v) {
  char text[32];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// "+45 s", "+45 秒".
std::string Drift(double seconds, Lang lang) {
  return Fill(texts::DriftSeconds.In(lang), {Fixed("%+.0f", seconds)});
}

// "park (COM3): ", before what was done to it.
std::string Named(const SiteController& c, Lang lang) { return Fill(texts::Named.In(lang), {c.name, c.port}); }

size_t NameWidth(const Site& site) {
  size_t width = 4;
  for (const auto& c : site.controllers) width = std::max(width, TextColumns(c.name));
  return width;
}

int Status(const Args& args) {
  SiteLine s;
  if (const int r = Prepare("status", args, {{"--json", false}}, s)) return r < 0 ? ExitDone : r;
  const std::vector<ControllerRun> runs = ProbeSite(s.site, s.jobs, "", s.lang);
  int worst = 0;
  nlohmann::json all = nlohmann::json::array();
  std::string text;
  const size_t width = NameWidth(s.site);
  for (size_t i = 0; i < runs.size(); ++i) {
    const SiteController& c = s.site.controllers[i];
    const ControllerRun& run = runs[i];
    nlohmann::json j = {{"name", c.name}, {"port", c.port}, {"model", c.labels.model}};
    std::string line = PadColumns(c.name, width) + "  " + c.port + "  ";
    if (!run.read) {
      worst = Worse(worst, UnreadStatus(run.result));
      j["result"] = run.result.result;
      j["message"] = run.result.message;
      line += Fill(texts::FailedWith.In(s.lang), {texts::ResultText(run.result.result, s.lang), run.result.message});
    } else {
      const size_t n = SiteDifferences(c, run).size();
      worst = Worse(worst, n ? 1 : 0);
      j["version"] = run.reading.version;
      j["clock"] = run.reading.clock;
      j["drift_seconds"] = std::lround(run.reading.drift);
      j["correction"] = run.reading.correction;
      j["holds_settings"] = n == 0;
      j["differences"] = n;
      line += Fill(texts::StatusLine.In(s.lang),
                   {run.reading.version, Drift(run.reading.drift, s.lang), ShownCorrection(run, s.lang),
                    n == 0 ? Fill(texts::StatusHolds.In(s.lang), {c.settings})
                           : Fill(texts::StatusDiffers.In(s.lang), {c.settings, std::to_string(n)})});
    }
    all.push_back(j);
    text += line + "\n";
  }
  if (s.line.Has("--json"))
    Out(nlohmann::json{{"site", ArgText(s.line.operands[0])}, {"status", worst}, {"controllers", all}}.dump(
            2, ' ', false, nlohmann::json::error_handler_t::replace) +
        "\n");
  else
    Out(text);
  return worst;
}

// DIR/<date-time>/, made new for this run.
bool MakeBackupDir(const SiteLine& s, std::string& dir) {
  const std::string base = s.line.Has("-o") ? s.line.options.at("-o") : JoinPath(FolderOf(s.line.operands[0]), "backups");
  std::string stamp = IsoNow().substr(0, 19);  // 2026-12-26T08:15:00
  stamp.erase(std::remove(stamp.begin(), stamp.end(), ':'), stamp.end());
  // DIR and the folders above it, as mkdir -p makes them.
  for (size_t at = base.find_first_of("/\\", 1); at != std::string::npos; at = base.find_first_of("/\\", at + 1))
    if (base[at - 1] != ':') MakeFolder(base.substr(0, at));
  if (MakeFolder(base) == MadeFolder::Failed) return false;
  for (int n = 1; n < 100; ++n) {
    const std::string p = JoinPath(base, n == 1 ? stamp : stamp + "-" + std::to_string(n));
    const MadeFolder made = MakeFolder(p);
    if (made == MadeFolder::Made) {
      dir = p;
      return true;
    }
    if (made == MadeFolder::Failed) break;
  }
  return false;
}

// The backup's lines in the journal and its site.json; false when the journal
// took a line not whole (nothing may be written to a device then).
bool RecordBackups(const SiteLine& s, const std::string& dir, const std::vector<ControllerRun>& runs) {
  nlohmann::json controllers = nlohmann::json::array();
  bool journal = true;
  for (size_t i = 0; i < runs.size(); ++i) {
    const SiteController& c = s.site.controllers[i];
    const ControllerRun& run = runs[i];
    const std::string file = ArgText(JoinPath(dir, c.fileName + ".SDT"));
    const bool ok = run.read && run.reading.backedUp;
    controllers.push_back({{"name", c.name},
                           {"port", c.port},
                           {"file", ok ? nlohmann::json(c.name + ".SDT") : nlohmann::json()},
                           {"result", ok ? "done" : run.result.result},
                           {"message", run.result.message},
                           {"version", run.reading.version},
                           {"clock", run.reading.clock},
                           {"drift_seconds", std::lround(run.reading.drift)}});
    JournalEntry e{c.name, c.port, "backup", ok ? "done" : run.result.result + ": " + run.result.message,
                   run.read ? ImageSha(run.held) : "", "", ok ? file : ""};
    if (journal && !AppendJournal(s.line.operands[0], e)) {
      Err("dimctl site: " + Fill(texts::JournalStopped.In(s.lang), {ArgText(JournalPath(s.line.operands[0]))}) + "\n");
      journal = false;
    }
  }
  const nlohmann::json site = {{"site", ArgText(s.line.operands[0])}, {"time", IsoNow()}, {"controllers", controllers}};
  if (WriteTextFile(JoinPath(dir, "site.json"),
                    site.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n") != TextFileError::None)
    Err("dimctl site: " + Fill(texts::SiteJsonUnwritable.In(s.lang), {ArgText(dir) + "/site.json"}) + "\n");
  return journal;
}

int Backup(const Args& args) {
  SiteLine s;
  if (const int r = Prepare("backup", args, {{"-o", true}}, s)) return r < 0 ? ExitDone : r;
  std::string dir;
  if (!MakeBackupDir(s, dir)) {
    Err(std::string("dimctl site backup: ") + texts::NoBackupFolder.In(s.lang) + "\n");
    return ExitUsage;
  }
  const std::vector<ControllerRun> runs = ProbeSite(s.site, s.jobs, dir, s.lang);
  const bool journal = RecordBackups(s, dir, runs);
  int worst = journal ? 0 : ExitUsage;
  for (size_t i = 0; i < runs.size(); ++i) {
    const ControllerRun& run = runs[i];
    const bool ok = run.read && run.reading.backedUp;
    if (!ok) worst = Worse(worst, UnreadStatus(run.result));
    Out(PadColumns(s.site.controllers[i].name, NameWidth(s.site)) + "  " +
        (ok ? std::string(texts::BackedUp.In(s.lang))
            : Fill(texts::BackupFailed.In(s.lang), {texts::ResultText(run.result.result, s.lang), run.result.message})) +
        "\n");
  }
  Out(Fill(texts::BackupFolder.In(s.lang), {ArgText(dir)}) + "\n");
  return worst;
}

// Per controller what apply would do; the worst status so far.
int ShowPlan(const SiteLine& s, const std::vector<ControllerRun>& runs) {
  int worst = 0;
  std::string text;
  for (size_t i = 0; i < runs.size(); ++i) {
    const SiteController& c = s.site.controllers[i];
    const ControllerRun& run = runs[i];
    if (!run.read) {
      worst = Worse(worst, UnreadStatus(run.result));
      text += Named(c, s.lang) + Fill(texts::CannotBeRead.In(s.lang), {run.result.message}) + "\n";
      continue;
    }
    const std::vector<Difference> d = SiteDifferences(c, run, s.lang);
    if (d.empty()) {
      text += Named(c, s.lang) + Fill(texts::Holds.In(s.lang), {c.settings}) + "\n";
      continue;
    }
    worst = Worse(worst, 1);
    text += Named(c, s.lang) +
            Fill(texts::ToWrite.In(s.lang), {std::to_string(d.size()), c.settings, NotOnScreenNote(d, s.lang)}) + "\n";
    for (const Difference& each : d) text += "  " + DifferenceLine(each) + "\n";
  }
  Out(text);
  return worst;
}

int Plan(const Args& args) {
  SiteLine s;
  if (const int r = Prepare("plan", args, {}, s)) return r < 0 ? ExitDone : r;
  return ShowPlan(s, ProbeSite(s.site, s.jobs, "", s.lang));
}

int Apply(const Args& args) {
  SiteLine s;
  if (const int r = Prepare("apply", args, {{"--clock", false}, {"--clock-drift", true}, {"--yes", false}}, s))
    return r < 0 ? ExitDone : r;
  double threshold = 30;
  if (s.line.Has("--clock-drift")) {
    const std::string& v = s.line.options.at("--clock-drift");
    char* end = nullptr;
    threshold = std::strtod(v.c_str(), &end);
    // A clock is set to the nearest minute, so up to 30 s off is as close as it gets.
    if (v.empty() || *end || !(threshold >= 30 && threshold <= 86400))
      return UsageError("site apply", texts::ClockDriftValue.In(s.lang), s.lang);
  }
  const bool yes = s.line.Has("--yes");
  const bool ask = !yes && IsTerminal(stdin) && IsTerminal(stdout);
  if (!yes && !ask) {
    Err(std::string("dimctl site apply: ") + texts::NotTerminal.In(s.lang) + "\n");
    return ExitUsage;
  }
  std::string dir;
  if (!MakeBackupDir(s, dir)) {
    Err(std::string("dimctl site apply: ") + texts::NoBackupFolder.In(s.lang) + "\n");
    return ExitUsage;
  }
  // The backup first: a controller whose backup failed is never written.
  const std::vector<ControllerRun> runs = ProbeSite(s.site, s.jobs, dir, s.lang);
  if (!RecordBackups(s, dir, runs)) return ExitUsage;
  if (Interrupted()) {
    Err(std::string("dimctl site apply: ") + texts::InterruptedInBackup.In(s.lang) + "\n");
    return ExitInterrupted;
  }
  int worst = ShowPlan(s, runs);

  std::vector<size_t> todo;
  std::vector<ChildRun> children;
  for (size_t i = 0; i < runs.size(); ++i) {
    const SiteController& c = s.site.controllers[i];
    const ControllerRun& run = runs[i];
    if (!run.read || !run.reading.backedUp) continue;
    SiteChildArgs a;
    a.action = "apply";
    a.port = c.port;
    if (!SiteDifferences(c, run).empty()) a.imageHex = ImageHex(c.image);
    a.setClock = s.line.Has("--clock") && std::fabs(run.reading.drift) > threshold;
    if (a.imageHex.empty() && !a.setClock) continue;
    a.lang = s.lang;
    if (a.setClock) Out(Named(c, s.lang) + Fill(texts::ClockOff.In(s.lang), {Drift(run.reading.drift, s.lang)}) + "\n");
    todo.push_back(i);
    children.push_back({c.name, c.port, SiteChildCommand(a)});
  }
  if (todo.empty()) {
    Out(std::string(texts::NothingToWrite.In(s.lang)) + "\n");
    return worst;
  }
  if (ask) {
    size_t writes = 0, clocks = 0;
    for (const ChildRun& child : children) {
      writes += std::count(child.args.begin(), child.args.end(), "--image");
      clocks += std::count(child.args.begin(), child.args.end(), "--set-clock");
    }
    const texts::Text& question = !clocks ? texts::AskWrite : !writes ? texts::AskClock : texts::AskWriteAndClock;
    Out(Fill(question.In(s.lang), {std::to_string(writes), std::to_string(clocks)}));
    // stdio, not iostreams, which would add most of a megabyte to dimctl.exe.
    char line[64] = "";
    if (!std::fgets(line, sizeof line, stdin)) {
      // Ctrl+D or Ctrl+C leave the cursor after the question.
      line[0] = '\0';
      Out("\n");
    }
    if (Interrupted()) {
      Err(std::string("dimctl site apply: ") + texts::InterruptedNothingWritten.In(s.lang) + "\n");
      return ExitInterrupted;
    }
    std::string answer = line;
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    if (answer != "y" && answer != "Y" && answer != "yes") {
      Out(std::string(texts::NothingWritten.In(s.lang)) + "\n");
      return worst;
    }
  }
  worst = 0;
  for (size_t i = 0; i < runs.size(); ++i)
    if (!runs[i].read || !runs[i].reading.backedUp) worst = Worse(worst, UnreadStatus(runs[i].result));

  bool journalFailed = false;
  std::vector<std::string> lines(todo.size());
  std::vector<bool> verifyFailed(todo.size());
  const std::vector<JobResult> results = RunChildren(children, s.jobs, s.lang, [&](size_t k, const JobResult& r) {
    const size_t i = todo[k];
    const SiteController& c = s.site.controllers[i];
    SiteReading reading;
    ReadingFromJson(r.output, reading);
    SettingsImage after{};
    const bool read = reading.written && ImageFromHex(reading.imageHex, after);
    const std::string backup = ArgText(JoinPath(dir, c.fileName + ".SDT"));
    const std::string before = ImageSha(runs[i].held);
    const bool writes = std::find(children[k].args.begin(), children[k].args.end(), "--image") != children[k].args.end();
    // The journal's result stays English (site report reads it); the line is in the run's language.
    const std::string failed = Fill(texts::FailedWith.In(s.lang), {texts::ResultText(r.result, s.lang), r.message});
    std::string result = r.status != 0 ? r.result + ": " + r.message : writes ? "written" : "clock set";
    std::string said = r.status != 0 ? failed
                       : !writes         ? texts::ClockWasSet.In(s.lang)
                       : reading.clockSet ? texts::WrittenClockSet.In(s.lang)
                                          : texts::Written.In(s.lang);
    if (read) {
      const std::vector<Difference> d = Compare(AsReadBack(c.image), after, c.labels);
      if (!d.empty() && r.status == 0) {
        result = Fill(texts::VerifyFields.en, {std::to_string(d.size())});
        said = Fill(texts::VerifyFields.In(s.lang), {std::to_string(d.size())});
        verifyFailed[k] = true;
      }
    }
    bool ok = true;
    if (writes)
      ok = AppendJournal(s.line.operands[0], {c.name, c.port, "apply", result, before, read ? ImageSha(after) : "", backup});
    if (ok && std::find(children[k].args.begin(), children[k].args.end(), "--set-clock") != children[k].args.end())
      ok = AppendJournal(s.line.operands[0],
                         {c.name, c.port, "clock", reading.clockSet ? "set" : r.result + ": " + r.message, "", "", ""});
    lines[k] = Named(c, s.lang) + said;
    if (!ok) journalFailed = true;
    return ok;
  });
  for (size_t k = 0; k < todo.size(); ++k) {
    const JobResult& r = results[k];
    const SiteController& c = s.site.controllers[todo[k]];
    if (lines[k].empty())
      lines[k] = Named(c, s.lang) + Fill(texts::FailedWith.In(s.lang), {texts::ResultText(r.result, s.lang), r.message});
    Out(lines[k] + "\n");
    if (r.status != 0) worst = Worse(worst, FailStatus(r));
    else if (verifyFailed[k]) worst = Worse(worst, 1);
  }
  if (journalFailed) {
    Err("dimctl site apply: " + Fill(texts::JournalNoMore.In(s.lang), {ArgText(JournalPath(s.line.operands[0]))}) +
        "\n");
    worst = Worse(worst, ExitUsage);
  }
  return worst;
}

int Report(const Args& args) {
  SiteLine s;
  if (const int r = Prepare("report", args, {{"-o", true}}, s)) return r < 0 ? ExitDone : r;
  if (!s.line.Has("-o")) return UsageError("site report", texts::NoReportFile.In(s.lang), s.lang);
  const std::string& output = s.line.options.at("-o");
  const std::string& sitePath = s.line.operands[0];
  // Known before any port opens: the page never takes the place of a file
  // the site is made of, and it can be written.
  bool own = SameFile(sitePath, output) || SameFile(JournalPath(sitePath), output);
  for (const SiteController& c : s.site.controllers) own = own || SameFile(c.settingsPath, output);
  if (own) {
    Err("dimctl site report: " + Fill(texts::ReportIsSiteFile.In(s.lang), {ArgText(output)}) + "\n");
    return ExitUsage;
  }
  if (!CanWriteTextFile(output)) {
    Err("dimctl site report: " + Fill(texts::ReportUnwritable.In(s.lang), {ArgText(output)}) + "\n");
    return ExitUsage;
  }
  const std::vector<ControllerRun> runs = ProbeSite(s.site, s.jobs, "", s.lang);
  if (Interrupted()) {
    Err(std::string("dimctl site report: ") + texts::InterruptedNoReport.In(s.lang) + "\n");
    return ExitInterrupted;
  }
  LastApplies last;
  if (!ReadLastApplies(sitePath, last))
    Err("dimctl site report: " + Fill(texts::JournalUnreadable.In(s.lang), {ArgText(JournalPath(sitePath))}) + "\n");
  int worst = 0;
  size_t counts[3] = {};
  for (size_t i = 0; i < runs.size(); ++i) {
    const SiteState state = StateOf(s.site.controllers[i], runs[i]);
    ++counts[static_cast<int>(state)];
    if (state == SiteState::Unread) worst = Worse(worst, UnreadStatus(runs[i].result));
    if (state == SiteState::Differs) worst = Worse(worst, 1);
  }
  if (WriteTextFile(output, RenderSiteReport(s.site, runs, last, ArgText(sitePath), IsoNow())) != TextFileError::None) {
    Err("dimctl site report: " + Fill(texts::ReportUnwritable.In(s.lang), {ArgText(output)}) + "\n");
    return Worse(worst, ExitUsage);
  }
  Out(Fill(texts::ReportDone.In(s.lang), {ArgText(output), std::to_string(runs.size()), std::to_string(counts[0]),
                                           std::to_string(counts[1]), std::to_string(counts[2])}) +
      "\n");
  return worst;
}
}  // namespace

int SiteVerb(const Args& args) {
  const Lang lang = LangOf(args);
  if (args.empty() || args[0] == "--lang") return UsageError("site", texts::NoSiteVerb.In(lang), lang);
  const std::string& verb = args[0];
  const Args rest(args.begin() + 1, args.end());
  if (verb == "--help" || verb == "-h") {
    Out(VerbHelp("site", lang));
    return ExitDone;
  }
  if (verb == "check") return Check(rest);
  if (verb == "status") return Status(rest);
  if (verb == "backup") return Backup(rest);
  if (verb == "plan") return Plan(rest);
  if (verb == "apply") return Apply(rest);
  if (verb == "report") return Report(rest);
  if (verb == SiteChildWord) return RunSiteChild(rest);
  const std::string near = DidYouMean(verb, {"check", "status", "backup", "plan", "apply", "report"}, lang);
  return UsageError("site", Fill(texts::UnknownSiteVerb.In(lang), {ArgText(verb), near}), lang);
}

}  // namespace dimctl

#include "tools/dimctl/site/verbs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>

#include "protocol/read_back.h"
#include "settings/settings_file_io.h"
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
#include "tools/dimctl/platform/standard_streams.h"
#include "tools/dimctl/site/lock.h"
#include "tools/dimctl/platform/text_columns.h"
#include "tools/dimctl/platform/text_file.h"
#include "tools/dimctl/site/child.h"
#include "tools/dimctl/site/journal_file.h"
#include "tools/dimctl/site/log.h"
#include "tools/dimctl/site/plan_file.h"
#include "tools/dimctl/site/report.h"
#include "tools/dimctl/site/restore.h"
#include "tools/dimctl/site/run.h"
#include "tools/dimctl/site/select.h"
#include "tools/dimctl/site/site_file.h"
#include "tools/dimctl/site/site_name.h"
#include "tools/dimctl/site/summary.h"
#include "tools/dimctl/site/texts.h"

namespace dimctl {
namespace {

using texts::Fill;

// A child costs a few hundred kilobytes and a pipe: a site of hundreds goes
// all at once on a laptop. Beyond DefaultJobs, or MaxChildren's bound, the
// rest wait their turn.
constexpr size_t DefaultJobs = 256;
constexpr size_t MaxJobs = 1024;

// The site loaded; every problem on stderr. False when there was one.
bool LoadChecked(const std::string& path, Site& site, Lang lang) {
  const std::vector<SiteProblem> problems = LoadSite(path, site, lang);
  for (const SiteProblem& p : problems) Err(ProblemLine(ArgText(path), p) + "\n");
  return problems.empty();
}



// The site's own options; the rest is refused.
struct SiteLine {
  CommandLine line;
  Site site;   // the controllers the verb works on: --only's, else all
  Site whole;  // every controller of the site file
  size_t jobs = DefaultJobs;
  Lang lang = Lang::Ja;
};

// --only's controllers kept in s.site, checked against the whole site
// before any port opens; 0, else the exit status.
int KeepOnly(const std::string& name, SiteLine& s) {
  const OnlyChoice choice = ChooseOnly(ArgText(s.line.options.at("--only")), s.site.controllers);
  if (choice.fault == OnlyFault::EmptyName) return UsageError(name, texts::OnlyEmptyName.In(s.lang), s.lang);
  if (choice.fault == OnlyFault::UnknownName) {
    const std::string near = choice.nearest.empty() ? "" : Fill(texts::DidYouMean.In(s.lang), {choice.nearest});
    Err("dimctl " + name + ": " +
        Fill(texts::OnlyUnknownName.In(s.lang), {choice.name, ArgText(s.line.operands[0]), near}) + "\n");
    return ExitUsage;
  }
  KeepChosen(choice, s.site);
  return 0;
}

int Prepare(const char* verb, const Args& args, const std::vector<OptionInfo>& extra, SiteLine& s) {
  std::vector<OptionInfo> options = {{"--jobs", true}, {"--lang", true}, {"--only", true}};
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
    if (v.empty() || *end || n < 1 || n > static_cast<long>(MaxJobs))
      return UsageError(name, texts::JobsValue.In(s.lang), s.lang);
    s.jobs = static_cast<size_t>(n);
  }
  if (!LoadChecked(s.line.operands[0], s.site, s.lang)) return ExitUsage;
  s.whole = s.site;
  if (s.line.Has("--only"))
    if (const int r = KeepOnly(name, s)) return r;
  s.jobs = std::min(s.jobs, s.site.controllers.size());
  return 0;
}

int Check(const Args& args) {
  SiteLine s;
  if (const int r = Prepare("check", args, {}, s)) return r < 0 ? ExitDone : r;
  Out(Fill(texts::SiteChecked.In(s.lang), {ArgText(s.line.operands[0]), std::to_string(s.whole.controllers.size())}) +
      "\n");
  return ExitDone;
}

int Worse(int a, int b) {
  auto rank = [](int s) { return s == ExitInterrupted ? 10 : s; };
  return rank(a) >= rank(b) ? a : b;
}

// A failed write's status: refused is 1, a line or a silent device 3.
int FailStatus(const JobResult& r) { return r.status == 1 || r.status == ExitInterrupted ? r.status : 3; }

// A controller that was not read is 3, one whose backup file could not be written 2.
int UnreadStatus(const JobResult& r) { return r.status == ExitInterrupted || r.status == ExitUsage ? r.status : 3; }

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

// A reading's text as JSON has it: null when it was not read.
nlohmann::json ReadText(const std::string& text) { return text.empty() ? nlohmann::json() : nlohmann::json(text); }

// One controller as status --json shows it, with the same keys whether it
// was read or not (null for what was not); differences: how many fields
// differ from its file, when it was read.
nlohmann::json StatusJson(const SiteController& c, const ControllerRun& run, size_t differences) {
  const SiteReading& r = run.reading;
  const nlohmann::json none;
  return {{"name", c.name},
          {"port", c.port},
          {"model", c.labels.model},
          {"result", run.read ? "done" : run.result.result},
          {"message", run.read ? "" : run.result.message},
          {"version", ReadText(r.version)},
          {"clock", ReadText(r.clock)},
          {"drift_seconds", r.clock.empty() ? none : nlohmann::json(std::lround(r.drift))},
          {"correction", r.correctionCode < 0 ? none : nlohmann::json(r.correction)},
          {"holds_settings", run.read ? nlohmann::json(differences == 0) : none},
          {"differences", run.read ? nlohmann::json(differences) : none}};
}

// status's header row.
std::vector<std::string> StatusHeader(Lang lang) {
  return {texts::StatusName.In(lang),  texts::StatusPort.In(lang),       texts::StatusVersion.In(lang),
          texts::StatusDrift.In(lang), texts::StatusCorrection.In(lang), texts::StatusSettings.In(lang)};
}

// One controller's row of status; one that was not read has the reason in
// place of the rest.
std::vector<std::string> StatusRow(const SiteController& c, const ControllerRun& run, size_t differences, Lang lang) {
  if (!run.read)
    return {c.name, c.port,
            Fill(texts::FailedWith.In(lang), {texts::ResultText(run.result.result, lang), run.result.message})};
  const std::string holds = differences == 0
                                ? Fill(texts::StatusHolds.In(lang), {c.settings})
                                : Fill(texts::StatusDiffers.In(lang), {c.settings, std::to_string(differences)});
  return {c.name, c.port, run.reading.version, Drift(run.reading.drift, lang), ShownCorrection(run, lang), holds};
}

int Status(const Args& args) {
  SiteLine s;
  if (const int r = Prepare("status", args, {{"--json", false}}, s)) return r < 0 ? ExitDone : r;
  const std::vector<ControllerRun> runs = ProbeSite(s.site, s.jobs, "", s.lang);
  LastWrites last;
  if (!ReadLastWrites(s.line.operands[0], last))
    Err("dimctl site status: " +
        Fill(texts::JournalUnreadableForStatus.In(s.lang), {ArgText(JournalPath(s.line.operands[0]))}) + "\n");
  int worst = 0;
  nlohmann::json all = nlohmann::json::array();
  std::vector<std::vector<std::string>> rows = {StatusHeader(s.lang)};
  for (size_t i = 0; i < runs.size(); ++i) {
    const SiteController& c = s.site.controllers[i];
    const ControllerRun& run = runs[i];
    const size_t n = run.read ? SiteDifferences(c, run).size() : 0;
    worst = Worse(worst, !run.read ? UnreadStatus(run.result) : n ? 1 : 0);
    nlohmann::json j = StatusJson(c, run, n);
    std::vector<std::string> row = StatusRow(c, run, n, s.lang);
    const JournalWrite* cut = InterruptedWrite(last, c.name);
    j["write_interrupted"] = cut ? nlohmann::json{{"time", cut->begun}, {"backup", cut->backup}} : nlohmann::json();
    if (cut) {
      row.back() += "  " + Fill(texts::WriteInterrupted.In(s.lang), {cut->backup});
      worst = Worse(worst, 1);
    }
    all.push_back(j);
    rows.push_back(row);
  }
  if (s.line.Has("--json"))
    OutJson(nlohmann::json{{"site", ArgText(s.line.operands[0])}, {"status", worst}, {"controllers", all}}.dump(
            2, ' ', false, nlohmann::json::error_handler_t::replace) +
        "\n");
  else
    Out(LinedUp(rows) + StatesLine(CountStates(s.site, runs), s.lang) + "\n");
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

// The backup's line for each controller in the journal; false when the
// journal took a line not whole (nothing may be written to a device then),
// with the lines it took in journalled.
bool JournalBackups(const SiteLine& s, const std::string& dir, const std::vector<ControllerRun>& runs,
                    size_t& journalled) {
  journalled = 0;
  for (size_t i = 0; i < runs.size(); ++i, ++journalled) {
    const SiteController& c = s.site.controllers[i];
    const ControllerRun& run = runs[i];
    const std::string file = ArgText(JoinPath(dir, c.fileName + ".SDT"));
    const bool ok = run.read && run.reading.backedUp;
    JournalEntry e{c.name, c.port, "backup", ok ? "done" : run.result.result + ": " + run.result.message,
                   run.read ? ImageSha(run.held) : "", "", ok ? file : ""};
    if (!AppendJournal(s.line.operands[0], e)) {
      Err("dimctl site: " + Fill(texts::JournalStopped.In(s.lang), {ArgText(JournalPath(s.line.operands[0]))}) + "\n");
      return false;
    }
  }
  return true;
}

// DIR/<date-time>/site.json: what each controller was when backed up.
void WriteSiteJson(const SiteLine& s, const std::string& dir, const std::vector<ControllerRun>& runs) {
  nlohmann::json controllers = nlohmann::json::array();
  for (size_t i = 0; i < runs.size(); ++i) {
    const SiteController& c = s.site.controllers[i];
    const ControllerRun& run = runs[i];
    const bool ok = run.read && run.reading.backedUp;
    controllers.push_back({{"name", c.name},
                           {"port", c.port},
                           {"file", ok ? nlohmann::json(c.name + ".SDT") : nlohmann::json()},
                           {"result", ok ? "done" : run.result.result},
                           {"message", run.result.message},
                           {"version", ReadText(run.reading.version)},
                           {"clock", ReadText(run.reading.clock)},
                           {"drift_seconds", run.reading.clock.empty() ? nlohmann::json()
                                                                       : nlohmann::json(std::lround(run.reading.drift))}});
  }
  const nlohmann::json site = {{"site", ArgText(s.line.operands[0])}, {"time", IsoNow()}, {"controllers", controllers}};
  if (WriteTextFile(JoinPath(dir, "site.json"),
                    site.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n") != TextFileError::None)
    Err("dimctl site: " + Fill(texts::SiteJsonUnwritable.In(s.lang), {ArgText(JoinPath(dir, "site.json"))}) + "\n");
}

// The backup's lines in the journal and its site.json; false when the
// journal took a line not whole.
bool RecordBackups(const SiteLine& s, const std::string& dir, const std::vector<ControllerRun>& runs) {
  size_t lines = 0;
  const bool journalled = JournalBackups(s, dir, runs, lines);
  WriteSiteJson(s, dir, runs);
  return journalled;
}

// The backup folder this run made, when it came to nothing: the files it
// wrote there and its site.json, then the folder if nothing else is in it.
void DropBackup(const SiteLine& s, const std::string& dir) {
  SettingsFileIo& io = PlatformFileIo();
  for (const SiteController& c : s.site.controllers) io.Remove(JoinPath(dir, c.fileName + ".SDT"));
  io.Remove(JoinPath(dir, "site.json"));
  RemoveEmptyFolder(dir);
}

int Backup(const Args& args) {
  SiteLine s;
  if (const int r = Prepare("backup", args, {{"-o", true}}, s)) return r < 0 ? ExitDone : r;
  FileLock lock;
  if (const int r = HoldSite(s.line.operands[0], "backup", s.lang, lock)) return r;
  std::string dir;
  if (!MakeBackupDir(s, dir)) {
    Err(std::string("dimctl site backup: ") + texts::NoBackupFolder.In(s.lang) + "\n");
    return ExitUsage;
  }
  const std::vector<ControllerRun> runs = ProbeSite(s.site, s.jobs, dir, s.lang);
  const bool journal = RecordBackups(s, dir, runs);
  int worst = journal ? 0 : ExitUsage;
  size_t backedUp = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    const ControllerRun& run = runs[i];
    const bool ok = run.read && run.reading.backedUp;
    backedUp += ok;
    if (!ok) worst = Worse(worst, UnreadStatus(run.result));
    Out(PadColumns(s.site.controllers[i].name, NameWidth(s.site)) + "  " +
        (ok ? std::string(texts::BackedUp.In(s.lang))
            : Fill(texts::BackupFailed.In(s.lang), {texts::ResultText(run.result.result, s.lang), run.result.message})) +
        "\n");
  }
  Out(Fill(texts::BackupFolder.In(s.lang), {ArgText(dir)}) + "\n");
  Out(BackupLine(backedUp, runs.size() - backedUp, s.lang) + "\n");
  // The record is broken whatever the devices did.
  return journal || Interrupted() ? worst : ExitUsage;
}

// What a controller is to hold once written (the records), and the file
// they come from as the plan names it.
struct Goal {
  const SettingsImage* image;
  std::string file;
};

// apply's: each controller's settings file.
std::vector<Goal> SettingsGoals(const Site& site) {
  std::vector<Goal> goals;
  for (const SiteController& c : site.controllers) goals.push_back({&c.image, c.settings});
  return goals;
}

// Where a controller that was read differs from its goal, the device's side first.
std::vector<Difference> Differences(const SiteController& c, const ControllerRun& run, const Goal& goal, Lang lang) {
  Labels labels = c.labels;
  labels.lang = lang;
  return Compare(run.held, AsReadBack(*goal.image), labels);
}

// Per controller what a write would do, or (with a plan) why the plan's write
// is not made; the worst status so far. show false prints nothing.
int ShowPlan(const SiteLine& s, const std::vector<ControllerRun>& runs, const std::vector<Goal>& goals,
             const std::vector<std::string>& refused = {}, bool show = true) {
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
    if (i < refused.size() && !refused[i].empty()) {
      worst = Worse(worst, 1);
      text += Named(c, s.lang) + refused[i] + "\n";
      continue;
    }
    const std::vector<Difference> d = Differences(c, run, goals[i], s.lang);
    if (d.empty()) {
      text += Named(c, s.lang) + Fill(texts::Holds.In(s.lang), {goals[i].file}) + "\n";
      continue;
    }
    worst = Worse(worst, 1);
    text += Named(c, s.lang) +
            Fill(texts::ToWrite.In(s.lang), {std::to_string(d.size()), goals[i].file, NotOnScreenNote(d, s.lang)}) + "\n";
    for (const Difference& each : d) text += "  " + DifferenceLine(each) + "\n";
  }
  if (show) Out(text);
  return worst;
}

// apply's own options, beside the site's; plan takes the clock's.
struct ApplyOptions {
  bool clock = false;      // --clock
  double clockDrift = 30;  // seconds off before --clock sets a clock
  bool ask = false;        // on a terminal without --yes
  bool backupFirst = true;  // apply writes only what it backed up; plan takes no backup
  std::string planFile;     // --plan
  SitePlan approved;        // what it holds, a controller each of the narrowed site
  std::vector<std::string> refused;  // why the plan's write to each is not made, "" when it is
};

// A verb that writes to controllers (apply, restore): its name, in the
// journal and after "dimctl site ", the journal's result of a write that
// verified, that write's line, and the question before the writes.
struct WritingVerb {
  const char* name;
  const char* done;
  const texts::Text& said;
  const texts::Text& ask;  // {1} the controllers to write
};
constexpr WritingVerb Applying = {"apply", "written", texts::Written, texts::AskWrite};
constexpr WritingVerb Restoring = {"restore", "restored", texts::Restored, texts::AskRestore};

// "dimctl site apply: ".
std::string Said(const WritingVerb& verb) { return "dimctl site " + std::string(verb.name) + ": "; }

// Whether a writing verb asks before it writes: on a terminal without
// --yes; 0 to go on, else the exit status (not on a terminal, no --yes).
int Consent(const SiteLine& s, const WritingVerb& verb, bool& ask) {
  const bool yes = s.line.Has("--yes");
  ask = !yes && IsTerminal(stdin) && IsTerminal(stdout);
  if (!yes && !ask) {
    Err(Said(verb) + texts::NotTerminal.In(s.lang) + "\n");
    return ExitUsage;
  }
  return 0;
}

// --clock and --clock-drift; 0, or the usage error's status.
int TakeClockOptions(const char* verb, const SiteLine& s, ApplyOptions& o) {
  if (s.line.Has("--clock-drift")) {
    const std::string& v = s.line.options.at("--clock-drift");
    char* end = nullptr;
    o.clockDrift = std::strtod(v.c_str(), &end);
    // A clock is set to the nearest minute, so up to 30 s off is as close as it gets.
    if (v.empty() || *end || !(o.clockDrift >= 30 && o.clockDrift <= 86400))
      return UsageError(verb, texts::ClockDriftValue.In(s.lang), s.lang);
  }
  o.clock = s.line.Has("--clock");
  return 0;
}

// --plan: the plan read, the site narrowed to its controllers; 0, or the exit status.
int TakePlan(SiteLine& s, ApplyOptions& o) {
  for (const char* fixed : {"--clock", "--clock-drift"})
    if (s.line.Has(fixed)) return UsageError("site apply", Fill(texts::PlanFixesClock.In(s.lang), {fixed}), s.lang);
  o.planFile = s.line.options.at("--plan");
  // The plan is matched to the whole site; --only then keeps its controllers named.
  Site planned = s.whole;
  if (const std::string error = LoadSitePlan(o.planFile, planned, o.approved, s.lang); !error.empty()) {
    Err("dimctl site apply: " + error + "\n");
    return ExitUsage;
  }
  Site kept = planned;
  kept.controllers.clear();
  std::vector<PlannedController> approved;
  for (size_t i = 0; i < planned.controllers.size(); ++i)
    for (const SiteController& c : s.site.controllers)
      if (c.name == planned.controllers[i].name) {
        kept.controllers.push_back(planned.controllers[i]);
        approved.push_back(o.approved.controllers[i]);
      }
  s.site = std::move(kept);
  o.approved.controllers = std::move(approved);
  s.jobs = std::min(s.jobs, s.site.controllers.size());
  return 0;
}

// The command line read; 0 to go on, -1 when the help was shown, else the exit status.
int PrepareApply(const Args& args, SiteLine& s, ApplyOptions& o) {
  if (const int r = Prepare("apply", args,
                            {{"--clock", false}, {"--clock-drift", true}, {"--yes", false}, {"--plan", true}}, s))
    return r;
  if (const int r = s.line.Has("--plan") ? TakePlan(s, o) : TakeClockOptions("site apply", s, o)) return r;
  return Consent(s, Applying, o.ask);
}

// Every controller read into a new backup folder, with its site.json; 0 to
// go on, else the exit status. The journal gets the backups' lines once a
// write goes ahead (JournalBackupsBeforeWriting).
int BackUpBeforeWriting(const SiteLine& s, const WritingVerb& verb, std::string& dir,
                        std::vector<ControllerRun>& runs) {
  if (!MakeBackupDir(s, dir)) {
    Err(Said(verb) + texts::NoBackupFolder.In(s.lang) + "\n");
    return ExitUsage;
  }
  // The backup first: a controller whose backup failed is never written.
  runs = ProbeSite(s.site, s.jobs, dir, s.lang);
  WriteSiteJson(s, dir, runs);
  if (Interrupted()) {
    DropBackup(s, dir);
    Err(Said(verb) + texts::InterruptedInBackup.In(s.lang) + "\n");
    return ExitInterrupted;
  }
  return 0;
}

// Right before the first write: the backups' lines in the journal. A run
// that writes nothing leaves neither lines nor folder, and no line ever
// names a backup that was removed. 0 to write, else the exit status.
int JournalBackupsBeforeWriting(const SiteLine& s, const WritingVerb& verb, const std::string& dir, const std::vector<ControllerRun>& runs) {
  if (Interrupted()) {
    DropBackup(s, dir);
    Err(Said(verb) + texts::InterruptedNothingWritten.In(s.lang) + "\n");
    return ExitInterrupted;
  }
  size_t journalled = 0;
  if (JournalBackups(s, dir, runs, journalled)) return 0;
  // Lines the journal took keep the files they name.
  if (journalled == 0) DropBackup(s, dir);
  return ExitUsage;
}

// A controller a writing verb writes to, and what it writes.
struct PlannedWrite {
  size_t index = 0;       // in the site
  bool settings = false;  // the goal's records
  bool clock = false;     // the clock, from the PC's
  SettingsImage image{};  // the records written, when settings
};
struct WritePlan {
  const WritingVerb* verb = &Applying;
  std::vector<PlannedWrite> writes;
  std::vector<ChildRun> children;  // a child a write, in the same order
};

// Each controller that was backed up (plan takes no backup: read) and
// differs from its goal, or (with --clock) whose clock is off by more than the
// drift allowed; with --plan, what the plan writes to each not refused.
WritePlan PlanWrites(const SiteLine& s, const WritingVerb& verb, const ApplyOptions& o, const std::string& dir,
                     const std::vector<ControllerRun>& runs, const std::vector<Goal>& goals) {
  WritePlan plan;
  plan.verb = &verb;
  for (size_t i = 0; i < runs.size(); ++i) {
    const SiteController& c = s.site.controllers[i];
    const ControllerRun& run = runs[i];
    if (!run.read || (o.backupFirst && !run.reading.backedUp)) continue;
    if (i < o.refused.size() && !o.refused[i].empty()) continue;
    const SettingsImage& image = *goals[i].image;
    SiteChildArgs a;
    a.action = "apply";
    a.port = c.port;
    if (!Differences(c, run, goals[i], s.lang).empty()) a.imageHex = ImageHex(image);
    a.setClock = o.clock && std::fabs(run.reading.drift) > o.clockDrift;
    if (!o.planFile.empty()) {
      a.imageHex = o.approved.controllers[i].imageHex;
      a.setClock = o.approved.controllers[i].setClock;
    }
    if (!a.imageHex.empty()) SetWriteIntent(a, s.line.operands[0], verb.name, c, run, dir, image);
    if (a.imageHex.empty() && !a.setClock) continue;
    a.lang = s.lang;
    plan.writes.push_back({i, !a.imageHex.empty(), a.setClock, image});
    plan.children.push_back({c.name, c.port, SiteChildCommand(a)});
  }
  return plan;
}

// Whether a write would go to a controller that was read (a backup
// allowing): it differs from its goal, or (with --clock) its clock is off;
// with --plan, the plan writes to it.
bool WouldWrite(const SiteLine& s, size_t i, const ControllerRun& run, const Goal& goal, const ApplyOptions& o) {
  if (!run.read) return false;
  if (!o.planFile.empty()) return !o.approved.controllers[i].imageHex.empty() || o.approved.controllers[i].setClock;
  return !Differences(s.site.controllers[i], run, goal, s.lang).empty() ||
         (o.clock && std::fabs(run.reading.drift) > o.clockDrift);
}

// How many came to what, against each one's goal (apply's: its settings file).
StateCounts GoalStates(const SiteLine& s, const std::vector<ControllerRun>& runs, const std::vector<Goal>& goals) {
  StateCounts counts;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (!runs[i].read) ++counts.unread;
    else if (Differences(s.site.controllers[i], runs[i], goals[i], s.lang).empty()) ++counts.holds;
    else ++counts.differs;
  }
  return counts;
}

// Before the question: the controllers it will not write for want of a
// reading or of a backup, named.
std::string NotWrittenNamed(const SiteLine& s, const ApplyOptions& o, const std::vector<ControllerRun>& runs,
                            const std::vector<Goal>& goals) {
  std::string unread, unbacked;
  const std::string join = texts::NameJoin.In(s.lang);
  for (size_t i = 0; i < runs.size(); ++i) {
    const SiteController& c = s.site.controllers[i];
    if (!runs[i].read) unread += (unread.empty() ? "" : join) + c.name;
    else if (!runs[i].reading.backedUp && WouldWrite(s, i, runs[i], goals[i], o)) unbacked += (unbacked.empty() ? "" : join) + c.name;
  }
  return (unread.empty() ? "" : Fill(texts::NotReadNotWritten.In(s.lang), {unread})) +
         (unbacked.empty() ? "" : Fill(texts::NotBackedUpNotWritten.In(s.lang), {unbacked}));
}

// Below the plan: the clocks that will be set.
void ShowClocksToSet(const SiteLine& s, const std::vector<ControllerRun>& runs, const WritePlan& plan) {
  for (const PlannedWrite& w : plan.writes)
    if (w.clock)
      Out(Named(s.site.controllers[w.index], s.lang) +
          Fill(texts::ClockOff.In(s.lang), {Drift(runs[w.index].reading.drift, s.lang)}) + "\n");
}

// What apply would write, and with -o or --json the plan that apply --plan writes.
int Plan(const Args& args) {
  SiteLine s;
  ApplyOptions o;
  const std::vector<OptionInfo> own = {{"--clock", false}, {"--clock-drift", true}, {"-o", true}, {"--json", false}};
  if (const int r = Prepare("plan", args, own, s)) return r < 0 ? ExitDone : r;
  if (const int r = TakeClockOptions("site plan", s, o)) return r;
  o.backupFirst = false;
  if (s.line.Has("-o")) {
    if (const std::string problem = PlanOutputProblem(s.whole, s.line.options.at("-o"), s.lang); !problem.empty()) {
      Err("dimctl site plan: " + problem + "\n");
      return ExitUsage;
    }
  }
  const std::vector<ControllerRun> runs = ProbeSite(s.site, s.jobs, "", s.lang);
  const std::vector<Goal> goals = SettingsGoals(s.site);
  const WritePlan plan = PlanWrites(s, Applying, o, "", runs, goals);
  const bool json = s.line.Has("--json");
  const int worst = ShowPlan(s, runs, goals, {}, !json);
  if (!json) {
    ShowClocksToSet(s, runs, plan);
    Out(StatesLine(GoalStates(s, runs, goals), s.lang) + "\n");
  }
  if (!json && !s.line.Has("-o")) return worst;
  if (Interrupted()) {
    Err(std::string("dimctl site plan: ") + texts::InterruptedNoPlan.In(s.lang) + "\n");
    return ExitInterrupted;
  }
  std::vector<PlanChange> changes(runs.size());
  for (const PlannedWrite& w : plan.writes) changes[w.index] = {w.settings, w.clock};
  const SitePlan made = MakeSitePlan(s.site, runs, changes, o.clock, o.clockDrift, worst);
  const std::string output = s.line.Has("-o") ? s.line.options.at("-o") : "";
  return PutPlan(made, output, json, s.lang) ? worst : Worse(worst, ExitUsage);
}

enum class Answer { Yes, No, Interrupted };

// The one question before anything is written; what is said after No or
// Interrupted said too.
Answer Ask(const SiteLine& s, const std::string& notWritten, const WritePlan& plan) {
  size_t writes = 0, clocks = 0;
  for (const PlannedWrite& w : plan.writes) {
    writes += w.settings;
    clocks += w.clock;
  }
  const texts::Text& question = !clocks ? plan.verb->ask : !writes ? texts::AskClock : texts::AskWriteAndClock;
  Out(notWritten + Fill(question.In(s.lang), {std::to_string(writes), std::to_string(clocks)}));
  // A Ctrl+C while the plan was still going out ends it as well as one at the question.
  std::string answer;
  const Typed typed = ReadTypedLine(answer);
  // Ctrl+D or Ctrl+C leave the cursor after the question.
  if (typed != Typed::Line) Out("\n");
  if (typed == Typed::Interrupted || Interrupted()) {
    Err(Said(*plan.verb) + texts::InterruptedNothingWritten.In(s.lang) + "\n");
    return Answer::Interrupted;
  }
  if (answer != "y" && answer != "Y" && answer != "yes") {
    Out(std::string(texts::NothingWritten.In(s.lang)) + "\n");
    return Answer::No;
  }
  return Answer::Yes;
}

// What one write came to, as the journal has it (English: site report reads
// it) and as its line says it (in the run's language).
struct WriteOutcome {
  std::string result, said;
  std::string after;  // SHA-256 of what the device holds after, "" when not read back
  bool clockSet = false;
  std::string setTo;  // the time the clock was set to
  bool verifyFailed = false;
};

WriteOutcome OutcomeOf(const SiteLine& s, const WritingVerb& verb, const PlannedWrite& w, const JobResult& r) {
  const SiteController& c = s.site.controllers[w.index];
  SiteReading reading;
  ReadingFromJson(r.output, reading);
  SettingsImage after{};
  const bool read = reading.written && ImageFromHex(reading.imageHex, after);
  WriteOutcome o;
  o.after = read ? ImageSha(after) : "";
  o.clockSet = reading.clockSet;
  o.setTo = reading.setTo;
  o.result = r.status != 0 ? r.result + ": " + r.message : w.settings ? verb.done : "clock set";
  o.said = r.status != 0 ? Fill(texts::FailedWith.In(s.lang), {texts::ResultText(r.result, s.lang), r.message})
           : !w.settings ? texts::ClockWasSet.In(s.lang)
           : o.clockSet  ? texts::WrittenClockSet.In(s.lang)
                         : verb.said.In(s.lang);
  if (read && r.status == 0) {
    const std::vector<Difference> d = Compare(AsReadBack(w.image), after, c.labels);
    if (!d.empty()) {
      o.result = Fill(texts::VerifyFields.en, {std::to_string(d.size())});
      o.said = Fill(texts::VerifyFields.In(s.lang), {std::to_string(d.size())});
      o.verifyFailed = true;
    }
  }
  return o;
}

// One write's lines in the journal: the settings', the clock's; false when
// one could not be added.
bool JournalOutcome(const SiteLine& s, const WritingVerb& verb, const std::string& dir, const ControllerRun& before,
                    const PlannedWrite& w, const JobResult& r, const WriteOutcome& o) {
  const SiteController& c = s.site.controllers[w.index];
  const std::string& site = s.line.operands[0];
  const std::string backup = ArgText(JoinPath(dir, c.fileName + ".SDT"));
  JournalEntry settings{c.name, c.port, verb.name, o.result, ImageSha(before.held), o.after, backup};
  settings.fields = static_cast<int>(SiteDifferences(c, before).size());
  if (w.settings && !AppendJournal(site, settings)) return false;
  JournalEntry clock{c.name, c.port, "clock", o.clockSet ? "set" : r.result + ": " + r.message, "", "", ""};
  clock.clock = true;
  clock.drift = std::lround(before.reading.drift);
  clock.setTo = o.clockSet ? o.setTo : "";
  if (w.clock) return AppendJournal(site, clock);
  return true;
}

// What the writes came to, filled in as each child ends.
struct WriteEnds {
  std::vector<std::string> lines;  // "" for a write never started
  std::vector<bool> verifyFailed;
  bool journalFailed = false;
};

// A write that ended, counted; one never started stays not written.
void CountWrite(const JobResult& r, bool verifyFailed, WriteCounts& counts) {
  if (r.result == "not started") return;
  --counts.notWritten;
  if (r.status == 0 && !verifyFailed) ++counts.written;
  else if (r.result == "refused") ++counts.refused;
  else ++counts.failed;
}

// A line a write, each counted; the worst status, from the controllers'
// that were not backed up (and so not written) on.
int ShowWrites(const SiteLine& s, const std::vector<ControllerRun>& runs, const WritePlan& plan,
               const std::vector<JobResult>& results, const WriteEnds& ends, WriteCounts& counts) {
  int worst = 0;
  for (const ControllerRun& run : runs)
    if (!run.read || !run.reading.backedUp) worst = Worse(worst, UnreadStatus(run.result));
  for (size_t k = 0; k < plan.writes.size(); ++k) {
    const JobResult& r = results[k];
    const SiteController& c = s.site.controllers[plan.writes[k].index];
    std::string line = ends.lines[k];
    if (line.empty())
      line = Named(c, s.lang) + Fill(texts::FailedWith.In(s.lang), {texts::ResultText(r.result, s.lang), r.message});
    Out(line + "\n");
    CountWrite(r, ends.verifyFailed[k], counts);
    if (r.status != 0) worst = Worse(worst, FailStatus(r));
    else if (ends.verifyFailed[k]) worst = Worse(worst, 1);
  }
  if (ends.journalFailed) {
    Err(Said(*plan.verb) + Fill(texts::JournalNoMore.In(s.lang), {ArgText(JournalPath(s.line.operands[0]))}) + "\n");
    // The record is broken whatever the devices did (the controllers it kept
    // from starting too); only an interrupt says more.
    if (!Interrupted()) worst = ExitUsage;
  }
  return worst;
}

// The planned writes, at most jobs at once, each journalled as it ends; a
// journal that takes no more lines starts no more of them.
int RunWrites(const SiteLine& s, const std::string& dir, const std::vector<ControllerRun>& runs,
              const WritePlan& plan, WriteCounts& counts) {
  WriteEnds ends;
  ends.lines.resize(plan.writes.size());
  ends.verifyFailed.resize(plan.writes.size());
  const std::vector<JobResult> results = RunChildren(plan.children, s.jobs, s.lang, [&](size_t k, const JobResult& r) {
    const PlannedWrite& w = plan.writes[k];
    const WriteOutcome o = OutcomeOf(s, *plan.verb, w, r);
    ends.lines[k] = Named(s.site.controllers[w.index], s.lang) + o.said;
    ends.verifyFailed[k] = o.verifyFailed;
    const bool journalled = JournalOutcome(s, *plan.verb, dir, runs[w.index], w, r, o) && r.result != IntentNotJournalled;
    if (!journalled) ends.journalFailed = true;
    return journalled;
  });
  return ShowWrites(s, runs, plan, results, ends, counts);
}

// After the plan: nothing to write, or (on a terminal) the question, then
// the writes, counted; the exit status.
int WriteAsPlanned(const SiteLine& s, bool ask, const std::string& notWritten, const std::string& dir,
                   const std::vector<ControllerRun>& runs, const WritePlan& plan, int planned, WriteCounts& counts) {
  if (plan.writes.empty()) {
    Out(std::string(texts::NothingToWrite.In(s.lang)) + "\n");
    DropBackup(s, dir);
    return planned;
  }
  if (ask) {
    const Answer answer = Ask(s, notWritten, plan);
    if (answer != Answer::Yes) DropBackup(s, dir);
    if (answer == Answer::Interrupted) return ExitInterrupted;
    if (answer == Answer::No) return planned;
  }
  if (const int r = JournalBackupsBeforeWriting(s, *plan.verb, dir, runs)) return r;
  return RunWrites(s, dir, runs, plan, counts);
}

// Backup, plan, (on a terminal) the question, then the writes, and the
// summary of them all.
int Apply(const Args& args) {
  SiteLine s;
  ApplyOptions o;
  if (const int r = PrepareApply(args, s, o)) return r < 0 ? ExitDone : r;
  // Held to the end: one writing run a site at a time.
  FileLock lock;
  if (const int r = HoldSite(s.line.operands[0], "apply", s.lang, lock)) return r;
  std::string dir;
  std::vector<ControllerRun> runs;
  if (const int r = BackUpBeforeWriting(s, Applying, dir, runs)) return r;
  if (!o.planFile.empty()) o.refused = PlanRefusals(o.approved, s.site, runs, s.lang);
  const std::vector<Goal> goals = SettingsGoals(s.site);
  const int planned = ShowPlan(s, runs, goals, o.refused);
  const WritePlan plan = PlanWrites(s, Applying, o, dir, runs, goals);
  ShowClocksToSet(s, runs, plan);
  WriteCounts counts;
  for (size_t i = 0; i < runs.size(); ++i) counts.notWritten += WouldWrite(s, i, runs[i], goals[i], o);
  const int status =
      WriteAsPlanned(s, o.ask, NotWrittenNamed(s, o, runs, goals), dir, runs, plan, planned, counts);
  Out(ApplyLine(GoalStates(s, runs, goals), counts, s.lang) + "\n");
  return Worse(RefusedStatus(o.refused), status);
}

// Why restore leaves a controller alone, after its name.
std::string LeftAlone(const BackupFile& f, const std::string& folder, Lang lang) {
  switch (f.state) {
    case BackupFile::State::NotInBackup: return Fill(texts::NotInBackup.In(lang), {ArgText(folder)});
    case BackupFile::State::NotBackedUp: return Fill(texts::NotBackedUpThere.In(lang), {ArgText(folder)});
    default: return Fill(texts::BackupUnloadable.In(lang), {f.shown, f.why});
  }
}

// Each controller back to what a backup folder holds for it: apply's steps
// (the lock, a new backup, the plan, the question, the writes) with the
// backup's file as what it is to hold. Only the controllers whose file
// loaded are read and written; the others are said and left alone.
int Restore(const Args& args) {
  SiteLine s;
  bool ask = false;
  if (const int r = Prepare("restore", args, {{"--from", true}, {"--yes", false}}, s)) return r < 0 ? ExitDone : r;
  if (!s.line.Has("--from")) return UsageError("site restore", texts::NoBackupGiven.In(s.lang), s.lang);
  if (const int r = Consent(s, Restoring, ask)) return r;
  FileLock lock;
  if (const int r = HoldSite(s.line.operands[0], Restoring.name, s.lang, lock)) return r;
  const std::string& from = s.line.options.at("--from");
  std::vector<BackupFile> files;
  if (const std::string fault = ReadBackupFolder(from, s.site, s.lang, files); !fault.empty()) {
    Err(Said(Restoring) + fault + "\n");
    return ExitUsage;
  }
  SiteLine some = s;  // the controllers to restore
  some.site.controllers.clear();
  std::vector<Goal> goals;
  std::string alone;
  int refused = 0;  // a file that would not load
  for (size_t i = 0; i < files.size(); ++i) {
    const SiteController& c = s.site.controllers[i];
    if (files[i].state == BackupFile::State::Loaded) {
      some.site.controllers.push_back(c);
      goals.push_back({&files[i].image, files[i].shown});
      continue;
    }
    alone += Named(c, s.lang) + LeftAlone(files[i], from, s.lang) + "\n";
    if (files[i].state == BackupFile::State::Unloadable) refused = 1;
  }
  if (some.site.controllers.empty()) {
    Out(alone + texts::NothingToWrite.In(s.lang) + "\n");
    return refused;
  }
  some.jobs = std::min(s.jobs, some.site.controllers.size());
  std::string dir;
  std::vector<ControllerRun> runs;
  if (const int r = BackUpBeforeWriting(some, Restoring, dir, runs)) return r;
  Out(alone);
  const int planned = Worse(ShowPlan(some, runs, goals), refused);
  const ApplyOptions none;
  const WritePlan plan = PlanWrites(some, Restoring, none, dir, runs, goals);
  WriteCounts counts;
  for (size_t i = 0; i < runs.size(); ++i) counts.notWritten += WouldWrite(some, i, runs[i], goals[i], none);
  const int status =
      WriteAsPlanned(some, ask, NotWrittenNamed(some, none, runs, goals), dir, runs, plan, planned, counts);
  Out(ApplyLine(GoalStates(some, runs, goals), counts, s.lang) + "\n");
  return Worse(status, refused);
}

// Known before any port opens: the page never takes the place of a file
// the site is made of, and it can be written. False when it cannot be, said.
bool ReportCanGoTo(const SiteLine& s, const std::string& output) {
  const std::string& sitePath = s.line.operands[0];
  bool own = SameFile(sitePath, output) || SameFile(JournalPath(sitePath), output) ||
             SameFile(LockPath(sitePath), output);
  for (const SiteController& c : s.whole.controllers) own = own || SameFile(c.settingsPath, output);
  if (own) {
    Err("dimctl site report: " + Fill(texts::ReportIsSiteFile.In(s.lang), {ArgText(output)}) + "\n");
    return false;
  }
  if (!CanWriteTextFile(output)) {
    Err("dimctl site report: " + Fill(texts::ReportUnwritable.In(s.lang), {ArgText(output)}) + "\n");
    return false;
  }
  return true;
}

int Report(const Args& args) {
  SiteLine s;
  if (const int r = Prepare("report", args, {{"-o", true}, {"--title", true}}, s)) return r < 0 ? ExitDone : r;
  if (!s.line.Has("-o")) return UsageError("site report", texts::NoReportFile.In(s.lang), s.lang);
  const std::string& output = s.line.options.at("-o");
  const std::string& sitePath = s.line.operands[0];
  if (!ReportCanGoTo(s, output)) return ExitUsage;
  const std::vector<ControllerRun> runs = ProbeSite(s.site, s.jobs, "", s.lang);
  if (Interrupted()) {
    Err(std::string("dimctl site report: ") + texts::InterruptedNoReport.In(s.lang) + "\n");
    return ExitInterrupted;
  }
  LastWrites last;
  if (!ReadLastWrites(sitePath, last))
    Err("dimctl site report: " + Fill(texts::JournalUnreadable.In(s.lang), {ArgText(JournalPath(sitePath))}) + "\n");
  const std::string title = s.line.Has("--title") ? ArgText(s.line.options.at("--title")) : "";
  int worst = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    const SiteState state = StateOf(s.site.controllers[i], runs[i]);
    if (state == SiteState::Unread) worst = Worse(worst, UnreadStatus(runs[i].result));
    if (state == SiteState::Differs || InterruptedWrite(last, s.site.controllers[i].name)) worst = Worse(worst, 1);
  }
  if (WriteTextFile(output, RenderSiteReport(s.site, runs, last, {ArgText(sitePath), IsoNow(), title})) != TextFileError::None) {
    Err("dimctl site report: " + Fill(texts::ReportUnwritable.In(s.lang), {ArgText(output)}) + "\n");
    return Worse(worst, ExitUsage);
  }
  Out(Fill(texts::ReportDone.In(s.lang), {ArgText(output)}) + "\n" + StatesLine(CountStates(s.site, runs), s.lang) +
      "\n");
  return worst;
}
// The journal in words, a line an event, and the count; it only reads, and
// so takes no lock and opens no port.
int Log(const Args& args) {
  SiteLine s;
  if (const int r = Prepare("log", args, {{"--since", true}}, s)) return r < 0 ? ExitDone : r;
  LogView view;
  view.lang = s.lang;
  if (s.line.Has("--since")) {
    view.since = s.line.options.at("--since");
    if (!ParseSince(view.since)) return UsageError("site log", texts::SinceValue.In(s.lang), s.lang);
  }
  if (s.line.Has("--only"))
    for (const SiteController& c : s.site.controllers) view.names.push_back(NameKey(c.name));
  for (const SiteController& c : s.whole.controllers) {
    view.nameWidth = std::max(view.nameWidth, TextColumns(c.name));
    view.portWidth = std::max(view.portWidth, TextColumns(c.port));
  }
  const std::string journal = JournalPath(s.line.operands[0]);
  // A first pass finds each name's intent that no result followed (its write
  // interrupted), as status and report take the journal.
  std::map<std::string, size_t> cutAt;  // by name: the line of its interrupted write
  size_t at = 0;
  ReadJournalLines(journal, [&](const std::string& line) {
    LastWrites one;
    TakeJournalLine(line, one);
    if (!one.empty() && one.begin()->second.verb != "clock")
      cutAt[one.begin()->first] = one.begin()->second.interrupted ? at : SIZE_MAX;
    ++at;
  });
  size_t shown = 0, skipped = 0;
  std::string text;
  at = 0;
  const JournalFile read = ReadJournalLines(journal, [&](const std::string& line) {
    LastWrites one;
    TakeJournalLine(line, one);
    const auto cut = one.empty() ? cutAt.end() : cutAt.find(one.begin()->first);
    const bool interrupted = cut != cutAt.end() && cut->second == at;
    ++at;
    std::string words;
    const LogLine taken = JournalLineInWords(line, view, words, interrupted);
    if (taken == LogLine::Shown) {
      text += words + "\n";
      ++shown;
    }
    skipped += taken == LogLine::Skipped;
    // Out as it goes: a journal of years is long.
    if (text.size() > 65536) {
      Out(text);
      text.clear();
    }
  });
  Out(text);
  if (read == JournalFile::Unreadable) {
    Err("dimctl site log: " + Fill(texts::JournalNotRead.In(s.lang), {ArgText(journal)}) + "\n");
    return ExitUsage;
  }
  if (read == JournalFile::Missing)
    Err("dimctl site log: " + Fill(texts::NoJournalYet.In(s.lang), {ArgText(journal)}) + "\n");
  Out(Fill(texts::LogShown.In(s.lang), {std::to_string(shown)}) +
      (skipped ? Fill(texts::LogSkipped.In(s.lang), {std::to_string(skipped)}) : "") + "\n");
  return ExitDone;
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
  if (verb == "restore") return Restore(rest);
  if (verb == "log") return Log(rest);
  if (verb == SiteChildWord) return RunSiteChild(rest);
  const std::string near = DidYouMean(verb, {"check", "status", "backup", "plan", "apply", "report", "restore", "log"}, lang);
  return UsageError("site", Fill(texts::UnknownSiteVerb.In(lang), {ArgText(verb), near}), lang);
}

}  // namespace dimctl

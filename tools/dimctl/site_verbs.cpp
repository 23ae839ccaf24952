/*
 * Runs the verbs on a site file: SiteVerb picks one by its first argument and hands it the
 * remaining ones. Those that read controllers share a path: Prepare parses the options and loads
 * the site, then ProbeSite returns one ControllerRun per controller, so runs[i] and
 * site.controllers[i] mean the same device in each loop. What each controller came to is folded
 * with Worse into the exit status. Apply depends on its order: backup folder, probe, journal,
 * plan, question, and only then the child processes that write.
 */
#include "tools/dimctl/site_verbs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>

#include "protocol/read_back.h"
#include "tools/dimctl/child_process.h"
#include "tools/dimctl/console.h"
#include "tools/dimctl/diff.h"
#include "tools/dimctl/file_identity.h"
#include "tools/dimctl/help.h"
#include "tools/dimctl/interrupt.h"
#include "tools/dimctl/many_ports.h"
#include "tools/dimctl/options.h"
#include "tools/dimctl/path_names.h"
#include "tools/dimctl/site_device.h"
#include "tools/dimctl/site_file.h"
#include "tools/dimctl/site_report.h"
#include "tools/dimctl/site_run.h"
#include "tools/dimctl/text_columns.h"
#include "tools/dimctl/text_file.h"

namespace dimctl {
namespace {

// Shown for --help and passed to every UsageError here. Its numbers repeat the code's: 16 is
// MaxJobs, 30 the starting threshold in Apply, so change them together.
constexpr const char* SiteUsage =
    "usage: dimctl site check SITE.csv\n"
    "       dimctl site status SITE.csv [--json] [--jobs N]\n"
    "       dimctl site backup SITE.csv [-o DIR] [--jobs N]\n"
    "       dimctl site plan SITE.csv [--jobs N]\n"
    "       dimctl site apply SITE.csv [--clock] [--clock-drift S] [--yes] [--jobs N]\n"
    "       dimctl site report SITE.csv -o SITE.html [--jobs N]\n"
    "\n"
    "  SITE.csv   a header row (name,port,model,colours,settings[,note]), then a\n"
    "             controller a row; UTF-8 (with or without BOM) or Shift-JIS\n"
    "  check      every row and every settings file it names, no device touched\n"
    "  status     version, clock drift, correction, whether it holds its settings\n"
    "  backup     each controller into DIR/<date-time>/<name>.SDT, with site.json\n"
    "             (DIR: backups/ beside the site file)\n"
    "  plan       what apply would change, the device's side and the file's\n"
    "  apply      backup, write, verify each controller that differs; --clock also\n"
    "             sets clocks off by more than S seconds (default 30)\n"
    "  report     reads every controller as status does and writes one HTML page,\n"
    "             A4: a table of them all (with each one's last apply from the\n"
    "             journal), then each one's settings as dimctl report draws them\n"
    "  -o         backup: the folder; report: the page (written whole, at the end)\n"
    "  --jobs N   controllers at once (default all, up to 16)\n"
    "  --yes      apply without asking (needed when not on a terminal)\n"
    "The journal SITE.journal.jsonl beside the site file gets a line per\n"
    "controller for every backup, write and clock set.\n"
    "The exit status is the worst controller's: 3 when one could not be reached\n"
    "or read, else 1 when one does not hold its settings; 2 for a bad site file\n"
    "or usage, before any device is touched.\n";

// The default for --jobs, not its ceiling: Prepare accepts 1-64. Either value is then lowered to
// the number of controllers.
constexpr size_t MaxJobs = 16;

// The site loaded; every problem on stderr. False when there was one.
bool LoadChecked(const std::string& path, Site& site) {
  // Every problem is printed before the result is decided, so a user can mend the whole file in
  // one pass.
  const std::vector<SiteProblem> problems = LoadSite(path, site);
  for (const SiteProblem& p : problems) Err(ProblemLine(ArgText(path), p) + "\n");
  return problems.empty();
}

// Takes no options and stops after loading the site. A problem in the file gives ExitUsage, the
// same status the other verbs return for it before they touch a device.
int Check(const Args& args) {
  const CommandLine line = ParseCommandLine(args, {});
  if (line.help) {
    Out(SiteUsage + HelpTail("site"));
    return ExitDone;
  }
  if (!line.error.empty()) return UsageError("site check", line.error, SiteUsage);
  if (line.operands.size() != 1) return UsageError("site check", "give one site file", SiteUsage);
  Site site;
  if (!LoadChecked(line.operands[0], site)) return ExitUsage;
  Out(ArgText(line.operands[0]) + ": " + std::to_string(site.controllers.size()) + " controller(s), no problems\n");
  return ExitDone;
}


// The site's own options; the rest is refused.
struct SiteLine {
  CommandLine line;
  Site site;
  // Prepare replaces this with the value of --jobs, if given, and caps it at the number of
  // controllers.
  size_t jobs = MaxJobs;
};

// Returns 0 when the verb may go on with s filled. Otherwise the verb must stop: -1 means the help
// was printed, which the callers turn into ExitDone, and a positive value is the exit status
// itself. The separate -1 is needed because 0 already means "go on".
int Prepare(const char* verb, const Args& args, const std::vector<OptionInfo>& extra, SiteLine& s) {
  std::vector<OptionInfo> options = {{"--jobs", true}};
  options.insert(options.end(), extra.begin(), extra.end());
  s.line = ParseCommandLine(args, options);
  const std::string name = std::string("site ") + verb;
  if (s.line.help) {
    Out(SiteUsage + HelpTail("site"));
    return -1;
  }
  if (!s.line.error.empty()) return UsageError(name.c_str(), s.line.error, SiteUsage);
  if (s.line.operands.size() != 1) return UsageError(name.c_str(), "give one site file", SiteUsage);
  // The whole value must be a number: for "8x" strtol stops at the x, so *end is not zero and the
  // value is refused. A number too large for long comes back as LONG_MAX or LONG_MIN and fails the
  // range test.
  if (s.line.Has("--jobs")) {
    const std::string& v = s.line.options.at("--jobs");
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    if (v.empty() || *end || n < 1 || n > 64) return UsageError(name.c_str(), "--jobs takes a number 1-64", SiteUsage);
    s.jobs = static_cast<size_t>(n);
  }
  if (!LoadChecked(s.line.operands[0], s.site)) return ExitUsage;
  // No more jobs than controllers: with 3 controllers the default of 16 becomes 3.
  s.jobs = std::min(s.jobs, s.site.controllers.size());
  return 0;
}

// Picks the status to keep, the higher one winning: Worse(1, 3) is 3. An interruption is ranked
// 10, above the statuses 0-3, whatever the number behind ExitInterrupted.
int Worse(int a, int b) {
  auto rank = [](int s) { return s == ExitInterrupted ? 10 : s; };
  return rank(a) >= rank(b) ? a : b;
}

// A failed write's status: refused is 1, a line or a silent device 3.
int FailStatus(const JobResult& r) { return r.status == 1 || r.status == ExitInterrupted ? r.status : 3; }

// A controller that was not read (or not backed up), whatever the reason, is 3.
int UnreadStatus(const JobResult& r) { return r.status == ExitInterrupted ? r.status : 3; }

// The format must take exactly one double: "%+.0f s" with 44.7 gives "+45 s". Text beyond 31
// characters is cut off.
std::string Fixed(const char* format, double v) {
  char text[32];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// Measured in text columns, not bytes, to match PadColumns. Short names still get a column of 4.
size_t NameWidth(const Site& site) {
  size_t width = 4;
  for (const auto& c : site.controllers) width = std::max(width, TextColumns(c.name));
  return width;
}

// Builds the JSON and the plain text in one pass over the runs and prints one of them. The empty
// folder name passed to ProbeSite asks for no backup files.
int Status(const Args& args) {
  SiteLine s;
  if (const int r = Prepare("status", args, {{"--json", false}}, s)) return r < 0 ? ExitDone : r;
  const std::vector<ControllerRun> runs = ProbeSite(s.site, s.jobs, "");
  int worst = 0;
  nlohmann::json all = nlohmann::json::array();
  std::string text;
  const size_t width = NameWidth(s.site);
  for (size_t i = 0; i < runs.size(); ++i) {
    const SiteController& c = s.site.controllers[i];
    const ControllerRun& run = runs[i];
    nlohmann::json j = {{"name", c.name}, {"port", c.port}, {"model", c.labels.model}};
    std::string line = PadColumns(c.name, width) + "  " + c.port + "  ";
    // An unread controller has the JSON keys result and message; a read one has version, clock,
    // drift and the others instead. A consumer has to look at which keys are present.
    if (!run.read) {
      worst = Worse(worst, UnreadStatus(run.result));
      j["result"] = run.result.result;
      j["message"] = run.result.message;
      line += run.result.result + ": " + run.result.message;
    } else {
      const size_t n = SiteDifferences(c, run).size();
      worst = Worse(worst, n ? 1 : 0);
      j["version"] = run.reading.version;
      j["clock"] = run.reading.clock;
      // Whole seconds, halves rounded away from zero: -2.5 becomes -3.
      j["drift_seconds"] = std::lround(run.reading.drift);
      j["correction"] = run.reading.correction;
      j["holds_settings"] = n == 0;
      j["differences"] = n;
      line += run.reading.version + "  drift " + Fixed("%+.0f s", run.reading.drift) + "  correction " +
              run.reading.correction + "  " +
              (n == 0 ? "holds " + c.settings : "differs from " + c.settings + " in " + std::to_string(n) + " field(s)");
    }
    all.push_back(j);
    text += line + "\n";
  }
  // The replace handler puts U+FFFD in place of bytes that are not valid UTF-8. With the default
  // handler dump would throw on them, and one odd message would cost the whole output.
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
  // Windows allows no colon in a folder name, so 2026-12-26T08:15:00 becomes 2026-12-26T081500.
  stamp.erase(std::remove(stamp.begin(), stamp.end(), ':'), stamp.end());
  // DIR and the folders above it, as mkdir -p makes them.
  for (size_t at = base.find_first_of("/\\", 1); at != std::string::npos; at = base.find_first_of("/\\", at + 1))
    if (base[at - 1] != ':') MakeFolder(base.substr(0, at));
  // Results for the parent folders were ignored, since this last call shows whether the path could
  // be made. A base folder that already exists is fine here, unlike the dated folder below.
  if (MakeFolder(base) == MadeFolder::Failed) return false;
  // Only a folder made by this very call is accepted, so two runs within one second cannot mix
  // their files. When the stamp is taken the next try is 2026-12-26T081500-2, and so on up to -99.
  for (int n = 1; n < 100; ++n) {
    const std::string p = JoinPath(base, n == 1 ? stamp : stamp + "-" + std::to_string(n));
    const MadeFolder made = MakeFolder(p);
    if (made == MadeFolder::Made) {
      dir = p;
      return true;
    }
    // Failed is not the same as taken: another suffix would not help, so the search ends.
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
    // A controller can be read and still have no backup file, so both flags must hold.
    const bool ok = run.read && run.reading.backedUp;
    controllers.push_back({{"name", c.name},
                           {"port", c.port},
                           {"file", ok ? nlohmann::json(c.name + ".SDT") : nlohmann::json()},
                           {"result", ok ? "done" : run.result.result},
                           {"message", run.result.message},
                           {"version", run.reading.version},
                           {"clock", run.reading.clock},
                           {"drift_seconds", std::lround(run.reading.drift)}});
    // The hash of the image read is kept even when its file was not saved; the backup path is
    // given only for a file that was. The empty field between them is the hash after a write,
    // which a backup does not have.
    JournalEntry e{c.name, c.port, "backup", ok ? "done" : run.result.result + ": " + run.result.message,
                   run.read ? ImageSha(run.held) : "", "", ok ? file : ""};
    // After the first failed append no more are tried, but the loop goes on so that site.json
    // still lists every controller.
    if (journal && !AppendJournal(s.line.operands[0], e)) {
      Err("dimctl site: the journal " + ArgText(JournalPath(s.line.operands[0])) + " cannot be written; stopped\n");
      journal = false;
    }
  }
  const nlohmann::json site = {{"site", ArgText(s.line.operands[0])}, {"time", IsoNow()}, {"controllers", controllers}};
  // A failure here is only reported. The return value speaks for the journal alone, and it is the
  // journal that decides whether Apply may write.
  if (WriteTextFile(JoinPath(dir, "site.json"),
                    site.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n") != TextFileError::None)
    Err("dimctl site: " + ArgText(dir) + "/site.json cannot be written\n");
  return journal;
}

int Backup(const Args& args) {
  SiteLine s;
  if (const int r = Prepare("backup", args, {{"-o", true}}, s)) return r < 0 ? ExitDone : r;
  std::string dir;
  if (!MakeBackupDir(s, dir)) {
    Err("dimctl site backup: no new folder can be made for the backup\n");
    return ExitUsage;
  }
  // Given a folder, the probe also saves each controller's settings there and says so in
  // reading.backedUp.
  const std::vector<ControllerRun> runs = ProbeSite(s.site, s.jobs, dir);
  const bool journal = RecordBackups(s, dir, runs);
  // A failed journal starts the status at ExitUsage, which is 2; a controller that was not backed
  // up still raises it to 3.
  int worst = journal ? 0 : ExitUsage;
  for (size_t i = 0; i < runs.size(); ++i) {
    const ControllerRun& run = runs[i];
    const bool ok = run.read && run.reading.backedUp;
    if (!ok) worst = Worse(worst, UnreadStatus(run.result));
    Out(PadColumns(s.site.controllers[i].name, NameWidth(s.site)) + "  " +
        (ok ? "backed up" : "FAILED " + run.result.result + ": " + run.result.message) + "\n");
  }
  Out("backup: " + ArgText(dir) + "\n");
  return worst;
}

// Per controller what apply would do; the worst status so far.
int ShowPlan(const SiteLine& s, const std::vector<ControllerRun>& runs) {
  // Changes nothing on a device: it prints the plan and returns 3 for an unread controller, 1 for
  // one that differs, or 0. Apply calls it too, so both verbs show the same plan for the same
  // readings.
  int worst = 0;
  std::string text;
  for (size_t i = 0; i < runs.size(); ++i) {
    const SiteController& c = s.site.controllers[i];
    const ControllerRun& run = runs[i];
    if (!run.read) {
      worst = Worse(worst, UnreadStatus(run.result));
      text += c.name + " (" + c.port + "): cannot be read: " + run.result.message + "\n";
      continue;
    }
    const std::vector<Difference> d = SiteDifferences(c, run);
    if (d.empty()) {
      text += c.name + " (" + c.port + "): holds " + c.settings + "\n";
      continue;
    }
    worst = Worse(worst, 1);
    text += c.name + " (" + c.port + "): " + std::to_string(d.size()) + " field(s) to write, device -> " + c.settings +
            ":\n";
    for (const Difference& each : d) text += "  " + DifferenceLine(each) + "\n";
  }
  Out(text);
  return worst;
}

int Plan(const Args& args) {
  SiteLine s;
  if (const int r = Prepare("plan", args, {}, s)) return r < 0 ? ExitDone : r;
  return ShowPlan(s, ProbeSite(s.site, s.jobs, ""));
}

// Nothing reaches a device until RunChildren. Every return before it leaves the controllers as
// they were, though from MakeBackupDir onwards the new backup folder stays behind.
int Apply(const Args& args) {
  SiteLine s;
  if (const int r = Prepare("apply", args, {{"--clock", false}, {"--clock-drift", true}, {"--yes", false}}, s))
    return r < 0 ? ExitDone : r;
  double threshold = 30;
  // The range test is written as a negation so that "nan" is refused too: strtod accepts it, but
  // both comparisons with it are false. Without --clock the value is checked and then has no
  // effect.
  if (s.line.Has("--clock-drift")) {
    const std::string& v = s.line.options.at("--clock-drift");
    char* end = nullptr;
    threshold = std::strtod(v.c_str(), &end);
    // A clock is set to the nearest minute, so up to 30 s off is as close as it gets.
    if (v.empty() || *end || !(threshold >= 30 && threshold <= 86400))
      return UsageError("site apply", "--clock-drift takes seconds, 30-86400 (the device's clock is set to the minute)",
                        SiteUsage);
  }
  const bool yes = s.line.Has("--yes");
  // Both streams must be terminals, since the question has to be seen as well as answered. A
  // script without --yes is turned away here, before a folder is made or a port opened.
  const bool ask = !yes && IsTerminal(stdin) && IsTerminal(stdout);
  if (!yes && !ask) {
    Err("dimctl site apply: not on a terminal: nothing written; give --yes to write without asking\n");
    return ExitUsage;
  }
  std::string dir;
  if (!MakeBackupDir(s, dir)) {
    Err("dimctl site apply: no new folder can be made for the backup\n");
    return ExitUsage;
  }
  // The backup first: a controller whose backup failed is never written.
  const std::vector<ControllerRun> runs = ProbeSite(s.site, s.jobs, dir);
  // Without a working journal nothing may be written, so this comes before the plan and the
  // question.
  if (!RecordBackups(s, dir, runs)) return ExitUsage;
  // Tested after RecordBackups, so the backups that were finished are already in the journal.
  if (Interrupted()) {
    Err("dimctl site apply: interrupted during the backup: nothing written\n");
    return ExitInterrupted;
  }
  // This status stands only if nothing gets written; it is worked out afresh before the children
  // start.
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
    // An empty imageHex means "leave the settings alone", so a child can be started for the clock
    // only.
    if (!SiteDifferences(c, run).empty()) a.imageHex = ImageHex(c.image);
    // Strictly more than the threshold, in either direction: with 30, a drift of -31 sets the
    // clock and one of exactly 30 does not.
    a.setClock = s.line.Has("--clock") && std::fabs(run.reading.drift) > threshold;
    if (a.imageHex.empty() && !a.setClock) continue;
    if (a.setClock) Out(c.name + " (" + c.port + "): clock off by " + Fixed("%+.0f s", run.reading.drift) + ": to set\n");
    todo.push_back(i);
    children.push_back({c.name, c.port, SiteChildCommand(a)});
  }
  if (todo.empty()) {
    Out("nothing to write\n");
    return worst;
  }
  if (ask) {
    // Counted from the arguments the children will be started with, so the question matches what
    // will be done. One child may count in both: 3 images and 1 clock ask "write 3 controller(s)
    // and set 1 clock(s)? [y/N]".
    size_t writes = 0, clocks = 0;
    for (const ChildRun& child : children) {
      writes += std::count(child.args.begin(), child.args.end(), "--image");
      clocks += std::count(child.args.begin(), child.args.end(), "--set-clock");
    }
    std::string question = writes ? "write " + std::to_string(writes) + " controller(s)" : "";
    if (clocks) question += (writes ? " and set " : "set ") + std::to_string(clocks) + " clock(s)";
    Out(question + "? [y/N] ");
    // stdio, not iostreams, which would add most of a megabyte to dimctl.exe.
    char line[64] = "";
    if (!std::fgets(line, sizeof line, stdin)) {
      // Ctrl+D or Ctrl+C leave the cursor after the question.
      line[0] = '\0';
      Out("\n");
    }
    // Comes before the answer is looked at. Otherwise Ctrl+C would pass for an empty answer and
    // end with the plan's status instead of ExitInterrupted.
    if (Interrupted()) {
      Err("dimctl site apply: interrupted: nothing written\n");
      return ExitInterrupted;
    }
    std::string answer = line;
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    // Anything but these three spellings means no, including an empty line and the end of the
    // input.
    if (answer != "y" && answer != "Y" && answer != "yes") {
      Out("nothing written\n");
      return worst;
    }
  }
  worst = 0;
  for (size_t i = 0; i < runs.size(); ++i)
    if (!runs[i].read || !runs[i].reading.backedUp) worst = Worse(worst, UnreadStatus(runs[i].result));

  bool journalFailed = false;
  // One slot per child, filled by the callback and printed afterwards in the site's order.
  std::vector<std::string> lines(todo.size());
  // Called with a child's index and result. It journals what was done and returns false once an
  // append fails, which keeps further controllers from being started.
  const std::vector<JobResult> results = RunChildren(children, s.jobs, [&](size_t k, const JobResult& r) {
    const size_t i = todo[k];
    const SiteController& c = s.site.controllers[i];
    SiteReading reading;
    ReadingFromJson(r.output, reading);
    SettingsImage after{};
    // True only when the child reports a write and its image can be decoded; otherwise there is
    // nothing to compare and the journal gets no hash for the time after the write.
    const bool read = reading.written && ImageFromHex(reading.imageHex, after);
    const std::string backup = ArgText(JoinPath(dir, c.fileName + ".SDT"));
    const std::string before = ImageSha(runs[i].held);
    const bool writes = std::find(children[k].args.begin(), children[k].args.end(), "--image") != children[k].args.end();
    // A child that failed gives its own result and message, whatever it had been asked to do.
    std::string result = r.status != 0 ? r.result + ": " + r.message : writes ? "written" : "clock set";
    if (read) {
      // The file's image goes through AsReadBack first, so it is compared in the form a device
      // returns it. A mismatch replaces the text only if the child succeeded, so that a real
      // failure is not hidden.
      const std::vector<Difference> d = Compare(AsReadBack(c.image), after, c.labels);
      if (!d.empty() && r.status == 0) result = "verify: " + std::to_string(d.size()) + " field(s) differ";
    }
    bool ok = true;
    if (writes)
      ok = AppendJournal(s.line.operands[0], {c.name, c.port, "apply", result, before, read ? ImageSha(after) : "", backup});
    // A child that did both gets two journal lines, and the second is skipped if the first failed.
    // Whether the clock was set is taken from clockSet, not from the child's status, as the two
    // can differ when one of the two tasks fails.
    if (ok && std::find(children[k].args.begin(), children[k].args.end(), "--set-clock") != children[k].args.end())
      ok = AppendJournal(s.line.operands[0],
                         {c.name, c.port, "clock", reading.clockSet ? "set" : r.result + ": " + r.message, "", "", ""});
    lines[k] = c.name + " (" + c.port + "): " + result;
    if (!ok) journalFailed = true;
    return ok;
  });
  for (size_t k = 0; k < todo.size(); ++k) {
    const JobResult& r = results[k];
    const SiteController& c = s.site.controllers[todo[k]];
    // An empty line means the callback did not run for this child, so the text comes from its
    // result.
    if (lines[k].empty()) lines[k] = c.name + " (" + c.port + "): " + r.result + ": " + r.message;
    Out(lines[k] + "\n");
    // A mismatch is recognised by its text, as in "Hall (COM3): verify: 2 field(s) differ", and
    // counts as 1. The wording built in the callback and the one searched for here must stay the
    // same.
    if (r.status != 0) worst = Worse(worst, FailStatus(r));
    else if (lines[k].find(": verify: ") != std::string::npos) worst = Worse(worst, 1);
  }
  if (journalFailed) {
    Err("dimctl site apply: the journal " + ArgText(JournalPath(s.line.operands[0])) +
        " cannot be written; no controller was started after that\n");
    // ExitUsage outranks a 1, while a 3 or an interruption stays.
    worst = Worse(worst, ExitUsage);
  }
  return worst;
}

int Report(const Args& args) {
  SiteLine s;
  if (const int r = Prepare("report", args, {{"-o", true}}, s)) return r < 0 ? ExitDone : r;
  // Prepare only knows that -o takes a value; that it must be given is checked here.
  if (!s.line.Has("-o")) return UsageError("site report", "no output file given (-o SITE.html)", SiteUsage);
  const std::string& output = s.line.options.at("-o");
  const std::string& sitePath = s.line.operands[0];
  // Known before any port opens: the page never takes the place of a file
  // the site is made of, and it can be written.
  bool own = SameFile(sitePath, output) || SameFile(JournalPath(sitePath), output);
  for (const SiteController& c : s.site.controllers) own = own || SameFile(c.settingsPath, output);
  if (own) {
    Err("dimctl site report: " + ArgText(output) + ": is a file of the site; the report needs a file of its own\n");
    return ExitUsage;
  }
  if (!CanWriteTextFile(output)) {
    Err("dimctl site report: " + ArgText(output) + ": cannot write the report\n");
    return ExitUsage;
  }
  const std::vector<ControllerRun> runs = ProbeSite(s.site, s.jobs, "");
  if (Interrupted()) {
    Err("dimctl site report: interrupted: no report written\n");
    return ExitInterrupted;
  }
  LastApplies last;
  // An unreadable journal costs only the last applies: the page is still made and the exit status
  // does not change.
  if (!ReadLastApplies(sitePath, last))
    Err("dimctl site report: the journal " + ArgText(JournalPath(sitePath)) +
        " cannot be read: no last apply is shown\n");
  int worst = 0;
  size_t counts[3] = {};
  for (size_t i = 0; i < runs.size(); ++i) {
    const SiteState state = StateOf(s.site.controllers[i], runs[i]);
    // The enum value is the index, so SiteState must keep the order holds, differs, unread that
    // the final message relies on.
    ++counts[static_cast<int>(state)];
    if (state == SiteState::Unread) worst = Worse(worst, UnreadStatus(runs[i].result));
    if (state == SiteState::Differs) worst = Worse(worst, 1);
  }
  if (WriteTextFile(output, RenderSiteReport(s.site, runs, last, ArgText(sitePath), IsoNow())) != TextFileError::None) {
    Err("dimctl site report: " + ArgText(output) + ": cannot write the report\n");
    return Worse(worst, ExitUsage);
  }
  Out(ArgText(output) + ": " + std::to_string(runs.size()) + " controller(s): " + std::to_string(counts[0]) +
      " hold their settings, " + std::to_string(counts[1]) + " differ, " + std::to_string(counts[2]) +
      " could not be read\n");
  return worst;
}
}  // namespace

int SiteVerb(const Args& args) {
  if (args.empty()) return UsageError("site", "no site verb given", SiteUsage);
  const std::string& verb = args[0];
  // Drops the verb, so the first operand each function sees is the site file.
  const Args rest(args.begin() + 1, args.end());
  if (verb == "--help" || verb == "-h") {
    Out(SiteUsage + HelpTail("site"));
    return ExitDone;
  }
  if (verb == "check") return Check(rest);
  if (verb == "status") return Status(rest);
  if (verb == "backup") return Backup(rest);
  if (verb == "plan") return Plan(rest);
  if (verb == "apply") return Apply(rest);
  if (verb == "report") return Report(rest);
  // An internal verb that the usage text does not list; it goes to RunSiteChild, not through
  // Prepare.
  if (verb == SiteChildWord) return RunSiteChild(rest);
  return UsageError("site", "unknown site verb '" + ArgText(verb) + "'", SiteUsage);
}

}  // namespace dimctl

/*
 * Runs one controller's work in a process of its own and reports it on stdout as text lines.
 * SiteChildCommand builds the command line that RunSiteChild parses, so an option added to one is
 * needed in the other. RunSiteChild opens a session, reads the version, then probes or applies,
 * filling one SiteReading on the way. Report sends that reading with every result, so a failure
 * still hands back what was learned before it. ReadingJson and ReadingFromJson are the two ends of
 * that hand-over and share their key names.
 */
#include "tools/dimctl/site/child.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "protocol/local_time.h"
#include "tools/dimctl/device/job.h"
#include "tools/dimctl/device/many_ports.h"
#include "tools/dimctl/device/session.h"
#include "tools/dimctl/device/texts.h"
#include "tools/dimctl/platform/child_process.h"
#include "tools/dimctl/site/texts.h"
#include "tools/dimctl/platform/interrupt.h"
#include "tools/dimctl/platform/append_file.h"
#include "tools/dimctl/platform/console.h"
#include "tools/dimctl/site/run.h"

namespace dimctl {
namespace {

using nlohmann::json;
using texts::Fill;

// Returns a copy, because localtime's result lives in storage that a later time call may
// overwrite; a time it cannot convert gives all zeros.
std::tm LocalTm(std::time_t t) {
  const std::tm* local = std::localtime(&t);
  return local ? *local : std::tm{};
}

// The two middle bytes stand together after the first dot: 1, 0, 3, 2 gives "1.03.2".
std::string VersionText(const uint8_t v[4]) {
  char text[24];
  std::snprintf(text, sizeof text, "%d.%d%d.%d", v[0], v[1], v[2], v[3]);
  return text;
}

std::string ClockText(const SystemTime& t) {
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return text;
}

// Takes the device's fields as local time on this PC, leaving daylight saving for mktime to
// decide. A device at 08:15:30 while the PC has 08:15:00 gives 30; a time mktime cannot convert
// gives 0.
double DriftOf(const SystemTime& device) {
  std::tm tm{};
  tm.tm_year = device.wYear - 1900;
  tm.tm_mon = device.wMonth - 1;
  tm.tm_mday = device.wDay;
  tm.tm_hour = device.wHour;
  tm.tm_min = device.wMinute;
  tm.tm_sec = device.wSecond;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  return t == static_cast<std::time_t>(-1) ? 0 : std::difftime(t, std::time(nullptr));
}

// As the device verbs' child reports: "@step" lines, then "@result".
void Step(const std::string& step) {
  const std::string line = "@step " + step + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  // Into a pipe stdout is normally buffered in full, so without the flush the steps would arrive
  // together at the end.
  std::fflush(stdout);
}

// Returns the status it was given, so that a caller can report and leave in one statement.
int Report(const std::string& port, int status, const std::string& result, const std::string& message,
           const SiteReading& reading) {
  // "output" is a string that itself holds JSON, so it has to be parsed a second time.
  const json j = {{"port", port},       {"version", reading.version}, {"result", result},
                  {"status", status},   {"message", message},         {"output", ReadingJson(reading)}};
  // dump() without an indent escapes line breaks inside strings, which keeps the whole result on
  // one line whatever the message holds.
  const std::string line = "@result " + j.dump() + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  return status;
}

const char* FailWord(int status) { return status == ExitInterrupted ? "interrupted" : status == 1 ? "refused" : "no answer"; }

// Right before the first write frame: the six blocks read again and compared
// with the backup the plan was made from, then the intent journalled, so that
// a run killed from here on leaves a line that says so. 0 to write; else the
// status reported.
int GuardWrite(DeviceSession& session, const SiteChildArgs& a, const JournalEntry& intent, SiteReading& reading) {
  SettingsImage now;
  const int status = session.ReadAll(now);
  if (status != 0) return Report(a.port, status, FailWord(status), session.Message(), reading);
  // Compared before the journal is touched, so a device that has changed leaves no intent line for
  // a write that was not begun.
  if (ImageSha(now) != intent.before)
    return Report(a.port, 1, ChangedSinceBackup, texts::DeviceChanged.In(a.lang), reading);
  if (!AppendLine(a.journal, JournalLine(intent)))
    return Report(a.port, ExitUsage, IntentNotJournalled,
                  texts::Fill(texts::IntentUnwritten.In(a.lang), {ArgText(a.journal)}), reading);
  return 0;
}

}  // namespace

std::string IsoNow() {
  const std::time_t now = std::time(nullptr);
  const std::tm local = LocalTm(now);
  // gmtime may reuse the storage of localtime; local is already a copy, so it stays intact.
  const std::tm* g = std::gmtime(&now);
  const std::tm utc = g ? *g : local;
  // The offset from the fields: %z is not an offset on every C library.
  int days = local.tm_yday - utc.tm_yday;
  // At a year's turn the day numbers cannot be subtracted. Local 08:15 on 1 January against 23:15
  // UTC on 31 December is one day ahead: 86400 - 15 * 3600 = 32400 s, or +09:00.
  if (local.tm_year != utc.tm_year) days = local.tm_year > utc.tm_year ? 1 : -1;
  const long offset = days * 86400L + (local.tm_hour - utc.tm_hour) * 3600L + (local.tm_min - utc.tm_min) * 60L;
  // The sign is printed separately, so an offset of -1800 s still comes out as -00:30.
  const long minutes = std::labs(offset) / 60;
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return text;
}

std::string ReadingJson(const SiteReading& r) {
  return json{{"version", r.version},   {"clock", r.clock},       {"drift", r.drift},
              {"correction", r.correction}, {"image", r.imageHex}, {"backed_up", r.backedUp},
              {"written", r.written},   {"clock_set", r.clockSet}, {"correction_code", r.correctionCode},
              {"set_to", r.setTo}}
      .dump();
}

bool ReadingFromJson(const std::string& text, SiteReading& r) {
  // With exceptions off, broken text gives a discarded value, and r is left as it was.
  const json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  r.version = j.value("version", "");
  r.clock = j.value("clock", "");
  r.drift = j.value("drift", 0.0);
  r.correction = j.value("correction", "");
  r.imageHex = j.value("image", "");
  r.backedUp = j.value("backed_up", false);
  r.written = j.value("written", false);
  r.clockSet = j.value("clock_set", false);
  // Absent keys take the values a fresh SiteReading has, here -1 for not read.
  r.correctionCode = j.value("correction_code", -1);
  r.setTo = j.value("set_to", "");
  return true;
}

std::vector<std::string> SiteChildCommand(const SiteChildArgs& a) {
  std::vector<std::string> args = {SelfPath(), "site", SiteChildWord, a.action, a.port};
  // Empty options are left out, as is Japanese: RunSiteChild starts from the same defaults.
  if (!a.backup.empty()) args.insert(args.end(), {"--backup", a.backup});
  if (!a.imageHex.empty()) args.insert(args.end(), {"--image", a.imageHex});
  if (a.setClock) args.push_back("--set-clock");
  if (!a.journal.empty()) args.insert(args.end(), {"--journal", a.journal});
  if (!a.intent.empty()) args.insert(args.end(), {"--intent", a.intent});
  if (a.lang == Lang::En) args.insert(args.end(), {"--lang", "en"});
  return args;
}

int RunSiteChild(const Args& args) {
  SiteChildArgs a;
  // Usage errors found while parsing return without a result line; after that, each way out sends
  // exactly one.
  if (args.size() < 2) return ExitUsage;
  a.action = args[0];
  a.port = args[1];
  for (size_t i = 2; i < args.size(); ++i) {
    // An option that lacks its value matches no branch and ends as a usage error.
    if (args[i] == "--backup" && i + 1 < args.size()) a.backup = args[++i];
    else if (args[i] == "--image" && i + 1 < args.size()) a.imageHex = args[++i];
    else if (args[i] == "--set-clock") a.setClock = true;
    else if (args[i] == "--journal" && i + 1 < args.size()) a.journal = args[++i];
    else if (args[i] == "--intent" && i + 1 < args.size()) a.intent = args[++i];
    else if (args[i] == "--lang" && i + 1 < args.size()) a.lang = args[++i] == "en" ? Lang::En : Lang::Ja;
    else return ExitUsage;
  }
  // Set up before the port is opened: on Windows, Ctrl+C from here on raises a flag and does not
  // end the process in the middle of an exchange.
  CatchInterrupts();
  SiteReading reading;
  SettingsImage wanted{};
  // The image and the intent are both checked before the session opens, so bad arguments never
  // reach the device.
  if (!a.imageHex.empty() && !ImageFromHex(a.imageHex, wanted))
    return Report(a.port, ExitUsage, "bad file", texts::DamagedImage.In(a.lang), reading);
  // A write is journalled, and compared with its backup, or not made.
  JournalEntry intent;
  if (!a.imageHex.empty() && (a.journal.empty() || !IntentFromArg(a.intent, intent)))
    return Report(a.port, ExitUsage, "bad usage", "a site child's write needs its journal and intent", reading);

  DeviceSession session(a.port, 0, Step, a.lang);
  int status = session.Open();
  // The port or the server could not be reached at all: no device answered or not.
  if (status != 0) return Report(a.port, status, status == 3 ? "not reached" : FailWord(status), session.Message(), reading);
  uint8_t version[4];
  status = session.ReadVersion(version);
  if (status != 0) return Report(a.port, status, FailWord(status), session.Message(), reading);
  reading.version = VersionText(version);

  if (a.action == "probe") {
    SystemTime clock{};
    status = session.ReadClock(clock);
    if (status != 0) return Report(a.port, status, FailWord(status), session.Message(), reading);
    reading.clock = ClockText(clock);
    reading.drift = DriftOf(clock);
    uint8_t code = 0;
    status = session.ReadCorrection(code);
    if (status != 0) return Report(a.port, status, FailWord(status), session.Message(), reading);
    reading.correction = CorrectionText(code);
    reading.correctionCode = code;
    SettingsImage held;
    status = session.ReadAll(held);
    if (status != 0) return Report(a.port, status, FailWord(status), session.Message(), reading);
    // Stored before the backup is tried, so the report of a failed backup still carries the image.
    reading.imageHex = ImageHex(held);
    if (!a.backup.empty()) {
      // A file problem, in the run's language with the system's reason.
      errno = 0;
      if (!WriteSettingsFile(a.backup, held).Ok()) {
        // errno was cleared before the write, so an old error is not given as the reason; if it is
        // still 0, the message goes without one.
        const std::string reason = errno ? Fill(texts::SystemReason.In(a.lang), {std::strerror(errno)}) : "";
        return Report(a.port, ExitUsage, "backup failed", Fill(texts::BackupUnwritable.In(a.lang), {a.backup, reason}),
                      reading);
      }
      reading.backedUp = true;
    }
    return Report(a.port, 0, "read", "", reading);
  }
  if (a.action != "apply") return Report(a.port, ExitUsage, "bad usage", "unknown site child action", reading);
  if (!a.imageHex.empty()) {
    status = GuardWrite(session, a, intent, reading);
    // GuardWrite has already reported; another Report here would send a second result line.
    if (status != 0) return status;
    status = session.WriteAll(wanted);
    if (status != 0) return Report(a.port, status, FailWord(status), session.Message(), reading);
    // Set before the read-back, so that if the read fails the report still says the settings were
    // written.
    reading.written = true;
    SettingsImage after;
    status = session.ReadAll(after);
    if (status != 0) return Report(a.port, status, FailWord(status), session.Message(), reading);
    reading.imageHex = ImageHex(after);
  }
  // Comes after the settings, so a clock failure is reported with written still true. As for the
  // rounding, at 09:15:40 the nearest minute is 09:16, 20 s ahead; at 09:15:20 it is 09:15, 20 s
  // behind.
  if (a.setClock) {
    // The device is set to the minute (its seconds start at 0): the nearest
    // minute leaves it within 30 s of the PC's clock.
    const SystemTime to = LocalTime(30);
    status = session.SetClock(to);
    if (status != 0) return Report(a.port, status, FailWord(status), session.Message(), reading);
    reading.clockSet = true;
    SystemTime minute = to;  // the device's seconds start at 0
    minute.wSecond = 0;
    reading.setTo = ClockText(minute);
  }
  // When settings and clock were both done the word is "written", and clock_set in the reading
  // tells of the clock.
  return Report(a.port, 0, a.imageHex.empty() ? "clock set" : "written", "", reading);
}

}  // namespace dimctl

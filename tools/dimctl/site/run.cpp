/*
 * Probes a site's controllers through child processes, compares what they hold with their settings
 * files, and keeps the journal of writes beside the site file. A settings write is journalled
 * twice: an intent with the result word begun, then its outcome. SetWriteIntent packs the intent
 * for the child's command line and IntentFromArg unpacks it. On reading, TakeJournalLine folds the
 * lines in file order into one record per name, where an intent with no outcome after it marks an
 * interrupted write.
 */
#include "tools/dimctl/site/run.h"

#include <nlohmann/json.hpp>

#include "protocol/read_back.h"
#include "tools/dimctl/device/many_ports.h"
#include "tools/dimctl/platform/append_file.h"
#include "tools/dimctl/platform/console.h"
#include "tools/dimctl/platform/path_names.h"
#include "tools/dimctl/site/journal_file.h"
#include "tools/dimctl/site/sha256.h"

namespace dimctl {

std::vector<ControllerRun> ProbeSite(const Site& site, size_t jobs, const std::string& backupDir, Lang lang) {
  std::vector<ChildRun> runs;
  for (const SiteController& c : site.controllers) {
    SiteChildArgs a;
    a.action = "probe";
    a.port = c.port;
    a.lang = lang;
    // SetWriteIntent builds the same name from its own directory, so the backup named in the
    // journal is this one when both are given the same folder.
    if (!backupDir.empty()) a.backup = JoinPath(backupDir, c.fileName + ".SDT");
    runs.push_back({c.name, c.port, SiteChildCommand(a)});
  }
  std::vector<ControllerRun> out;
  for (const JobResult& r : RunChildren(runs, jobs, lang)) {
    ControllerRun run;
    run.result = r;
    // Parsed whatever the exit status, so that a version read before a failure still reaches the
    // report.
    ReadingFromJson(r.output, run.reading);
    // Both must hold: a child that ended well but sent an image that does not decode counts as not
    // read.
    run.read = r.status == 0 && ImageFromHex(run.reading.imageHex, run.held);
    out.push_back(run);
  }
  return out;
}

std::vector<Difference> SiteDifferences(const SiteController& c, const ControllerRun& run, Lang lang) {
  Labels labels = c.labels;
  labels.lang = lang;
  // The file's image goes through AsReadBack, so that it is compared in the form the device
  // returns and not as the file stores it.
  return Compare(run.held, AsReadBack(c.image), labels);
}

std::string ShownCorrection(const ControllerRun& run, Lang lang) {
  const int code = run.reading.correctionCode;
  return code < 0 ? run.reading.correction : CorrectionText(static_cast<uint8_t>(code), lang);
}

std::string BesideSite(const std::string& sitePath, const char* suffix) {
  const size_t slash = sitePath.find_last_of("/\\");
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = sitePath.rfind('.');
  // A dot counts only inside the file name and after its first character. "sites.v2/north" with
  // ".lock" gives "sites.v2/north.lock", and ".csv" gives ".csv.lock".
  const size_t end = dot != std::string::npos && dot > start ? dot : sitePath.size();
  return sitePath.substr(0, end) + suffix;
}

std::string JournalPath(const std::string& sitePath) { return BesideSite(sitePath, ".journal.jsonl"); }

std::string JournalLine(const JournalEntry& e) {
  // Unknown values are written as null and not left out, because TakeJournalLine passes over a
  // line that lacks one of its keys.
  auto orNull = [](const std::string& s) { return s.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(s); };
  nlohmann::ordered_json j = {{"time", IsoNow()},
                            {"name", e.name},
                            {"port", e.port},
                            {"verb", e.verb},
                            {"result", e.result},
                            {"before_sha256", orNull(e.before)},
                            {"after_sha256", orNull(e.after)},
                            {"backup", orNull(e.backup)},
                            {"image_sha256", orNull(e.image)}};
  // The default -1 means the entry has no field count; 0 is a real count and is written.
  if (e.fields >= 0) j["fields"] = e.fields;
  if (e.clock) {
    j["drift_seconds"] = e.drift;
    j["set_to"] = orNull(e.setTo);
  }
  // Names from a Shift-JIS site are UTF-8 by now; anything else is replaced, never thrown on.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

bool AppendJournal(const std::string& sitePath, const JournalEntry& e) {
  return AppendLine(JournalPath(sitePath), JournalLine(e));
}

void SetWriteIntent(SiteChildArgs& a, const std::string& sitePath, const char* verb, const SiteController& c,
                    const ControllerRun& run, const std::string& dir, const SettingsImage& image) {
  a.journal = JournalPath(sitePath);
  // The values fill JournalEntry by position, with "" for the hash after the write, which is not
  // known yet. Before is the hash of what the probe read, so the probe must have succeeded.
  a.intent = IntentArg({c.name, c.port, verb, WriteBegun, ImageSha(run.held), "",
                        ArgText(JoinPath(dir, c.fileName + ".SDT")), ImageSha(AsReadBack(image))});
}

std::string IntentArg(const JournalEntry& e) {
  const nlohmann::json j = {{"name", e.name},     {"port", e.port},   {"verb", e.verb},
                            {"before", e.before}, {"backup", e.backup}, {"image", e.image}};
  return j.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

bool IntentFromArg(const std::string& arg, JournalEntry& e) {
  const nlohmann::json j = nlohmann::json::parse(arg, nullptr, false);
  if (!j.is_object()) return false;
  // Types are checked before the conversions below, which would throw on a value that is not a
  // string.
  for (const char* key : {"name", "port", "verb", "before", "backup", "image"})
    if (!j.contains(key) || !j[key].is_string()) return false;
  e = {j["name"], j["port"], j["verb"], WriteBegun, j["before"], "", j["backup"], j["image"]};
  return true;
}

void TakeJournalLine(const std::string& line, LastWrites& last) {
  const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return;
  for (const char* key : {"time", "name", "port", "verb", "result", "before_sha256", "after_sha256", "backup"})
    if (!j.contains(key)) return;
  for (const char* key : {"time", "name", "verb", "result"})
    if (!j[key].is_string()) return;
  // Skipped before last is touched, so a controller that was only backed up gets no record.
  if (j["verb"] == "backup") return;
  // Creates the record on first sight of a name, which is why all the checks come before it.
  JournalWrite& w = last[j["name"].get<std::string>()];
  w.time = j["time"].get<std::string>();
  w.verb = j["verb"].get<std::string>();
  w.result = j["result"].get<std::string>();
  // A clock entry has replaced time, verb and result by now, but an interrupted write before it
  // stays marked, with its begin time and backup.
  if (w.verb == "clock") return;
  // Every write's result follows its intent: an intent last is a write that never ended.
  w.interrupted = w.result == WriteBegun;
  // A later outcome clears this: begun at 09:15 followed by a result line leaves begun empty and
  // interrupted false.
  w.begun = w.interrupted ? w.time : "";
  w.backup = j["backup"].is_string() ? j["backup"].get<std::string>() : "";
}

bool ReadLastWrites(const std::string& sitePath, LastWrites& last) {
  // Missing (never journalled) is no journal; there but unreadable is said.
  return ReadJournalLines(JournalPath(sitePath), [&](const std::string& line) { TakeJournalLine(line, last); }) !=
         JournalFile::Unreadable;
}

const JournalWrite* InterruptedWrite(const LastWrites& last, const std::string& name) {
  const auto it = last.find(name);
  // The pointer refers to the record inside last, so it is valid only while that map keeps the
  // entry.
  return it != last.end() && it->second.interrupted ? &it->second : nullptr;
}

// Hashes the raw bytes of the struct, so a change to its layout gives the same settings a
// different hash from the one in older journals.
std::string ImageSha(const SettingsImage& image) { return Sha256Hex(&image, sizeof image); }

}  // namespace dimctl

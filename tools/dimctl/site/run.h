// A site's controllers read (and written) in parallel, a child process each,
// and the journal of what was done to them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/dimctl/device/job.h"
#include "tools/dimctl/files/diff.h"
#include "tools/dimctl/site/child.h"
#include "tools/dimctl/site/site_file.h"

namespace dimctl {

struct ControllerRun {
  JobResult result;       // status, result word, message
  SiteReading reading;
  bool read = false;      // the six blocks came back
  SettingsImage held{};   // what it holds, when read
};

// Every controller probed, at most jobs at once; backupDir "" takes no backup;
// the messages and live lines in lang.
std::vector<ControllerRun> ProbeSite(const Site& site, size_t jobs, const std::string& backupDir, Lang lang);

// Where a controller that was read differs from its settings file, the
// device's side first, worded in lang (the site's report is Japanese).
std::vector<Difference> SiteDifferences(const SiteController& c, const ControllerRun& run, Lang lang = Lang::Ja);

// The correction as the verbs show it ("補正無し (FF)"); as JSON has it when
// no code was read.
std::string ShownCorrection(const ControllerRun& run, Lang lang);

// "north.csv" -> "north.journal.jsonl", beside it.
std::string JournalPath(const std::string& sitePath);
struct JournalEntry {
  std::string name, port, verb, result;
  std::string before, after;  // SHA-256 hex, "" when unknown
  std::string backup;
};
std::string JournalLine(const JournalEntry& e);  // one JSON line, its newline included
bool AppendJournal(const std::string& sitePath, const JournalEntry& e);

// The last "apply" line of each name in a journal, as site report shows it.
struct JournalApply {
  std::string time, result;
};
using LastApplies = std::map<std::string, JournalApply>;  // by name
// One line taken in: a line that is not JSON or lacks a key (a journal cut
// short, a line edited by hand) is passed over.
void TakeJournalLine(const std::string& line, LastApplies& last);
// The whole journal of a site; a missing journal is an empty one. False when
// the file is there but cannot be read.
bool ReadLastApplies(const std::string& sitePath, LastApplies& last);

std::string ImageSha(const SettingsImage& image);

}  // namespace dimctl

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

// "north.csv" with suffix ".lock" -> "north.lock", beside it.
std::string BesideSite(const std::string& sitePath, const char* suffix);
// "north.csv" -> "north.journal.jsonl", beside it.
std::string JournalPath(const std::string& sitePath);
struct JournalEntry {
  std::string name, port, verb, result;
  std::string before, after;  // SHA-256 hex, "" when unknown
  std::string backup;
  std::string image = "";  // an intent: SHA-256 of what the write leaves on the device; "" for the rest
  // Keys of their own lines alone: an apply's "fields" (how many it
  // writes), a clock's "drift_seconds" (before) and "set_to" ("" null).
  int fields = -1;
  bool clock = false;
  long drift = 0;
  std::string setTo = "";
};
std::string JournalLine(const JournalEntry& e);  // one JSON line, its newline included
bool AppendJournal(const std::string& sitePath, const JournalEntry& e);

// A write's intent, the journal's line before its first frame: its result
// word, which the line of its result follows.
constexpr const char* WriteBegun = "begun";
// The apply child's intent for a write of image to controller c by verb
// (apply, restore; the run's probe of it in run, its backup in dir): its
// journal, and the line, which also names what the device must still hold
// (the backup) for the write to go ahead.
void SetWriteIntent(SiteChildArgs& a, const std::string& sitePath, const char* verb, const SiteController& c,
                    const ControllerRun& run, const std::string& dir, const SettingsImage& image);
// The intent as the child's command line carries it: ASCII only (JSON with
// escapes), whatever the code page, and back.
std::string IntentArg(const JournalEntry& e);
bool IntentFromArg(const std::string& arg, JournalEntry& e);

// The last line of each name in a journal that wrote to its controller (any
// verb but backup, which only reads it), as site report and status show it.
struct JournalWrite {
  std::string time, verb, result;
  // The last settings write (any verb but clock): an intent whose result
  // never came, when it began and the backup it named ("" none). A clock set
  // after it leaves the settings as unknown as they were.
  bool interrupted = false;
  std::string begun = "";
  std::string backup = "";
};
using LastWrites = std::map<std::string, JournalWrite>;  // by name
// One line taken in: a line that is not JSON or lacks a key (a journal cut
// short, a line edited by hand) is passed over.
void TakeJournalLine(const std::string& line, LastWrites& last);
// The whole journal of a site; a missing journal is an empty one. False when
// the file is there but cannot be read.
bool ReadLastWrites(const std::string& sitePath, LastWrites& last);
// The name's last write when it began and never ended, else null.
const JournalWrite* InterruptedWrite(const LastWrites& last, const std::string& name);

std::string ImageSha(const SettingsImage& image);

}  // namespace dimctl

// What one site controller's child process does, and the readings it hands
// back: a probe (version, clock, correction, the six blocks, and a backup
// file when asked) and an apply (the write, the verify, the clock).
#pragma once

#include <string>
#include <vector>

#include "protocol/commands.h"
#include "tools/dimctl/command/args.h"
#include "tools/dimctl/files/labels.h"

namespace dimctl {

// The hidden first word of a site child's command line.
constexpr const char* SiteChildWord = "--site-child";

// The child's command line: SelfPath() site --site-child probe|apply PORT ...
struct SiteChildArgs {
  std::string action;      // "probe" or "apply"
  std::string port;
  std::string backup;      // probe: the file the six blocks go into, "" none
  std::string imageHex;    // apply: what to write, "" writes no settings
  bool setClock = false;   // apply: the clock from the PC's clock
  // apply with an image: the journal, and the write's intent (IntentArg) it
  // gets before the first write frame; the write goes ahead only while the
  // device holds what the intent's backup holds.
  std::string journal;
  std::string intent;
  Lang lang = Lang::Ja;    // of the messages it hands back
};
std::vector<std::string> SiteChildCommand(const SiteChildArgs& a);
// The apply child's result words when it did not write: the device holds
// other than its backup; the intent could not be journalled.
constexpr const char* ChangedSinceBackup = "changed";
constexpr const char* IntentNotJournalled = "journal failed";
int RunSiteChild(const Args& args);  // args after SiteChildWord

// The readings, carried as the child's result "output" (JSON).
struct SiteReading {
  std::string version;
  std::string clock;        // "2026-12-26T08:15:00", "" when not read
  double drift = 0;         // the device's clock minus the PC's, seconds
  std::string correction;   // as JSON has it ("+3 s (C7)")
  int correctionCode = -1;  // -1 when not read
  std::string imageHex;     // probe: what it holds; apply: what it holds after
  bool backedUp = false;
  bool written = false;
  bool clockSet = false;
  std::string setTo;        // apply: the time the clock was set to, "" when not
};
std::string ReadingJson(const SiteReading& r);
bool ReadingFromJson(const std::string& text, SiteReading& r);

// Now, as the PC's clock has it, for the journal.
std::string IsoNow();  // "2026-12-26T09:15:00+09:00"

}  // namespace dimctl

// One device verb on one port, as a job: the single-port verbs run one here,
// and each child process of a many-port run runs one.
#pragma once

#include <string>
#include <vector>

#include "tools/dimctl/device/session.h"
#include "tools/dimctl/files/diff.h"
#include "tools/dimctl/files/file_reasons.h"
#include "tools/dimctl/files/labels.h"

namespace dimctl {

struct Job {
  std::string verb;     // read, write, verify, clock, correction, version
  std::string port;
  std::string file;     // read: the output file ("" keeps it in JobResult::image); write, verify: the settings file
  bool verify = false;  // write --verify
  std::string set;      // clock/correction --set value; "" reads
  int retries = 0;
  int connectTimeoutMs = 0;  // --connect-timeout for a port URL; 0 the default
  std::string trace;    // --trace: the wire trace's file, "" none
  bool askVersion = false;  // also read the version first (the many-port table shows it)
  // write, verify: the file's records, already loaded and checked (a many-port
  // run loads each file once: the load holds it exclusively, as the tool does).
  bool loaded = false;
  SettingsImage image{};
  Labels labels;
};

struct JobResult {
  int status = 0;
  std::string version;   // "1.02.0" when it was read, else ""
  uint8_t versionNumbers[4] = {};  // the four numbers the device sent
  std::string result;    // "done", "differs", "refused", "no answer", ...
  std::string output;    // what the verb prints on standard output
  std::string message;   // the one-line failure, "" when done
  std::vector<Difference> differences;  // verify: the device's side a, the file's b
  bool hasClock = false;  // clock: the time read, or the time set
  SystemTime clock{};
  bool hasCorrection = false;  // correction: the code read, or the code set
  uint8_t correction = 0;
  double seconds = 0;
  SettingsImage image{};  // read: what the device holds
};

// Checks the job's values (--set, the file) before any port is opened; false
// with a message on bad usage.
bool CheckJob(const Job& job, std::string& message);
JobResult RunJob(const Job& job, const ProgressFn& progress);

// The line above a verify's differences, naming its sides in the order each
// difference reads: the device's value, then the file's.
std::string VerifyHead(const std::string& port, const std::string& file, const std::vector<Difference>& differences,
                       Lang lang);

// The image as 768 hex digits, for a child's command line, and back.
std::string ImageHex(const SettingsImage& image);
bool ImageFromHex(const std::string& hex, SettingsImage& image);


// The correction codes: "+9" ... "-9", "0"/"none", the dialog's labels, or two hex digits.
bool ParseCorrection(const std::string& text, uint8_t& code);
std::string CorrectionText(uint8_t code);  // "+3 s (C7)", as JSON has it
// As a verb prints it: "+ 3秒 (C7)" as the dialog lists it, "+3 s (C7)" in English.
std::string CorrectionText(uint8_t code, Lang lang);
// The code's seconds (+9 ... -9, 0 for FF); false for none of the seven.
bool CorrectionSeconds(uint8_t code, int& seconds);
std::string ClockText(const SystemTime& t, bool seconds);

}  // namespace dimctl

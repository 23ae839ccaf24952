/*
 * Turns the command line of a device verb into a Job and carries it out. The entry points at the
 * end differ only in the verb name they hand to RunVerb, which takes out the parent-to-child
 * options, lets ParseArgs fill the Job and then checks the positional arguments. Control then goes
 * one of three ways: RunManyPorts once --port or --ports was given, RunChild for a child process,
 * otherwise RunJob here with live progress. Usage errors found on the way return before RunJob or
 * RunChild starts.
 */
#include "tools/dimctl/device/verbs.h"

#include <cstdio>
#include <cstdlib>

#include "protocol/wire_trace.h"
#include "tools/dimctl/command/help.h"
#include "tools/dimctl/command/options.h"
#include "tools/dimctl/device/job.h"
#include "tools/dimctl/device/live_progress.h"
#include "tools/dimctl/device/many_ports.h"
#include "tools/dimctl/device/texts.h"
#include "tools/dimctl/platform/console.h"
#include "tools/dimctl/platform/interrupt.h"
#include "tools/dimctl/platform/standard_streams.h"

namespace dimctl {
namespace {

// PORT [FILE] and the options of every device verb.
struct Parsed {
  // PORT, then the settings file for write and verify. With --port or --ports the file is the only
  // one accepted.
  std::vector<std::string> positional;
  std::vector<std::string> ports;
  std::string portsFile;
  bool json = false;
};

// On false, error holds either the word "help" or a finished message. job.labels.lang must be set
// beforehand, as the messages use it.
bool ParseArgs(const std::string& verb, const Args& args, Job& job, Parsed& p, std::string& error) {
  CommandLine labelOptions;  // read as show and diff read them
  const Lang lang = job.labels.lang;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument whatever it looks like, so "-o -" works and "--retries --json" fails
    // on "--json" as a number. Advancing i keeps the loop from reading the value as an option.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = texts::Fill(texts::NeedsValue.In(lang), {ArgText(a)});
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      error = "help";
      // Not a failure: RunVerb recognises this word and returns ExitDone.
      return false;
    } else if (a == "-o" && verb == "read") {
      if (!value(job.file)) return false;
    } else if (a == "--verify" && verb == "write") {
      job.verify = true;
    } else if (a == "--set" && (verb == "clock" || verb == "correction")) {
      if (!value(job.set)) return false;
    } else if (a == "--retries") {
      if (!value(v)) return false;
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      // An empty value leaves *end at the terminator, hence its own test; *end catches "5x". A
      // number too big for long is clamped by strtol and still exceeds 100.
      if (v.empty() || *end || n < 0 || n > 100) {
        error = texts::RetriesValue.In(lang);
        return false;
      }
      job.retries = static_cast<int>(n);
    } else if (a == "--connect-timeout") {
      if (!value(v)) return false;
      char* end = nullptr;
      const double s = std::strtod(v.c_str(), &end);
      // Written as a negated range so that "nan", which strtod accepts, is refused too.
      if (v.empty() || *end || !(s >= 0.1 && s <= 600)) {
        error = texts::ConnectTimeoutValue.In(lang);
        return false;
      }
      // Rounds to the nearest millisecond: 2.0006 gives 2001. The upper limit of 600 s is 600000,
      // well within int.
      job.connectTimeoutMs = static_cast<int>(s * 1000 + 0.5);
    } else if (a == "--trace") {
      if (!value(job.trace)) return false;
    } else if (a == "--port") {
      if (!value(v)) return false;
      p.ports.push_back(v);
    } else if (a == "--ports") {
      if (!value(p.portsFile)) return false;
    } else if (a == "--json") {
      p.json = true;
    } else if (a == "--lang" || a == "--model" || a == "--colours") {
      if (!value(labelOptions.options[a])) return false;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      // An option of another verb, such as -o with write, also ends here, because its branch tests
      // the verb.
      error = texts::Fill(texts::UnknownOption.In(lang), {ArgText(a)});
      return false;
    } else {
      p.positional.push_back(a);
    }
  }
  return LabelsFrom(labelOptions, job.labels, error, lang);
}

int RunVerb(const std::string& verb, const Args& given) {
  Args args;
  bool child = false;
  std::string imageHex;
  // Taken out before parsing. A trailing image option without a value stays in args, and an image
  // is used only if the child option is there as well.
  for (size_t i = 0; i < given.size(); ++i) {
    if (given[i] == ChildReportOption) {
      child = true;
    } else if (given[i] == ChildImageOption && i + 1 < given.size()) {
      imageHex = given[++i];
    } else {
      args.push_back(given[i]);
    }
  }
  Job job;
  job.verb = verb;
  // Found ahead of the parse, so an error in front of --lang is already worded in that language.
  job.labels.lang = LangOf(args);
  const Lang lang = job.labels.lang;
  Parsed p;
  std::string error;
  if (!ParseArgs(verb, args, job, p, error)) {
    if (error == "help") {
      Out(VerbHelp(verb, lang));
      return ExitDone;
    }
    return UsageError(verb, error, lang);
  }
  const bool takesFile = verb == "write" || verb == "verify";
  // A single --port is enough to take the many-ports way.
  const bool many = !p.ports.empty() || !p.portsFile.empty();
  if (verb == "read" && IsStandardStream(job.file) && (many || p.json))
    return UsageError(verb, (many ? texts::DashOnePort : texts::DashAndJson).In(lang), lang);
  if (many) {
    // A missing file passes here and leaves job.file empty.
    if (p.positional.size() > (takesFile ? 1u : 0u)) return UsageError(verb, texts::TooManyArguments.In(lang), lang);
    if (takesFile && !p.positional.empty()) job.file = p.positional[0];
    return RunManyPorts(job, p.ports, p.portsFile, p.json);
  }
  if (p.positional.empty()) return UsageError(verb, texts::NoPortGiven.In(lang), lang);
  if (p.positional.size() != (takesFile ? 2u : 1u)) return UsageError(verb, texts::WrongArguments.In(lang), lang);
  job.port = ArgText(p.positional[0]);
  if (takesFile) job.file = p.positional[1];
  if (!CheckJob(job, error)) return UsageError(verb, error, lang);
  // A trace that cannot be opened never stops the transfer.
  if (!job.trace.empty() && !StartWireTrace(job.trace))
    Err("dimctl " + verb + ": " + texts::Fill(texts::TraceUnopenable.In(lang), {ArgText(job.trace)}) + "\n");
  if (child) {
    job.askVersion = true;
    if (!imageHex.empty()) {
      if (!ImageFromHex(imageHex, job.image)) return UsageError(verb, texts::DamagedImage.In(lang), lang);
      // Set only once the parent's hex digits have decoded into job.image.
      job.loaded = true;
    }
    return RunChild(job);
  }
  if (!CatchInterrupts()) Err(std::string("dimctl: ") + texts::NoCtrlC.In(lang) + "\n");
  JobResult r;
  {
    // The inner block destroys progress before the result is printed.
    LiveProgress progress(job.port, job.labels.lang, LiveTerminal());
    r = RunJob(job, [&progress](const std::string& step) { progress.Step(step); });
  }
  // With --json, stdout is the JSON alone, as for many ports.
  if (p.json)
    PrintJson({job}, {r});
  else
    Out(r.output);
  // Goes to stderr, so the JSON on stdout stays parseable.
  if (!r.message.empty()) Err("dimctl " + verb + ": " + r.message + "\n");
  return r.status;
}

}  // namespace

int ReadVerb(const Args& args) { return RunVerb("read", args); }
int WriteVerb(const Args& args) { return RunVerb("write", args); }
int VerifyVerb(const Args& args) { return RunVerb("verify", args); }
int ClockVerb(const Args& args) { return RunVerb("clock", args); }
int CorrectionVerb(const Args& args) { return RunVerb("correction", args); }
int VersionVerb(const Args& args) { return RunVerb("version", args); }

}  // namespace dimctl

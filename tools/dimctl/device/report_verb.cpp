#include "tools/dimctl/device/report_verb.h"

#include <cstdio>

#include "protocol/local_time.h"
#include "settings/settings_file.h"
#include "tools/dimctl/command/help.h"
#include "tools/dimctl/command/options.h"
#include "tools/dimctl/device/job.h"
#include "tools/dimctl/device/texts.h"
#include "tools/dimctl/files/file_reasons.h"
#include "tools/dimctl/files/report.h"
#include "tools/dimctl/files/texts.h"
#include "tools/dimctl/platform/console.h"
#include "tools/dimctl/platform/file_identity.h"
#include "tools/dimctl/platform/interrupt.h"
#include "tools/dimctl/platform/standard_streams.h"
#include "tools/dimctl/platform/text_file.h"

namespace dimctl {
namespace {

const std::vector<OptionInfo> ReportOptionList = {
    {"-o", true}, {"--title", true}, {"--model", true}, {"--colours", true}, {"--from-port", true}, {"--lang", true}};

std::string Today() {
  const SystemTime now = LocalTime();
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
  return text;
}

}  // namespace

int RunReport(const Args& args) {
  const Lang lang0 = LangOf(args);
  const CommandLine line = ParseCommandLine(args, ReportOptionList, lang0);
  if (line.help) {
    Out(VerbHelp("report", lang0));
    return ExitDone;
  }
  if (!line.error.empty()) return UsageError("report", line.error, lang0);
  const bool fromPort = line.Has("--from-port");
  if (line.operands.size() != (fromPort ? 0u : 1u))
    return UsageError("report", (fromPort ? texts::FileOrPort : texts::OneSettingsFile).In(lang0), lang0);
  if (!line.Has("-o")) return UsageError("report", texts::NoReportOutput.In(lang0), lang0);
  ReportOptions options;
  std::string error;
  if (!LabelsFrom(line, options.labels, error, lang0)) return UsageError("report", error, lang0);
  // --lang is for the messages: the page is the tool's printed sheet, in Japanese.
  const Lang lang = options.labels.lang;
  options.labels.lang = Lang::Ja;

  const std::string& output = line.options.at("-o");
  if (!fromPort && !IsStandardStream(line.operands[0]) && SameFile(line.operands[0], output)) {
    Err("dimctl report: " + texts::Fill(texts::ReportIsSettingsFile.In(lang), {ArgText(output)}) + "\n");
    return ExitUsage;
  }
  SettingsImage image;
  if (fromPort) {
    // The read takes seconds: a page that could not be written is known first.
    if (!CanWriteTextFile(output)) {
      Err("dimctl report: " + texts::Fill(texts::ReportUnwritable.In(lang), {ArgText(output)}) + "\n");
      return ExitUsage;
    }
    Job job;
    job.verb = "read";
    job.port = ArgText(line.options.at("--from-port"));
    job.askVersion = true;
    job.labels.lang = lang;
    if (!CatchInterrupts()) Err(std::string("dimctl: ") + texts::NoCtrlC.In(lang) + "\n");
    const JobResult r = RunJob(job, nullptr);
    if (r.status != 0) {
      Err("dimctl report: " + r.message + "\n");
      return r.status;
    }
    image = r.image;
    options.port = job.port;
    options.deviceVersion = r.version;
  } else {
    const std::string& input = line.operands[0];
    const FileResult read = ReadSettingsFile(input, image, nullptr, StreamFileIo());
    if (!read.Ok()) {
      Err("dimctl report: " + ArgText(input) + ": " + LoadFailureBox(input, read, lang) + "\n");
      return ExitUsage;
    }
    options.fileName = ArgText(input);
  }
  if (line.Has("--title")) options.title = ArgText(line.options.at("--title"));
  options.date = Today();
  if (WriteTextFile(output, RenderReport(image, options)) != TextFileError::None) {
    Err("dimctl report: " + texts::Fill(texts::ReportUnwritable.In(lang), {ArgText(output)}) + "\n");
    return ExitUsage;
  }
  return ExitDone;
}

}  // namespace dimctl

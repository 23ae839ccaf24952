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

constexpr const char* ReportUsage =
    "usage: dimctl report FILE.SDT -o REPORT.html [--title TEXT] [--model N] [--colours A,B] [--lang ja|en]\n"
    "       dimctl report --from-port PORT -o REPORT.html [--title TEXT] [--model N] [--colours A,B] [--lang ja|en]\n";

constexpr const char* ReportHelp =
    "Writes the settings of FILE.SDT, or those a controller holds, as one\n"
    "self-contained HTML page, printable on A4:\n"
    "the five periods on a year strip (overlaps in red), each enabled schedule's day\n"
    "curve of ring and globe levels, the external-input bands, and every value in a\n"
    "table, with boxes for the 承認 / 確認 / 作成 stamps. The page fetches nothing;\n"
    "open it in any browser or print it.\n\n"
    "  -o REPORT.html   the page to write (written whole or not at all)\n"
    "  --from-port PORT read the controller on PORT as dimctl read does and report\n"
    "                   what it holds, with the port and its version on the first page\n"
    "  --title TEXT     the page's title\n"
    "  --model 0|1|2    the luminaire model, as the start-up dialog offers it:\n"
    "                   0 without globe dimming, 1 globe with one colour, 2 with two\n"
    "  --colours A[,B]  the globe colours of slot 1 and 2: 昼白色 電球色 青色 緑色 その他\n"
    "                   (or daylight bulb blue green other); without them a colour\n"
    "                   is shown as its slot, 光色１ or 光色２\n"
    "  --lang ja|en     the messages in Japanese (the default) or English; the page\n"
    "                   is Japanese in both\n";

const std::vector<OptionInfo> ReportOptionList = {
    {"-o", true}, {"--title", true}, {"--model", true}, {"--colours", true}, {"--from-port", true}, {"--lang", true}};

std::string Today() {
  const SystemTime now = LocalTime();
  char text[16];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
  return text;
}

}  // namespace

int RunReport(const Args& args) {
  const Lang lang0 = LangOf(args);
  const CommandLine line = ParseCommandLine(args, ReportOptionList, lang0);
  if (line.help) {
    Out(std::string(ReportUsage) + "\n" + ReportHelp + HelpTail("report"));
    return ExitDone;
  }
  if (!line.error.empty()) return UsageError("report", line.error, ReportUsage);
  const bool fromPort = line.Has("--from-port");
  if (line.operands.size() != (fromPort ? 0u : 1u))
    return UsageError("report", (fromPort ? texts::FileOrPort : texts::OneSettingsFile).In(lang0), ReportUsage);
  if (!line.Has("-o")) return UsageError("report", texts::NoReportOutput.In(lang0), ReportUsage);
  ReportOptions options;
  std::string error;
  if (!LabelsFrom(line, options.labels, error, lang0)) return UsageError("report", error, ReportUsage);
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
      Err("dimctl report: " + ArgText(input) + ": " + FileErrorText(read) + SettingsOpenFailureReason(input, read, lang) + "\n");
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

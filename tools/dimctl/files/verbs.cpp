/*
 * Runs four verbs on settings files. Each parses its arguments, answers a help request before any
 * error, checks the operands, then loads what it needs and prints or writes the result. The
 * helpers at the top print their own message when they refuse a file, so the verb only has to
 * return the exit code. ExitUsage covers bad arguments and files that fail to load or be written
 * alike, while ExitDiffers means the files were read but differ, or that an import breaks a
 * settings rule.
 */
#include "tools/dimctl/files/verbs.h"

#include <nlohmann/json.hpp>

#include "settings/rules.h"
#include "settings/settings_file.h"
#include "tools/dimctl/command/help.h"
#include "tools/dimctl/command/options.h"
#include "tools/dimctl/files/diff.h"
#include "tools/dimctl/files/file_reasons.h"
#include "tools/dimctl/files/json_form.h"
#include "tools/dimctl/files/labels.h"
#include "tools/dimctl/files/texts.h"
#include "tools/dimctl/platform/console.h"
#include "tools/dimctl/platform/file_identity.h"
#include "tools/dimctl/platform/standard_streams.h"
#include "tools/dimctl/platform/text_file.h"

namespace dimctl {

namespace {

// True marks an option that takes a value, false a bare switch such as --json.
const std::vector<OptionInfo> LabelOptions = {{"--lang", true}, {"--model", true}, {"--colours", true}};
const std::vector<OptionInfo> DiffOptions = {{"--lang", true}, {"--model", true}, {"--colours", true}, {"--json", false}};

// ArgText is for the message alone; the file calls are given the path as it came.
std::string Where(const std::string& path) { return "dimctl: " + ArgText(path) + ": "; }

// Loads a settings file with the tool's own checks and messages.
bool Load(const std::string& path, SettingsImage& image, Lang lang) {
  const FileResult result = ReadSettingsFile(path, image, nullptr, StreamFileIo());
  if (result.Ok()) return true;
  // A file that would not open says why, not only that the read failed.
  Err(Where(path) + LoadFailureBox(path, result, lang) + "\n");
  // The reason is already on stderr here, so a caller adds nothing of its own.
  return false;
}

// The new file takes the place of the old one: an output that names the
// input file would replace what it was made from.
bool OutputIsInput(const std::string& input, const std::string& output, Lang lang) {
  // The streams are ruled out first: "-" as both input and output names two different streams, and
  // SameFile gets only real paths. True means refused, with the message printed.
  if (IsStandardStream(input) || IsStandardStream(output) || !SameFile(input, output)) return false;
  Err(Where(output) + texts::SameAsInput.In(lang) + "\n");
  return true;
}

// export and import print only messages: --lang is for them alone.
bool MessagesLang(const CommandLine& line, Lang& lang, std::string& error) {
  // LabelsFrom checks the value of --lang. The caller's lang changes only on success, so a usage
  // error about a bad value is still worded in the language held before.
  Labels labels;
  if (!LabelsFrom(line, labels, error, lang)) return false;
  lang = labels.lang;
  return true;
}

}  // namespace

int RunShow(const Args& args) {
  // Taken from the raw arguments, because the parser already needs a language to word its own
  // errors.
  const Lang lang = LangOf(args);
  const CommandLine line = ParseCommandLine(args, LabelOptions, lang);
  // Tested before line.error, so a request for help is answered even when the rest of the line is
  // faulty.
  if (line.help) {
    Out(VerbHelp("show", lang));
    return ExitDone;
  }
  if (!line.error.empty()) return UsageError("show", line.error, lang);
  if (line.operands.size() != 1) return UsageError("show", texts::OneSettingsFile.In(lang), lang);
  Labels labels;
  std::string error;
  if (!LabelsFrom(line, labels, error, lang)) return UsageError("show", error, lang);
  SettingsImage image;
  if (!Load(line.operands[0], image, lang)) return ExitUsage;
  Out(ShowText(image, labels));
  return ExitDone;
}

// The exit code carries the answer: ExitDone for no differences, ExitDiffers for at least one,
// ExitUsage when no comparison took place.
int RunDiff(const Args& args) {
  const Lang lang = LangOf(args);
  const CommandLine line = ParseCommandLine(args, DiffOptions, lang);
  if (line.help) {
    Out(VerbHelp("diff", lang));
    return ExitDone;
  }
  if (!line.error.empty()) return UsageError("diff", line.error, lang);
  if (line.operands.size() != 2) return UsageError("diff", texts::TwoSettingsFiles.In(lang), lang);
  Labels labels;
  std::string error;
  if (!LabelsFrom(line, labels, error, lang)) return UsageError("diff", error, lang);
  // Standard input can be read through only once, so a second "-" would find nothing left to load.
  if (IsStandardStream(line.operands[0]) && IsStandardStream(line.operands[1]))
    return UsageError("diff", texts::OneStandardInput.In(lang), lang);
  SettingsImage a, b;
  // When the first file fails the second is not opened, so one run reports one load failure.
  if (!Load(line.operands[0], a, lang) || !Load(line.operands[1], b, lang)) return ExitUsage;
  const std::vector<Difference> differences = Compare(a, b, labels);
  const std::string nameA = ArgText(line.operands[0]), nameB = ArgText(line.operands[1]);
  if (line.Has("--json")) {
    // Started as an array so that equal files give an empty list; a default json value would print
    // as null. Text mode prints nothing for equal files, but --json still prints the whole object.
    nlohmann::json list = nlohmann::json::array();
    for (const Difference& d : differences) list.push_back(DifferenceJson(d, "a", "b"));
    const nlohmann::json all = {{"verb", "diff"}, {"status", differences.empty() ? ExitDone : ExitDiffers},
                                {"a", nameA},     {"b", nameB},
                                {"differences", list}};
    OutJson(all.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
  } else if (!differences.empty()) {
    // The head names the sides in the order each line reads: A's value, then B's.
    Out(texts::Fill(texts::DiffHead.In(labels.lang), {nameA, nameB, std::to_string(differences.size()),
                                                      NotOnScreenNote(differences, labels.lang)}) +
        "\n" + DifferenceText(differences));
  }
  return differences.empty() ? ExitDone : ExitDiffers;
}

int RunExport(const Args& args) {
  Lang lang = LangOf(args);
  const CommandLine line = ParseCommandLine(args, {{"-o", true}, {"--lang", true}}, lang);
  if (line.help) {
    Out(VerbHelp("export", lang));
    return ExitDone;
  }
  if (!line.error.empty()) return UsageError("export", line.error, lang);
  std::string error;
  if (!MessagesLang(line, lang, error)) return UsageError("export", error, lang);
  if (line.operands.size() != 1) return UsageError("export", texts::OneSettingsFile.In(lang), lang);
  // Checked before anything is read. Without -o the JSON goes to standard output and there is no
  // file to protect.
  if (line.Has("-o") && OutputIsInput(line.operands[0], line.options.at("-o"), lang)) return ExitUsage;
  SettingsImage image;
  if (!Load(line.operands[0], image, lang)) return ExitUsage;
  // The text is complete before the target is opened, so a settings file that fails to load leaves
  // an existing target untouched.
  const std::string json = ToJson(image);
  if (!line.Has("-o")) {
    OutJson(json);
    return ExitDone;
  }
  const std::string& target = line.options.at("-o");
  if (WriteTextFile(target, json, StreamFileIo()) != TextFileError::None) {
    Err(Where(target) + texts::FileUnwritable.In(lang) + "\n");
    return ExitUsage;
  }
  return ExitDone;
}

// The checks run from form to meaning: JSON, then the range of each value, then the rules. The
// target is written only after all that apply have passed.
int RunImport(const Args& args) {
  Lang lang = LangOf(args);
  const CommandLine line = ParseCommandLine(args, {{"-o", true}, {"--no-rules", false}, {"--lang", true}}, lang);
  if (line.help) {
    Out(VerbHelp("import", lang));
    return ExitDone;
  }
  if (!line.error.empty()) return UsageError("import", line.error, lang);
  std::string usage;
  if (!MessagesLang(line, lang, usage)) return UsageError("import", usage, lang);
  if (line.operands.size() != 1) return UsageError("import", texts::OneJsonFile.In(lang), lang);
  if (!line.Has("-o")) return UsageError("import", texts::NoImportOutput.In(lang), lang);
  const std::string& source = line.operands[0];
  const std::string& target = line.options.at("-o");
  if (OutputIsInput(source, target, lang)) return ExitUsage;

  std::string text;
  switch (ReadTextFile(source, text, StreamFileIo())) {
    case TextFileError::None: break;
    case TextFileError::TooLarge: Err(Where(source) + texts::TooLargeForText.In(lang) + "\n"); return ExitUsage;
    default: Err(Where(source) + texts::FileUnreadable.In(lang) + OpenFailureReason(source, lang) + "\n"); return ExitUsage;
  }
  SettingsImage image;
  JsonError error;
  if (!FromJson(text, image, error, lang)) {
    // A fault without a path leaves that part out, so no stray colon appears.
    Err(Where(source) + (error.path.empty() ? "" : error.path + ": ") + error.message + "\n");
    return ExitUsage;
  }
  // Runs with --no-rules too: that switch drops the rules below, not the value ranges.
  if (const DomainFault fault = FindDomainFault(image); fault.Found()) {
    Err(Where(source) + FaultPath(fault) + ": " + OutOfRangeText(image, fault, lang) + "\n");
    return ExitUsage;
  }
  if (!line.Has("--no-rules")) {
    if (const SetRuleFailure failure = CheckSettings(image.inputs, image.schedules); failure.id != RuleId::None) {
      Err(Where(source) + RulePath(image, failure) + ": " + RecordLabel(failure.record, lang) + ": " +
          RuleOf(failure.id).text + "\n");
      // Not ExitUsage, so a script can tell well-formed settings that break a rule from input that
      // could not be used.
      return ExitDiffers;
    }
  }
  if (const FileResult result = WriteSettingsFile(target, image, nullptr, StreamFileIo()); !result.Ok()) {
    Err(Where(target) + FileErrorText(result) + "\n");
    return ExitUsage;
  }
  return ExitDone;
}

}  // namespace dimctl

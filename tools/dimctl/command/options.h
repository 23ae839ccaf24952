// A verb's command line: its options (each with or without a value) and its
// operands, and the label options show and diff share.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/dimctl/files/labels.h"
#include "tools/dimctl/verbs.h"

namespace dimctl {

struct OptionInfo {
  const char* name;  // "--lang", "-o"
  bool takesValue;
};

struct CommandLine {
  std::map<std::string, std::string> options;
  std::vector<std::string> operands;
  bool help = false;
  std::string error;  // set when the line cannot be parsed
  bool Has(const std::string& name) const { return options.count(name) != 0; }
};

// The language the whole command line asks for, so that a usage error
// before --lang is read is in it too; Japanese unless the last --lang says en.
Lang LangOf(const Args& args);

// error in `messages`.
CommandLine ParseCommandLine(const Args& args, const std::vector<OptionInfo>& options, Lang messages = Lang::En);

// --lang, --model and --colours; false with error set, in `messages`, when
// one is wrong.
bool LabelsFrom(const CommandLine& line, Labels& labels, std::string& error, Lang messages = Lang::En);
// The start-up dialog's rule on the two colours; false with its text.
bool SameColourRule(const Labels& labels, std::string& error);

// Prints "dimctl VERB: error" and the usage to stderr; returns ExitUsage.
int UsageError(const char* verb, const std::string& error, const char* usage);

}  // namespace dimctl

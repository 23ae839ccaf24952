// A verb's command line: its options (each with or without a value) and its
// operands, the language it asks for, and the usage error.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/dimctl/command/args.h"
#include "tools/dimctl/command/texts.h"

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


// Prints "dimctl VERB: error" and the verb's usage in `lang` to stderr;
// returns ExitUsage.
int UsageError(const std::string& verb, const std::string& error, Lang lang);

}  // namespace dimctl

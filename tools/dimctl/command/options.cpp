/*
 * Sorts a verb's arguments into options and operands in one pass, stopping at the first mistake
 * and leaving its text in the result's error. LangOf scans the raw arguments by itself, so a line
 * that does not parse still has a language.
 */
#include "tools/dimctl/command/options.h"

#include "tools/dimctl/command/help.h"
#include "tools/dimctl/command/texts.h"
#include "tools/dimctl/platform/console.h"

namespace dimctl {

Lang LangOf(const Args& args) {
  Lang lang = Lang::Ja;
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--lang") lang = args[i + 1] == "en" ? Lang::En : Lang::Ja;
  return lang;
}

CommandLine ParseCommandLine(const Args& args, const std::vector<OptionInfo>& options, Lang messages) {
  CommandLine line;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      line.help = true;
      continue;
    }
    // A lone "-" and an empty argument are operands; "-5" is looked up as an option.
    if (arg.size() < 2 || arg[0] != '-') {
      line.operands.push_back(arg);
      continue;
    }
    const OptionInfo* option = nullptr;
    for (const OptionInfo& s : options)
      if (arg == s.name) option = &s;
    if (!option) {
      line.error = texts::Fill(texts::UnknownOption.In(messages), {ArgText(arg)});
      return line;
    }
    if (line.Has(arg)) {
      line.error = texts::Fill(texts::OptionTwice.In(messages), {arg});
      return line;
    }
    if (!option->takesValue) {
      line.options[arg] = "";
    } else if (i + 1 < args.size()) {
      // The next argument is the value whatever it looks like: "--lang --help" stores "--help" and
      // help stays false.
      line.options[arg] = args[++i];
    } else {
      line.error = texts::Fill(texts::OptionNeedsValue.In(messages), {arg});
      return line;
    }
  }
  return line;
}

int UsageError(const std::string& verb, const std::string& error, Lang lang) {
  Err("dimctl " + verb + ": " + error + "\n" + VerbUsage(verb, lang));
  return ExitUsage;
}

}  // namespace dimctl

#include "tools/dimctl/command/options.h"

#include "tools/dimctl/platform/console.h"
#include "tools/dimctl/site/texts.h"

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
      line.options[arg] = args[++i];
    } else {
      line.error = texts::Fill(texts::OptionNeedsValue.In(messages), {arg});
      return line;
    }
  }
  return line;
}

bool LabelsFrom(const CommandLine& line, Labels& labels, std::string& error, Lang messages) {
  if (line.Has("--lang") && !ParseLang(line.options.at("--lang"), labels.lang)) {
    error = texts::LangValue.In(messages);
    return false;
  }
  if (line.Has("--model") && !ParseModel(line.options.at("--model"), labels.model)) {
    error = texts::ModelValue.In(messages);
    return false;
  }
  // The colours are named as the start-up dialog offers them, in the
  // console's text; on Windows that arrives in the ANSI code page.
  if (line.Has("--colours") && !ParseColours(ArgText(line.options.at("--colours")), labels.colours)) {
    error = texts::ColoursValue.In(messages);
    return false;
  }
  if (!SameColourRule(labels, error)) {
    error = "--colours: " + error;
    return false;
  }
  return true;
}

bool SameColourRule(const Labels& labels, std::string& error) {
  // The globe colour dialog refuses the same colour twice, その他 aside.
  if (labels.model == ModelTwoColours && labels.colours[0] >= 0 && labels.colours[0] == labels.colours[1] &&
      labels.colours[0] != ColourOther) {
    error = "「その他」以外では、「光色１」「光色２」を同じ色に設定できません。";
    return false;
  }
  return true;
}

int UsageError(const char* verb, const std::string& error, const char* usage) {
  Err(std::string("dimctl ") + verb + ": " + error + "\n" + usage);
  return ExitUsage;
}

}  // namespace dimctl

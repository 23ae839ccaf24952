// dimctl: the settings and the controllers from the command line, on the same
// core as the setting tool.
#include <cstdio>
#include <cstring>

#include "dim_version.h"
#include "tools/dimctl/command/explorer_start.h"
#include "tools/dimctl/command/nearest_word.h"
#include "tools/dimctl/command/options.h"
#include "tools/dimctl/platform/child_process.h"
#include "tools/dimctl/platform/console.h"
#include "tools/dimctl/platform/path_names.h"
#include "tools/dimctl/verbs.h"

namespace {

constexpr const char* Version = DIM_VERSION_TEXT;

}  // namespace

int main(int argc, char** argv) {
  // Comes before any argument handling. A console window opened just for this process closes when
  // it ends, so the text stays up until Enter is pressed.
  if (dimctl::StartedFromExplorer(dimctl::ConsoleProcessCount(), argc)) {
    dimctl::Out(dimctl::ExplorerStartText(dimctl::ArgText(dimctl::FolderOf(dimctl::SelfPath()))));
    dimctl::WaitForEnter();
    return dimctl::ExitUsage;
  }
  dimctl::Args args(argv + 1, argv + argc);
  // Read before the loop below takes a leading --lang away, so the program's own help and errors
  // follow it too.
  const dimctl::Lang lang = dimctl::LangOf(args);
  // A --lang before the verb is the verb's, as if it came after.
  dimctl::Args lead;
  // Of several leading pairs the last one stays in lead. A lone --lang without a value is left in
  // place and looked up as a verb.
  while (args.size() >= 2 && args[0] == "--lang") {
    lead.assign(args.begin(), args.begin() + 2);
    args.erase(args.begin(), args.begin() + 2);
  }
  // Also reached by "dimctl --lang en" alone. Help nobody asked for goes to stderr with ExitUsage.
  if (args.empty()) {
    dimctl::Err(dimctl::ProgramHelp(lang));
    return dimctl::ExitUsage;
  }
  const std::string first = args[0];
  if (first == "--help" || first == "-h" || first == "help") {
    dimctl::Out(dimctl::ProgramHelp(lang));
    return dimctl::ExitDone;
  }
  if (first == "--version") {
    dimctl::Out(std::string("dimctl ") + Version + "\n");
    return dimctl::ExitDone;
  }
  args.erase(args.begin());
  // "dimctl --lang en show A.SDT" hands show the arguments A.SDT, --lang, en.
  args.insert(args.end(), lead.begin(), lead.end());
  std::vector<std::string> names;
  for (const dimctl::Verb& verb : dimctl::Verbs()) {
    if (first == verb.name) return verb.run(args);
    // The list is complete only when no verb matched, which is when the suggestion needs it.
    names.push_back(verb.name);
  }
  const std::string near = dimctl::DidYouMean(first, names, lang);
  dimctl::Err("dimctl: " + dimctl::texts::Fill(dimctl::texts::UnknownVerb.In(lang), {dimctl::ArgText(first), near}) +
              "\n");
  return dimctl::ExitUsage;
}

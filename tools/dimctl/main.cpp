// dimctl: the settings and the controllers from the command line, on the same
// core as the setting tool.
#include <cstdio>
#include <cstring>

#include "dim_version.h"
#include "tools/dimctl/command/explorer_start.h"
#include "tools/dimctl/platform/child_process.h"
#include "tools/dimctl/platform/console.h"
#include "tools/dimctl/platform/path_names.h"
#include "tools/dimctl/verbs.h"

namespace {

constexpr const char* Version = DIM_VERSION_TEXT;

}  // namespace

int main(int argc, char** argv) {
  if (dimctl::StartedFromExplorer(dimctl::ConsoleProcessCount(), argc)) {
    dimctl::Out(dimctl::ExplorerStartText(dimctl::ArgText(dimctl::FolderOf(dimctl::SelfPath()))));
    dimctl::WaitForEnter();
    return dimctl::ExitUsage;
  }
  if (argc < 2) {
    dimctl::Err(dimctl::ProgramHelp());
    return dimctl::ExitUsage;
  }
  const std::string first = argv[1];
  if (first == "--help" || first == "-h" || first == "help") {
    dimctl::Out(dimctl::ProgramHelp());
    return dimctl::ExitDone;
  }
  if (first == "--version") {
    dimctl::Out(std::string("dimctl ") + Version + "\n");
    return dimctl::ExitDone;
  }
  for (const dimctl::Verb& verb : dimctl::Verbs()) {
    if (first == verb.name) return verb.run(dimctl::Args(argv + 2, argv + argc));
  }
  dimctl::Err("dimctl: unknown verb '" + dimctl::ArgText(first) + "' (dimctl --help lists them)\n");
  return dimctl::ExitUsage;
}

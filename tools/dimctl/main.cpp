// dimctl: the settings and the controllers from the command line, on the same
// core as the setting tool.
#include <cstdio>
#include <cstring>

#include "tools/dimctl/console.h"
#include "tools/dimctl/verbs.h"

namespace {

constexpr const char* Version = "1.02.0";

std::string Usage() {
  std::string text = "usage: dimctl VERB [OPTIONS] ...\n       dimctl VERB --help\n       dimctl --version\n\nverbs:\n";
  for (const dimctl::Verb& verb : dimctl::Verbs()) {
    char line[160];
    std::snprintf(line, sizeof line, "  %-11s %s\n", verb.name, verb.summary);
    text += line;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    dimctl::Err(Usage());
    return dimctl::ExitUsage;
  }
  const std::string first = argv[1];
  if (first == "--help" || first == "-h" || first == "help") {
    dimctl::Out(Usage());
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

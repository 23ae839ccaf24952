// dimctl: the settings and the controllers from the command line, on the same
// core as the setting tool.
#include <cstdio>
#include <cstring>

#include "dim_version.h"
#include "tools/dimctl/verbs.h"

namespace {

constexpr const char* Version = DIM_VERSION_TEXT;

void Usage(std::FILE* out) {
  std::fprintf(out, "usage: dimctl VERB [OPTIONS] ...\n       dimctl VERB --help\n       dimctl --version\n\nverbs:\n");
  for (const dimctl::Verb& verb : dimctl::Verbs()) std::fprintf(out, "  %-11s %s\n", verb.name, verb.summary);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Usage(stderr);
    return dimctl::ExitUsage;
  }
  const std::string first = argv[1];
  if (first == "--help" || first == "-h" || first == "help") {
    Usage(stdout);
    return dimctl::ExitDone;
  }
  if (first == "--version") {
    std::printf("dimctl %s\n", Version);
    return dimctl::ExitDone;
  }
  for (const dimctl::Verb& verb : dimctl::Verbs()) {
    if (first == verb.name) return verb.run(dimctl::Args(argv + 2, argv + argc));
  }
  std::fprintf(stderr, "dimctl: unknown verb '%s' (dimctl --help lists them)\n", first.c_str());
  return dimctl::ExitUsage;
}

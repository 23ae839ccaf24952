// The verbs of dimctl, in the order --help lists them. Each takes the
// arguments after its name and returns the exit status (command/args.h).
#pragma once

#include <string>
#include <vector>

#include "tools/dimctl/command/args.h"
#include "tools/dimctl/command/texts.h"

namespace dimctl {

struct Verb {
  const char* name;
  texts::Text summary;  // one line for dimctl --help
  int (*run)(const Args& args);
};

// Every verb, in the order --help lists them.
const std::vector<Verb>& Verbs();

// The whole help of the program: the verbs, the exit statuses.
std::string ProgramHelp(Lang lang);

}  // namespace dimctl

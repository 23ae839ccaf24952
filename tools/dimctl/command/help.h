// What `dimctl --help`, `dimctl VERB --help` and `dimctl site VERB --help`
// print, in Japanese or English: what a verb does, every option, examples,
// the port list's format and the exit statuses; and the usage a usage error
// ends with. The manual page (docs/dimctl.1) says the same; a test holds them
// in step.
#pragma once

#include <string>

#include "tools/dimctl/command/texts.h"

namespace dimctl {

// One verb's help: "show", "read", ..., "site" (the site's whole help) or
// "site apply" (one site verb's); "" for a word without one.
std::string VerbHelp(const std::string& verb, Lang lang);
// The usage its help begins with ("usage: dimctl show FILE.SDT ...\n"); for
// "site" every site verb's.
std::string VerbUsage(const std::string& verb, Lang lang);
// The program's help around `verbs`, the verbs' lines of the verbs' table.
std::string ProgramHelpText(const std::string& verbs, Lang lang);

}  // namespace dimctl

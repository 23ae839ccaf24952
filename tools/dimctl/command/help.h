// What `dimctl --help` and `dimctl VERB --help` print: what a verb does,
// every option, examples, the port list's format and the exit statuses. The
// manual page (docs/dimctl.1) says the same; a test holds them in step.
#pragma once

#include <string>

namespace dimctl {

// The whole help of the program: the verbs, the exit statuses.
std::string ProgramHelp();
// One verb's help; "" for a verb without one here.
std::string VerbHelp(const std::string& verb);
// What every verb's help ends with: the examples of the verb and the exit statuses.
std::string HelpTail(const std::string& verb);

}  // namespace dimctl

// What `dimctl --help` and `dimctl VERB --help` print: what a verb does,
// every option, examples, the port list's format and the exit statuses. The
// manual page (docs/dimctl.1) says the same; a test holds them in step.
#pragma once

#include <string>

namespace dimctl {

// The parts of the program's help (ProgramHelp, beside the verbs' table)
// that the verbs' helps share: the exit statuses, "-" as a standard stream,
// the port list's format.
extern const char* const ExitStatuses;
extern const char* const StreamsHelp;
extern const char* const PortsFileHelp;
// One verb's help; "" for a verb without one here.
std::string VerbHelp(const std::string& verb);
// What every verb's help ends with: the examples of the verb and the exit statuses.
std::string HelpTail(const std::string& verb);

}  // namespace dimctl

// dimctl double-clicked in Explorer: Windows gives it a console of its own,
// which closes as soon as it ends, so the usage would flash past. Started so
// with no arguments, it says in Japanese where the command line is and waits
// for Enter; started from a command prompt it prints its usage as ever.
#pragma once

#include <string>

namespace dimctl {

// consoleProcesses: ConsoleProcessCount() (1: the console is this program's
// alone); argc as main has it.
bool StartedFromExplorer(int consoleProcesses, int argc);

// What it says then, with the folder dimctl.exe is in.
std::string ExplorerStartText(const std::string& folder);

}  // namespace dimctl

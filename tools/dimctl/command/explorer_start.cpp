/*
 * Neither function looks anything up: the test needs only two counts, the text only a folder.
 */
#include "tools/dimctl/command/explorer_start.h"

#include "tools/dimctl/command/texts.h"

namespace dimctl {

bool StartedFromExplorer(int consoleProcesses, int argc) { return consoleProcesses == 1 && argc < 2; }

std::string ExplorerStartText(const std::string& folder) { return texts::Fill(texts::ExplorerStart, {folder}); }

}  // namespace dimctl

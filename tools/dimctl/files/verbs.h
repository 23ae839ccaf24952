// The verbs on settings files: show, diff, export, import.
#pragma once

#include "tools/dimctl/command/args.h"

namespace dimctl {

int RunShow(const Args& args);
int RunDiff(const Args& args);
int RunExport(const Args& args);
int RunImport(const Args& args);

}  // namespace dimctl

// dimctl report: the page of a settings file, or of what the controller on a
// port holds (--from-port, read as dimctl read reads it).
#pragma once

#include "tools/dimctl/command/args.h"

namespace dimctl {

int RunReport(const Args& args);

}  // namespace dimctl

// dimctl site: the verbs on a site file (check, and those that read and
// write its controllers).
#pragma once

#include "tools/dimctl/command/args.h"

namespace dimctl {

int SiteVerb(const Args& args);

}  // namespace dimctl

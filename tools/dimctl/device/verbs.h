// The device verbs: read, write, verify, clock, correction, version.
#pragma once

#include "tools/dimctl/command/args.h"

namespace dimctl {

int ReadVerb(const Args& args);
int WriteVerb(const Args& args);
int VerifyVerb(const Args& args);
int ClockVerb(const Args& args);
int CorrectionVerb(const Args& args);
int VersionVerb(const Args& args);

}  // namespace dimctl

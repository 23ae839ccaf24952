#include "tools/dimctl/site/verbs.h"
#include "../device/job.h"
#include "tools/dimctl/files/labels.h"
#include "tools/dimctl/command/options.h"

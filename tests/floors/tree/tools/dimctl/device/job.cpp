#include "tools/dimctl/device/job.h"
#include "tools/dimctl/misc/helpers.h"

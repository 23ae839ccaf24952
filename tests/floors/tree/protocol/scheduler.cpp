#include "protocol/scheduler.h"

#include "link/controller_link.h"
#include "protocol/seams.h"
#include "settings/app_config.h"

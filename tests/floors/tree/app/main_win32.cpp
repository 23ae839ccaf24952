#include "app/start_comms.h"
#include "link/controller_link.h"
#include "settings/app_config.h"
#include "ui/main_window.h"

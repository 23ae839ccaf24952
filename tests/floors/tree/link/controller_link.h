#pragma once

#include "../ui/main_window.h"
#include "app/app_config.h"
#include "link/serial_port.h"
#include "protocol/seams.h"

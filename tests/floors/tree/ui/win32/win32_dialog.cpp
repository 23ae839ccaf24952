#include "ui/win32/win32_dialog.h"

#include <windows.h>

#  include <tools/devsim/device.h>
#include "link/controller_link.h"
#include "resource_ids.h"
#include "ui/centre_window.h"

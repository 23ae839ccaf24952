#include "app/start_comms.h"
#include "tests/support/memory_dialog.h"
#include "tools/dimctl/verbs.h"
#include "ui/main_panels.h"

#include "tools/dimctl/platform/console.h"
#include "tools/dimctl/command/texts.h"

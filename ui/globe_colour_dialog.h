// The globe colour dialog (template 109), opened by the start-up dialog.
// Each function returns what the dialog procedure returns for its message.
#pragma once

#include "ui/dialog.h"

bool GlobeColourDialogInit(Dialog& dialog);
bool GlobeColourDialogCommand(Dialog& dialog, int id, int code);

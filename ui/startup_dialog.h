// The start-up dialog (template 106): COM port and luminaire model. Each
// function returns what the dialog procedure returns for its message.
#pragma once

#include "ui/dialog.h"

bool StartupDialogInit(Dialog& dialog);
bool StartupDialogCommand(Dialog& dialog, int id, int code);
